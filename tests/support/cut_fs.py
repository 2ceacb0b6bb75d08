#!/usr/bin/python3
"""A card whose power can go at any write, for tests: a FUSE file system that passes
everything through to a backing folder and writes every operation that changes the card,
in the order carried out, one a line to a journal, its fields apart by tabs (file names
hold blanks): "write /Maps/Europe.cit 0 2048", "rename /A.pelto-part /A". Told to cut after operation N
(N >= 1), it carries out the first N and then fails every operation with EIO, as a card
whose power went: nothing more reaches the backing folder. N = 0 never cuts.

Usage: cut_fs.py BACKING MOUNTPOINT JOURNAL CUT_AFTER
Prints "mounted" once the file system answers; runs until it is unmounted."""

import errno
import os
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
from fusepy import FuseOSError  # noqa: E402
from passthrough_fs import Passthrough, serve  # noqa: E402

# What changes the card; the journal line of each names its paths and what tells apart
# the calls (the offset and length of a write, the length of a truncation).
CHANGES = {
    "create": lambda args: [],
    "write": lambda args: [str(args[1]), str(len(args[0]))],
    "truncate": lambda args: [str(args[0])],
    "rename": lambda args: [args[0]],
    "unlink": lambda args: [],
    "mkdir": lambda args: [],
    "rmdir": lambda args: [],
    "fsync": lambda args: [],
    "fsyncdir": lambda args: [],
    "chmod": lambda args: [oct(args[0])],
    "chown": lambda args: [],
    "utimens": lambda args: [],
    "symlink": lambda args: [args[0]],
    "link": lambda args: [args[0]],
}

# What the file system must still do once the power went: let go of the mount.
UNMOUNTING = {"destroy", "release", "releasedir"}


class CutPassthrough(Passthrough):
    def __init__(self, backing, mountpoint, journal, cut_after):
        super().__init__(backing, mountpoint)
        self.journal = open(journal, "w", encoding="utf-8", buffering=1)
        self.cut_after = cut_after
        self.carried_out = 0
        self.dead = False
        self.order = threading.Lock()

    def _changes(self, op, args):
        if op in CHANGES:
            return True
        # Opening with O_TRUNC empties the file.
        return op == "open" and bool(args[0] & os.O_TRUNC)

    def __call__(self, op, path, *args):
        if op in UNMOUNTING:
            if op == "destroy" or not self.dead:
                return super().__call__(op, path, *args)
            return 0
        if not self._changes(op, args):
            if self.dead:
                raise FuseOSError(errno.EIO)
            return super().__call__(op, path, *args)
        # One change at a time, so that the journal's order is the order carried out.
        with self.order:
            if self.dead:
                raise FuseOSError(errno.EIO)
            details = CHANGES.get(op, lambda a: ["O_TRUNC"])(args)
            result = super().__call__(op, path, *args)
            self.carried_out += 1
            self.journal.write("\t".join([op, path] + details) + "\n")
            if self.cut_after and self.carried_out >= self.cut_after:
                self.dead = True
            return result


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    backing, mountpoint, journal, cut_after = sys.argv[1:5]
    serve(CutPassthrough(backing, mountpoint, journal, int(cut_after)), mountpoint)


if __name__ == "__main__":
    main()
