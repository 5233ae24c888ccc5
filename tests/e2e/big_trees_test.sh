#!/bin/bash
# Huge trees, searched by the installed binary with standard output to a
# file and no terminal: a directory of 100,000 files, 50,000 directories
# side by side in one directory, 50,000 directories two levels deep, a
# directory of the 4,096 case mixes of one 12-letter name (each gets a DOS
# name of its own: the name, then "~2" to "~4096"), and a chain of 5,000
# directories with a file at the bottom. Every file must be listed exactly
# once.
#
#   big_trees_test.sh /path/to/installed/nameseek
set -u

here=$(dirname "$(realpath "$0")")
. "$here/e2e_common.sh"
e2e_start big-trees "$@"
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
    if kind == "case-mixes":
        return ["C:\\MIXES\\ZQTWELVELTRS"] + \
               ["C:\\MIXES\\ZQTWELVELTRS~%d" % n for n in range(2, 4097)], ["mixes"]
    if kind == "chain":
        return ["C:" + "\\ZQ" * CHAIN_LEVELS + "\\F"], []
    dirs = ["zq%02d" % i for i in range(50)] + \
           ["zq%02d/zq%02d-%03d" % (i, i, j) for i in range(50) for j in range(1000)]
    return ["C:\\%s\\F" % d.replace("/", "\\").upper() for d in dirs if "/" in d], dirs

CHAIN_LEVELS = 5000

def case_mix(name, mix):
    return "".join(c.upper() if mix >> i & 1 else c for i, c in enumerate(name))

def make_chain(root):
    """CHAIN_LEVELS directories "zq", one in the other, made one level at a
    time (the host path passes PATH_MAX), and a file "f" at the bottom."""
    fd = os.open(root, os.O_RDONLY | os.O_DIRECTORY)
    for _ in range(CHAIN_LEVELS):
        os.mkdir("zq", dir_fd=fd)
        below = os.open("zq", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
        os.close(fd)
        fd = below
    os.close(os.open("f", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd))
    os.close(fd)

def make(kind, root):
    paths, dirs = files(kind)
    os.makedirs(root)
    if kind == "chain":
        make_chain(root)
        return
    for d in dirs:
        os.mkdir(os.path.join(root, d))
    if kind == "files":
        for i in range(100000):
            touch(os.path.join(root, "flat", "zq%06d.txt" % i))
    elif kind == "case-mixes":
        for mix in range(4096):
            touch(os.path.join(root, "mixes", case_mix("zqtwelveltrs", mix)))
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

for kind in files side-by-side nested case-mixes chain; do
  case $kind in
    files) what="a directory of 100,000 files" ;;
    side-by-side) what="50,000 directories in one directory" ;;
    nested) what="50,000 directories, 1,000 in each of 50" ;;
    case-mixes) what="the 4,096 case mixes of one name" ;;
    chain) what="a file at the bottom of 5,000 levels" ;;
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

e2e_finish "big trees"
