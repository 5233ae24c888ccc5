#!/bin/bash
# The program never writes to a drive: a tree's listing, sizes, contents,
# modes, modification and change times, and the access times of its files
# (the program never reads a file) are the same before and after runs of
# the installed binary that search it in every way: as root and as an
# ordinary user, with and without a terminal, the CD-ROM drive answered
# with y, the run broken by Ctrl+C. The working directory, HOME and TMPDIR
# of the runs stay empty.
#
#   no_writes_test.sh /path/to/installed/nameseek
set -u

here=$(dirname "$(realpath "$0")")
. "$here/e2e_common.sh"
e2e_start no-writes "$@"
export TERM=xterm
chmod 755 "$work"
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT

tree="$work/tree"
python3 - "$tree" <<'PYTHON'
import os, sys
root = sys.argv[1]
for d in ["", "sub", "sub/deeper", ".hidden-dir", "zq-dir", "locked", "zq-dir/empty"]:
    os.makedirs(os.path.join(root, d), exist_ok=True)
for i, path in enumerate(["zq-a.txt", "sub/zq-b.bin", "sub/deeper/zq-c", ".hidden-dir/zq-h",
                          "zq-dir/plain", "locked/zq-secret", "zq-readonly", "zq-\x01-alert"]):
    with open(os.path.join(root, path), "wb") as f:
        f.write(os.urandom(100 * (i + 1)))
os.mkfifo(os.path.join(root, "zq-fifo"))
os.symlink("zq-a.txt", os.path.join(root, "zq-link"))
os.symlink("sub", os.path.join(root, "zq-dirlink"))
os.symlink("nowhere", os.path.join(root, "zq-dangling"))
PYTHON
chmod -R a+rX "$tree"
chmod 444 "$tree/zq-readonly"
chmod 700 "$tree/locked"
# Access times in the past, so that any read of a file would move them.
find "$tree" ! -type d ! -type l -exec touch -a -d '2001-02-03 04:05:06' {} +

# Everything about the tree that a write could change; access times of
# files only (listing a directory may move its own). The contents are read
# without moving the access times where the host allows it.
cat >"$work/snapshot.py" <<'PYTHON'
import hashlib, os, stat, sys
root = sys.argv[1]
rows = []
for top, dirs, files in os.walk(root):
    for name in dirs + files:
        path = os.path.join(top, name)
        st = os.lstat(path)
        row = "%s %o %d %d:%d %d mtime %d ctime %d" % (
            os.path.relpath(path, root), st.st_mode, st.st_size, st.st_uid, st.st_gid,
            st.st_nlink, st.st_mtime_ns, st.st_ctime_ns)
        if stat.S_ISLNK(st.st_mode):
            row += " -> " + os.readlink(path)
        elif not stat.S_ISDIR(st.st_mode):
            row += " atime %d" % st.st_atime_ns
        if stat.S_ISREG(st.st_mode):
            try:
                fd = os.open(path, os.O_RDONLY | os.O_NOATIME)
            except PermissionError:
                fd = os.open(path, os.O_RDONLY)
            with os.fdopen(fd, "rb") as f:
                row += " sha256 " + hashlib.sha256(f.read()).hexdigest()
        rows.append(row)
print("\n".join(sorted(rows)))
PYTHON
snapshot() { python3 "$work/snapshot.py" "$tree"; }
snapshot >"$work/before"

for d in cwd home tmp; do mkdir "$work/$d"; chmod 777 "$work/$d"; done
cd "$work/cwd" || exit 1
export HOME="$work/home" TMPDIR="$work/tmp"
drives="C=$tree;E:cdrom=$tree/sub"

as_user=()
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi

runs=0
# run WHAT COMMAND...: the run must end with status $expected (0 unless
# set), anything else fails the test.
run() {
  local what=$1 status
  shift
  NAMESEEK_DRIVES=$drives timeout 60 "$@" >"$work/out" 2>"$work/err"
  status=$?
  if [ "$status" = "${expected:-0}" ]; then
    runs=$((runs + 1))
  else
    fail "$what: the run failed (status $status)"
  fi
}
run "no terminal" setsid -w "$bin" zq </dev/null
run "no terminal, every file" setsid -w "$bin" '\' c: </dev/null
run "a named CD-ROM drive" setsid -w "$bin" zq e: </dev/null
# The locked directory cannot be read: the run says so, and fails.
if [ ${#as_user[@]} != 0 ]; then
  expected=1 run "an ordinary user" setsid -w "${as_user[@]}" "$bin" zq </dev/null
  grep -q '/locked: its files are not listed$' "$work/err" ||
    fail "an ordinary user: no note of the locked directory"
fi
run "on a terminal, the CD-ROM drive searched" python3 "$here/pty_session.py" \
  'wait:Attempt search anyway' 'type:y' -- "$bin" zq
run "on a terminal, broken by Ctrl+C" python3 "$here/pty_session.py" \
  'wait:Searching' 'type:\x03' -- "$bin" '\'

snapshot >"$work/after"
if cmp -s "$work/before" "$work/after"; then
  pass "$runs runs leave the tree as it was: listing, contents, modes and times"
else
  fail "the tree changed"
  diff "$work/before" "$work/after" >&2
fi
for d in cwd home tmp; do
  if [ -z "$(ls -A "$work/$d")" ]; then pass "nothing written to the run's $d"; else
    fail "the runs wrote to their $d: $(ls -A "$work/$d")"; fi
done

e2e_finish "read only"
