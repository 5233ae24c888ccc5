#!/bin/bash
# Names as long as a FUSE file system can give them, searched by the
# installed binary: a name of 1,024 bytes (a FUSE file system's longest; a
# disk's stop at 255), a name of 400 backslashes, each of which takes a
# three-byte stand-in in its DOS name, and a directory of a 1,024-byte name
# with a file in it. Each is listed, with its hit line, none passed over.
# The file system is a small FUSE server of the test's own
# (long_names_fs.c), built here with libfuse3.
#
# Needs root (or /dev/fuse usable), a C compiler and libfuse3-dev; skipped
# without them.
#
#   long_names_test.sh /path/to/installed/nameseek
set -u

here=$(dirname "$(realpath "$0")")
. "$here/e2e_common.sh"
e2e_start long-names "$@"
trap 'fuse_unmount_all; rm -rf "$work"' EXIT
fuse_build long_names_fs
fuse_mount long_names_fs "$work/mnt"

NAMESEEK_DRIVES="C=$work/mnt" timeout 60 setsid -w "$bin" zq c: </dev/null >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 0 ] || fail "exit status $status"

python3 - "$work/out" >"$work/result" <<'PYTHON'
import sys
tail = " ra 03/14/2024 09:12          1"
expected = {
    "a plain name": "C:\\ZQ-PLAIN.TXT" + tail,
    "a name of 1,024 bytes": "C:\\ZQ-" + "F" * 1021 + tail,
    "a name of 400 backslashes": "C:\\ZQ" + "\uff3c" * 400 + tail,
    "a file in a directory of a 1,024-byte name": "C:\\ZQ-" + "D" * 1021 + "\\ZQ-INNER.TXT " + tail,
}
lines = open(sys.argv[1], "rb").read().decode("utf-8", "replace").split("\r\n")
hits = [line for line in lines if line.startswith("C:\\")]
for what, line in expected.items():
    print(("ok " if hits.count(line) == 1 else "bad ") + what)
others = [line[:60] + "..." for line in hits if line not in expected.values()]
if others:
    print("bad unexpected lines: " + " | ".join(others))
PYTHON
while read -r verdict what; do
  if [ "$verdict" = ok ]; then pass "$what: listed once with its hit line"; else fail "$what"; fi
done <"$work/result"
[ -s "$work/result" ] || fail "the output could not be checked"

e2e_finish "long names"
