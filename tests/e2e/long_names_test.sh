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
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then
    fusermount3 -u "$work/mnt" 2>/dev/null || umount -l "$work/mnt" 2>/dev/null
    kill "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

missing=""
[ -c /dev/fuse ] || missing="/dev/fuse"
[ -z "$missing" ] && ! command -v fusermount3 >/dev/null && missing="fusermount3"
[ -z "$missing" ] && ! command -v cc >/dev/null && missing="a C compiler"
[ -z "$missing" ] && ! pkg-config --exists fuse3 2>/dev/null && missing="libfuse3-dev"
if [ -n "$missing" ]; then
  e2e_skip "the long names of a FUSE file system need $missing"
fi

# shellcheck disable=SC2046 # pkg-config's words are separate arguments
if ! cc -O1 -o "$work/long_names_fs" "$here/long_names_fs.c" $(pkg-config --cflags --libs fuse3); then
  fail "the FUSE server could not be built"
  e2e_finish "long names"
  exit
fi
mkdir "$work/mnt"
"$work/long_names_fs" -f "$work/mnt" 2>"$work/server.err" &
server_pid=$!
for _ in $(seq 1 100); do
  mountpoint -q "$work/mnt" && break
  sleep 0.05
done
if ! mountpoint -q "$work/mnt"; then
  e2e_skip "the FUSE server could not mount: $(head -c 300 "$work/server.err")"
fi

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
