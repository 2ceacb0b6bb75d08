#!/usr/bin/python3
"""A slow card for tests: a FUSE file system that passes everything through to a backing
folder and waits a while before each write, so that a copy onto it lasts long enough for a
test to meet it (a click, a signal, a pulled card).

Usage: slow_fs.py BACKING MOUNTPOINT WRITE_DELAY_MS
Prints "mounted" once the file system answers; runs until it is unmounted."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
from passthrough_fs import Passthrough, serve  # noqa: E402


class SlowPassthrough(Passthrough):
    def __init__(self, backing, mountpoint, delay):
        super().__init__(backing, mountpoint)
        self.delay = delay

    def write(self, path, data, offset, fh):
        time.sleep(self.delay)
        return super().write(path, data, offset, fh)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    backing, mountpoint, delay_ms = sys.argv[1], sys.argv[2], int(sys.argv[3])
    serve(SlowPassthrough(backing, mountpoint, delay_ms / 1000.0), mountpoint)


if __name__ == "__main__":
    main()
