#!/usr/bin/python3
"""A slow card for tests: a FUSE file system that passes everything through to a backing
folder and waits a while before each write, so that a copy onto it lasts long enough for a
test to meet it (a click, a signal, a pulled card).

Usage: slow_fs.py BACKING MOUNTPOINT WRITE_DELAY_MS [INTERRUPT_EVERY]
With INTERRUPT_EVERY, every so many writes are answered EINTR without writing anything, as a
write interrupted by a signal is: a writer must repeat them.
Prints "mounted" once the file system answers; runs until it is unmounted."""

import errno
import os
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
from fusepy import FuseOSError  # noqa: E402
from passthrough_fs import Passthrough, serve  # noqa: E402


class SlowPassthrough(Passthrough):
    def __init__(self, backing, mountpoint, delay, interrupt_every):
        super().__init__(backing, mountpoint)
        self.delay = delay
        self.interrupt_every = interrupt_every
        self.writes = 0
        self.counting = threading.Lock()

    def write(self, path, data, offset, fh):
        time.sleep(self.delay)
        with self.counting:
            self.writes += 1
            interrupted = self.interrupt_every and self.writes % self.interrupt_every == 0
        if interrupted:
            raise FuseOSError(errno.EINTR)
        return super().write(path, data, offset, fh)


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    backing, mountpoint, delay_ms = sys.argv[1], sys.argv[2], int(sys.argv[3])
    interrupt_every = int(sys.argv[4]) if len(sys.argv) == 5 else 0
    serve(SlowPassthrough(backing, mountpoint, delay_ms / 1000.0, interrupt_every), mountpoint)


if __name__ == "__main__":
    main()
