#!/bin/bash
# The walk with directories read ahead on threads of their own lists what
# the walk's thread alone lists, byte for byte and in the same order: on a
# tree that stays as it is, and on one changed while the walk is held,
# where only the entries that did not exist for the whole run may differ;
# and the end-to-end tests of hostile inputs, of links swapped in during
# the walk, of mount points and of descriptor limits hold with it as well.
# Usage: read_ahead_test.sh /path/to/nameseek
set -u
here=$(dirname "$(realpath "$0")")
. "$here/e2e_common.sh"
e2e_start read-ahead "$@"
trap 'rm -rf "$work"' EXIT

. "$here/mixed_tree.sh"
tree=$work/tree
make_mixed_tree "$tree"

# The thread counts compared with the walk's thread alone ("" the default).
counts=(2 4 8 "")

# run THREADS ROOT TEXT: nameseek's output on the tree, its closing time
# left out.
run() {
  if [ -n "$1" ]; then export NAMESEEK_THREADS=$1; else unset NAMESEEK_THREADS; fi
  NAMESEEK_DRIVES="C=$2" timeout 300 "$bin" "$3" c: </dev/null 2>/dev/null |
    grep -av '^Complete in'
  unset NAMESEEK_THREADS
}

compare_on() {
  local root=$1 label=$2 text
  for text in '\' HIT LEVEL4 QZXJQZXJ; do
    run 1 "$root" "$text" >"$work/serial.out"
    for threads in "${counts[@]}"; do
      if run "$threads" "$root" "$text" | cmp -s - "$work/serial.out"; then
        pass "$label, \"$text\", ${threads:-default} threads: as the walk's thread alone"
      else
        fail "$label, \"$text\", ${threads:-default} threads: output differs from the walk's thread alone"
      fi
    done
  done
}
compare_on "$tree" "mixed tree"
# A benchmark tree when one is at hand (bench/run builds them).
if [ -n "${NAMESEEK_BENCH_TREE:-}" ] && [ -d "$NAMESEEK_BENCH_TREE" ]; then
  compare_on "$NAMESEEK_BENCH_TREE" "benchmark tree"
fi

# A tree changed while the walk is held in the file test of A (standard
# output a pipe that is not read until the change is made): directories
# removed, renamed, replaced by a link and emptied, while the read-ahead
# may hold them read or open. Only the lines of the paths that did not
# exist for the whole run may differ from the walk's thread alone.
changed_run() {  # THREADS: the lines of the unchanged paths
  rm -rf "$work/changed" && mkdir "$work/changed"
  PYTHONPATH="$here" python3 "$here/changed_tree.py" "$bin" "$work/changed/c" "$1"
}
if changed_run 1 >"$work/changed-serial.out" && grep -q 'C:\\A\\S0\\INNER\\DEEPER' "$work/changed-serial.out"; then
  for threads in "${counts[@]}"; do
    if ! changed_run "$threads" >"$work/changed-threads.out"; then
      fail "tree changed during the walk, ${threads:-default} threads: the run did not end"
    elif cmp -s "$work/changed-threads.out" "$work/changed-serial.out"; then
      pass "tree changed during the walk, ${threads:-default} threads: every path that stayed as the walk's thread alone lists it"
    else
      fail "tree changed during the walk, ${threads:-default} threads: the paths that stayed differ from the walk's thread alone"
      diff "$work/changed-serial.out" "$work/changed-threads.out" | head -5 >&2
    fi
  done
else
  fail "tree changed during the walk: the walk's thread alone did not list it"
fi

# The other end-to-end tests, with the read-ahead on. Of the checks on a
# tree changed during the walk, these may differ, each for entries that
# did not exist for the whole run: a directory read ahead before it was
# removed is listed, and a file's details read with its listing (before it
# was removed) make a full line of what the walk's thread alone, reading
# them later, finds gone.
may_differ=(
  "a file removed before its hit line gets the line of a failed re-find"
  "a directory removed before the walk reaches it is not listed"
  "nothing below the removed directory is listed"
)
for name in big_trees hostile_names standard_streams permissions no_writes signals \
  terminal_names tree_changes window_resize symlink_swap descriptor_limits mount_points; do
  script="$here/${name}_test.sh"
  name=$(basename "$script" .sh)
  NAMESEEK_THREADS=4 bash "$script" "$bin" >"$work/$name.log" 2>&1
  failed=$(grep -a '^FAIL: ' "$work/$name.log" | sed 's/^FAIL: //')
  unexpected=$failed
  for check in "${may_differ[@]}"; do
    unexpected=$(printf '%s\n' "$unexpected" | grep -avF -- "$check" || true)
  done
  if [ -n "$unexpected" ]; then
    fail "$name with the read-ahead"
    printf '%s\n' "$unexpected" | head -5 >&2
  elif [ -n "$failed" ]; then
    pass "$name with the read-ahead: only checks of entries that did not exist for the whole run differ ($(printf '%s\n' "$failed" | wc -l))"
  else
    pass "$name with the read-ahead"
  fi
done

e2e_finish read_ahead_test
