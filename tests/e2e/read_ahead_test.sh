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

# A tree of the shapes the read-ahead must order and classify as the walk
# does: wide and deep directories, hidden ones, names that upper-case
# alike, links to directories and files, dangling links, a name with "\".
tree=$work/tree
mkdir -p "$tree"
for a in $(seq 1 12); do
  for b in $(seq 1 12); do
    mkdir -p "$tree/a$a/b$b/c1" "$tree/a$a/b$b/C1x"
    : >"$tree/a$a/b$b/file$b.txt" >"$tree/a$a/b$b/c1/hit$a.$b"
  done
done
mkdir -p "$tree/wide"
for i in $(seq 1 2000); do mkdir "$tree/wide/d$i"; : >"$tree/wide/d$i/f"; done
deep=$tree/deep
for i in $(seq 1 90); do deep=$deep/level$i; done
mkdir -p "$deep" && : >"$deep/bottom.hit"
mkdir -p "$tree/.hidden/sub" "$tree/Case" "$tree/case" "$tree/CASE"
: >"$tree/.hidden/sub/hit.hidden" >"$tree/Case/hit1" >"$tree/case/hit2" >"$tree/CASE/hit3"
mkdir -p "$tree/back\\slash/in" && : >"$tree/back\\slash/in/hit.back"
ln -s ../a1 "$tree/wide/d5/link-to-dir"
ln -s ../a1/b1/file1.txt "$tree/wide/d6/link-to-file"
ln -s nowhere "$tree/wide/d7/dangling"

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
cat >"$work/changed.py" <<'PYTHON'
import os, shutil, sys

from held_run import run_held

binary, root, threads = sys.argv[1], sys.argv[2], sys.argv[3]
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
env = dict(os.environ, NAMESEEK_DRIVES="C=" + root)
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
PYTHON
changed_run() {  # THREADS: the lines of the unchanged paths
  rm -rf "$work/changed" && mkdir "$work/changed"
  PYTHONPATH="$here" python3 "$work/changed.py" "$bin" "$work/changed/c" "$1"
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
