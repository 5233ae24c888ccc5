#!/bin/bash
# Huge trees, searched by the installed binary with standard output to a
# file and no terminal: a directory of 100,000 files, 50,000 directories
# side by side in one directory, and 50,000 directories two levels deep.
# Every file must be listed exactly once.
#
#   hard_big_trees_test.sh /path/to/installed/nameseek
set -u

here=$(dirname "$(realpath "$0")")
. "$here/hard_common.sh"
hard_start hard-trees "$@"
trap 'rm -rf "$work"' EXIT

# "make KIND DIR" builds a tree; "check KIND OUT" prints "ok ..." when the
# hit lines on standard output are exactly one for each of its files.
cat >"$work/trees.py" <<'PYTHON'
import os, re, sys

def touch(path):
    os.close(os.open(path, os.O_WRONLY | os.O_CREAT, 0o644))

def files(kind):
    """The DOS paths of the tree's files, and the directories to make."""
    if kind == "files":
        return ["C:\\FLAT\\ZQ%06d.TXT" % i for i in range(100000)], ["flat"]
    if kind == "side-by-side":
        dirs = ["zq%05d" % i for i in range(50000)]
        return ["C:\\%s\\F" % d.upper() for d in dirs], dirs
    dirs = ["zq%02d" % i for i in range(50)] + \
           ["zq%02d/zq%02d-%03d" % (i, i, j) for i in range(50) for j in range(1000)]
    return ["C:\\%s\\F" % d.replace("/", "\\").upper() for d in dirs if "/" in d], dirs

def make(kind, root):
    paths, dirs = files(kind)
    os.makedirs(root)
    for d in dirs:
        os.mkdir(os.path.join(root, d))
    if kind == "files":
        for i in range(100000):
            touch(os.path.join(root, "flat", "zq%06d.txt" % i))
    else:
        for d in dirs:
            if kind == "side-by-side" or "/" in d:
                touch(os.path.join(root, d, "f"))

HIT = re.compile(rb"^(C:\\\S+) {2}a \d\d/\d\d/\d{4} \d\d:\d\d {10}0$")

def check(kind, out):
    want = set(files(kind)[0])
    lines = open(out, "rb").read().split(b"\r\n")
    if lines[-1] != b"" or not lines[-2].startswith(b"Complete in "):
        print("bad the output does not end with the completion line")
        return
    seen = {}
    for line in lines[:-3]:
        m = HIT.match(line)
        if not m:
            print("bad not a hit line: %r" % line[:200])
            return
        seen[m.group(1).decode()] = seen.get(m.group(1).decode(), 0) + 1
    twice = [p for p, n in seen.items() if n > 1]
    missing = want - set(seen)
    extra = set(seen) - want
    if twice or missing or extra:
        print("bad %d listed more than once (%s), %d missing (%s), %d unexpected (%s)" % (
            len(twice), twice[:2], len(missing), sorted(missing)[:2], len(extra), sorted(extra)[:2]))
    else:
        print("ok each of the %d files listed exactly once" % len(want))

{"make": lambda: make(sys.argv[2], sys.argv[3]),
 "check": lambda: check(sys.argv[2], sys.argv[3])}[sys.argv[1]]()
PYTHON

for kind in files side-by-side nested; do
  case $kind in
    files) what="a directory of 100,000 files" ;;
    side-by-side) what="50,000 directories in one directory" ;;
    nested) what="50,000 directories, 1,000 in each of 50" ;;
  esac
  if ! python3 "$work/trees.py" make $kind "$work/$kind"; then
    fail "$what: the tree could not be made"
    continue
  fi
  NAMESEEK_DRIVES="C=$work/$kind" timeout 240 setsid -w "$bin" zq c: </dev/null \
    >"$work/out" 2>"$work/err"
  status=$?
  if [ "$status" != 0 ]; then
    fail "$what: exit status $status"
  else
    verdict=$(python3 "$work/trees.py" check $kind "$work/out")
    case "$verdict" in
      ok*) pass "$what: ${verdict#ok }" ;;
      *) fail "$what: ${verdict#bad }" ;;
    esac
  fi
  rm -rf "${work:?}/$kind"
done

hard_finish "big trees"
