#!/bin/bash
# A FUSE drive, read by a reader process that reads ahead on threads of
# its own, lists what the reader's thread alone lists, byte for byte and in
# the same order: on a tree that stays as it is, and on one changed while
# the walk is held, where only the entries that did not exist for the whole
# run may differ. The drive is a FUSE server of the test's own
# (mirror_fs.c), which shows a directory as it is at each question; every
# run ends with status 0 and leaves no reader behind.
#
# Needs /dev/fuse (root), a C compiler and libfuse3-dev; skipped without
# them.
#
#   fuse_read_ahead_test.sh /path/to/installed/nameseek
set -u
here=$(dirname "$(realpath "$0")")
. "$here/e2e_common.sh"
e2e_start fuse-read-ahead "$@"
trap 'fuse_unmount_all; rm -rf "$work"' EXIT
fuse_build mirror_fs

. "$here/mixed_tree.sh"
make_mixed_tree "$work/tree"
fuse_mount mirror_fs "$work/mixed" "$work/tree"

# The thread counts compared with the reader's thread alone ("" the default).
counts=(4 "")

# run THREADS TEXT: nameseek's output on the mixed tree's drive, its
# closing time left out; "status N" at the end when not 0.
run() {
  local status
  if [ -n "$1" ]; then export NAMESEEK_THREADS=$1; else unset NAMESEEK_THREADS; fi
  NAMESEEK_DRIVES="C=$work/mixed" timeout 300 "$bin" "$2" c: </dev/null 2>/dev/null >"$work/run.out"
  status=$?
  unset NAMESEEK_THREADS
  grep -av '^Complete in' "$work/run.out"
  [ "$status" -eq 0 ] || echo "status $status"
}

# The processes of nameseek that are the test's (their environment names
# the work directory), readers as well.
ours() {
  local p
  for p in $(pgrep -x nameseek); do
    { tr '\0' '\n' <"/proc/$p/environ"; } 2>/dev/null | grep -q "^NAMESEEK_DRIVES=.*$work" && echo "$p"
  done
}
none_left() {  # no reader is left once its run has ended (within 10 s)
  local _
  for _ in $(seq 1 100); do
    [ -z "$(ours)" ] && return 0
    sleep 0.1
  done
  return 1
}

for text in '\' HIT LEVEL4 QZXJQZXJ; do
  run 1 "$text" >"$work/serial.out"
  if grep -q '^status' "$work/serial.out" ||
    { [ "$text" != QZXJQZXJ ] && ! grep -qa '^C:\\' "$work/serial.out"; }; then
    fail "mixed tree, \"$text\", the reader's thread alone: no list, or not status 0"
    continue
  fi
  for threads in "${counts[@]}"; do
    if run "$threads" "$text" | cmp -s - "$work/serial.out"; then
      pass "mixed tree, \"$text\", ${threads:-default} threads: as the reader's thread alone"
    else
      fail "mixed tree, \"$text\", ${threads:-default} threads: output differs from the reader's thread alone"
    fi
  done
done
if none_left; then
  pass "no reader is left after the runs"
else
  fail "a reader is left after its run"
fi

changed_run() {  # THREADS: the lines of the unchanged paths
  # A tree of its own for each run, its view mounted afresh.
  fusermount3 -u "$work/changed-view" 2>/dev/null
  rm -rf "$work/changed/c" && mkdir -p "$work/changed/c"
  fuse_mount mirror_fs "$work/changed-view" "$work/changed/c"
  PYTHONPATH="$here" python3 "$here/changed_tree.py" "$bin" "$work/changed/c" "$1" \
    "$work/changed-view"
}
if changed_run 1 >"$work/changed-serial.out" && grep -q 'C:\\A\\S0\\INNER\\DEEPER' "$work/changed-serial.out"; then
  for threads in "${counts[@]}"; do
    if ! changed_run "$threads" >"$work/changed-threads.out"; then
      fail "tree changed during the walk, ${threads:-default} threads: the run did not end"
    elif cmp -s "$work/changed-threads.out" "$work/changed-serial.out"; then
      pass "tree changed during the walk, ${threads:-default} threads: every path that stayed as the reader's thread alone lists it"
    else
      fail "tree changed during the walk, ${threads:-default} threads: the paths that stayed differ from the reader's thread alone"
      diff "$work/changed-serial.out" "$work/changed-threads.out" | head -5 >&2
    fi
  done
else
  fail "tree changed during the walk: the reader's thread alone did not list it"
fi

e2e_finish fuse_read_ahead_test
