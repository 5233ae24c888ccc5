"""A tree changed while the walk is held in the file test of A (standard
output a pipe that is not read until the change is made): directories
removed, renamed, replaced by a link and emptied, while the read-ahead may
hold them read or open. Prints the lines of the paths that exist for the
whole run, which every thread count must list alike.

    changed_tree.py BINARY ROOT THREADS [VIEW]

The tree is made and changed in ROOT, an empty directory; the run searches
VIEW (by default ROOT), a view of ROOT such as a FUSE mount of it.
"""
import os, shutil, sys

from held_run import run_held

binary, root, threads = sys.argv[1], sys.argv[2], sys.argv[3]
view = sys.argv[4] if len(sys.argv) > 4 else root
WHEN = 1_000_000_000  # every entry's time, so that two trees list alike

def make():
    a = os.path.join(root, "a")
    os.makedirs(a)
    for i in range(6000):
        open(os.path.join(a, "zqf%05d" % i), "wb").close()
    for s in range(10):
        for sub in ("", "inner", "inner/deeper"):
            d = os.path.join(a, "s%d" % s, sub)
            os.makedirs(d, exist_ok=True)
            for j in range(5):
                with open(os.path.join(d, "zq%d-%d" % (s, j)), "wb") as f:
                    f.write(b"x" * j)
    for d in ("before", "after"):
        os.makedirs(os.path.join(root, d, "sub"))
        for j in range(5):
            open(os.path.join(root, d, "sub", "zq-%s-%d" % (d, j)), "wb").close()
    for top, dirs, files in os.walk(root):
        for name in dirs + files:
            os.utime(os.path.join(top, name), (WHEN, WHEN))

# The paths that do not exist for the whole run: each change, and what its
# lines begin with.
CHANGED = ["C:\\A\\S3\\", "C:\\A\\S4\\", "C:\\A\\S4MOVED\\", "C:\\A\\S6\\",
           "C:\\A\\S7\\INNER\\", "C:\\A\\S8\\INNER\\DEEPER\\", "C:\\A\\ZQF00000"]

def change():
    a = os.path.join(root, "a")
    shutil.rmtree(os.path.join(a, "s3"))
    os.rename(os.path.join(a, "s4"), os.path.join(a, "s4moved"))
    os.rename(os.path.join(a, "s6"), os.path.join(root, "s6gone"))
    os.symlink("s0", os.path.join(a, "s6"))
    shutil.rmtree(os.path.join(a, "s7", "inner"))
    os.makedirs(os.path.join(a, "s7", "inner"))
    open(os.path.join(a, "s7", "inner", "zqnew"), "wb").close()
    os.rename(os.path.join(a, "s8", "inner", "deeper"), os.path.join(root, "deeper-gone"))
    os.symlink("/", os.path.join(a, "s8", "inner", "deeper"))
    os.unlink(os.path.join(a, "zqf00000"))

make()
env = dict(os.environ, NAMESEEK_DRIVES="C=" + view)
env.pop("NAMESEEK_THREADS", None)
if threads:
    env["NAMESEEK_THREADS"] = threads
status, data = run_held(binary, ["zq", "c:"], env, change, settle=0.3, timeout=120)
if status == "hang":
    sys.exit("the run did not end")
lines = data.split(b"\r\n")
for line in lines:
    text = line.decode("utf-8", "replace")
    if text.startswith("Complete in") or any(text.startswith(c) for c in CHANGED):
        continue
    print(text)
