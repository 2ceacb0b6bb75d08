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

from fusepy import FUSE, FuseOSError, Operations


class SlowPassthrough(Operations):
    def __init__(self, backing, mountpoint, delay, interrupt_every):
        self.backing = os.path.realpath(backing)
        self.mountpoint = mountpoint
        self.delay = delay
        self.interrupt_every = interrupt_every
        self.writes = 0
        self.counting = threading.Lock()

    def _path(self, path):
        return os.path.join(self.backing, path.lstrip("/"))

    def __call__(self, op, path, *args):
        try:
            return super().__call__(op, path, *args)
        except OSError as error:
            raise FuseOSError(error.errno or errno.EIO) from error

    def init(self, path):
        # Announced from another thread: the kernel sends init before the mount call returns.
        threading.Thread(target=self._announce, daemon=True).start()

    def _announce(self):
        while not os.path.ismount(self.mountpoint):
            time.sleep(0.01)
        print("mounted", flush=True)

    def access(self, path, mode):
        if not os.access(self._path(path), mode):
            raise FuseOSError(errno.EACCES)

    def getattr(self, path, fh=None):
        st = os.lstat(self._path(path))
        keys = ("st_atime", "st_ctime", "st_gid", "st_mode", "st_mtime", "st_nlink",
                "st_size", "st_uid", "st_blocks", "st_blksize")
        return {key: getattr(st, key) for key in keys}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._path(path))

    def statfs(self, path):
        st = os.statvfs(self._path(path))
        keys = ("f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree",
                "f_files", "f_flag", "f_frsize", "f_namemax")
        return {key: getattr(st, key) for key in keys}

    def chmod(self, path, mode):
        os.chmod(self._path(path), mode)

    def chown(self, path, uid, gid):
        os.chown(self._path(path), uid, gid)

    def utimens(self, path, times=None):
        os.utime(self._path(path), times)

    def mkdir(self, path, mode):
        os.mkdir(self._path(path), mode)

    def rmdir(self, path):
        os.rmdir(self._path(path))

    def unlink(self, path):
        os.unlink(self._path(path))

    def rename(self, old, new):
        os.rename(self._path(old), self._path(new))

    def truncate(self, path, length, fh=None):
        with open(self._path(path), "r+b") as handle:
            handle.truncate(length)

    def open(self, path, flags):
        return os.open(self._path(path), flags)

    def create(self, path, mode, fi=None):
        return os.open(self._path(path), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, mode)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        time.sleep(self.delay)
        with self.counting:
            self.writes += 1
            interrupted = self.interrupt_every and self.writes % self.interrupt_every == 0
        if interrupted:
            raise FuseOSError(errno.EINTR)
        return os.pwrite(fh, data, offset)

    def flush(self, path, fh):
        pass

    def fsync(self, path, datasync, fh):
        os.fsync(fh)

    def release(self, path, fh):
        os.close(fh)


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    backing, mountpoint, delay_ms = sys.argv[1], sys.argv[2], int(sys.argv[3])
    interrupt_every = int(sys.argv[4]) if len(sys.argv) == 5 else 0
    FUSE(SlowPassthrough(backing, mountpoint, delay_ms / 1000.0, interrupt_every), mountpoint,
         foreground=True, nothreads=False, big_writes=True, max_write=131072)


if __name__ == "__main__":
    main()
