#!/bin/bash
# A directory swapped for a symbolic link while the walk is inside it: the
# installed binary must never follow it out of the drive, at any depth.
#
# Directory X, at depth 2 and at depth 70, holds 3000 hit files and a
# subdirectory Y. The run's standard output is a pipe that nobody reads,
# so the walk is held in a write while it lists X's files. Then X is moved
# away (to a hidden name, which the walk does not enter) and replaced by a
# link to a tree outside the drive, and the moved X's Y is replaced by a
# link into the same tree, which holds files of its own with the search
# text. Only then is the pipe read: no line from the outside tree may
# appear, whichever way the walk goes on to Y.
#
#   symlink_swap_test.sh /path/to/installed/nameseek
set -u

here=$(dirname "$(realpath "$0")")
. "$here/e2e_common.sh"
e2e_start symlink-swap "$@"
trap 'rm -rf "$work"' EXIT

cat >"$work/swap.py" <<'PYTHON'
import array, fcntl, os, subprocess, sys, termios, time

binary, base, depth = sys.argv[1], sys.argv[2], int(sys.argv[3])
root, outside = base + "/c", base + "/outside"

# The drive: C:\A01\...\X at the given depth; X holds the hit files and Y.
parent = root
for level in range(1, depth):
    parent += "/a%02d" % level
x = parent + "/x"
os.makedirs(x + "/y")
for i in range(3000):
    os.close(os.open(x + ("/zq-%04d-" % i).ljust(80, "f"), os.O_CREAT | os.O_WRONLY, 0o644))
os.close(os.open(x + "/y/zq-in-y.txt", os.O_CREAT | os.O_WRONLY, 0o644))
# The tree outside the drive, shaped like X.
os.makedirs(outside + "/y")
for name in ("/zq-outside-x.txt", "/y/zq-outside-y.txt"):
    os.close(os.open(outside + name, os.O_CREAT | os.O_WRONLY, 0o644))

r, w = os.pipe()
run = subprocess.Popen([binary, "zq", "c:"], stdin=subprocess.DEVNULL, stdout=w,
                       stderr=subprocess.DEVNULL, start_new_session=True,
                       env=dict(os.environ, NAMESEEK_DRIVES="C=" + root))
os.close(w)

F_GETPIPE_SZ = 1032
capacity = fcntl.fcntl(r, F_GETPIPE_SZ)

def pipe_full():
    pending = array.array("i", [0])
    fcntl.ioctl(r, termios.FIONREAD, pending)
    return pending[0] >= capacity - 512

def waits_to_write():
    for task in os.listdir("/proc/%d/task" % run.pid):
        try:
            with open("/proc/%d/task/%s/wchan" % (run.pid, task)) as f:
                if "pipe_write" in f.read():
                    return True
        except OSError:
            pass
    return False

def wait_for(condition, seconds):
    deadline = time.monotonic() + seconds
    while not condition() and run.poll() is None and time.monotonic() < deadline:
        time.sleep(0.05)
    return condition()

# Held: the pipe full, and the run in its write (where the kernel tells).
if not wait_for(pipe_full, 30):
    print("bad the walk was never held in a write (status %s)" % run.poll())
    run.kill()
    sys.exit(0)
wait_for(waits_to_write, 2)

os.rename(x, parent + "/.x-moved")
os.symlink(outside, x)
os.rename(parent + "/.x-moved/y", parent + "/.x-moved/.y-moved")
os.symlink(outside + "/y", parent + "/.x-moved/y")

out = b""
deadline = time.monotonic() + 60
os.set_blocking(r, False)
while time.monotonic() < deadline:
    try:
        data = os.read(r, 1 << 20)
        if not data:
            break
        out += data
    except BlockingIOError:
        time.sleep(0.02)
try:
    status = run.wait(timeout=max(1, deadline - time.monotonic()))
except subprocess.TimeoutExpired:
    run.kill()
    status = "none: the run did not end"
lines = out.split(b"\r\n")
escaped = [line for line in lines if b"OUTSIDE" in line]
listed = sum(1 for line in lines if b"\\X\\ZQ-" in line)
if escaped:
    print("bad lines from outside the drive:", b" | ".join(escaped)[:600].decode(errors="replace"))
elif status != 0 or not any(line.startswith(b"Complete in") for line in lines):
    print("bad status %s, %s" % (status, "complete" if b"Complete in" in out else "no completion line"))
else:
    print("ok no line from outside the drive, status 0 (%d of X's 3000 files listed)" % listed)
PYTHON

for depth in 2 70; do
  mkdir "$work/depth$depth"
  verdict=$(python3 "$work/swap.py" "$bin" "$work/depth$depth" $depth)
  case "$verdict" in
    ok*) pass "X swapped for a link at depth $depth while the walk lists it: ${verdict#ok }" ;;
    *) fail "X swapped for a link at depth $depth while the walk lists it: ${verdict#bad }" ;;
  esac
done

e2e_finish "symlink swap"
