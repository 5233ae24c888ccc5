#!/usr/bin/env python3
"""Runs nameseek with the machine's drive map over a covered root.

    covered_run.py RUNTIME ARG...

Covers every top-level directory of the root but /proc, /sys, /dev and
/mnt with an empty memory file system, then runs the copy of nameseek in
RUNTIME (made by covered_runtime of covered_root.sh, below /mnt) with the
ARGs. Run it in a mount namespace of its own (unshare -m --propagation
private): the covers stay in that namespace. Exit status 98 when a
directory cannot be covered.
"""

import ctypes
import os
import sys

libc = ctypes.CDLL(None, use_errno=True)
for name in sorted(os.listdir("/")):
    path = "/" + name
    if name in ("proc", "sys", "dev", "mnt") or os.path.islink(path) or not os.path.isdir(path):
        continue
    if libc.mount(b"tmpfs", path.encode(), b"tmpfs", 0, b"size=1m") != 0:
        sys.stderr.write("cannot cover %s: %s\n" % (path, os.strerror(ctypes.get_errno())))
        sys.exit(98)
rt = sys.argv[1]
os.environ["TERMINFO"] = rt + "/terminfo"
os.execv(rt + "/ld.so", [rt + "/ld.so", "--library-path", rt, rt + "/nameseek"] + sys.argv[2:])
