#!/usr/bin/env python3
"""Runs nameseek with the machine's drive map in a root of its own.

    pivoted_run.py NEWROOT ARG...

Makes the mount NEWROOT (a bind mount, with the mounts below it) the root
of the mount namespace (pivot_root), lets go of the old root, and runs the
copy of nameseek in /rt of the new root (made by covered_runtime of
covered_root.sh) with the ARGs. Run it in a mount namespace of its own
(unshare -m --propagation private). Exit status 98 when the root cannot be
changed.
"""

import ctypes
import os
import sys

SYS_PIVOT_ROOT = 155  # x86-64
MNT_DETACH = 2

libc = ctypes.CDLL(None, use_errno=True)


def fail(what):
    sys.stderr.write("%s: %s\n" % (what, os.strerror(ctypes.get_errno())))
    sys.exit(98)


os.chdir(sys.argv[1])
os.makedirs("old", exist_ok=True)
if libc.syscall(SYS_PIVOT_ROOT, b".", b"old") != 0:
    fail("pivot_root")
os.chdir("/")
if libc.umount2(b"/old", MNT_DETACH) != 0:
    fail("umount /old")
os.rmdir("/old")
os.environ["TERMINFO"] = "/rt/terminfo"
os.execv("/rt/ld.so", ["/rt/ld.so", "--library-path", "/rt", "/rt/nameseek"] + sys.argv[2:])
