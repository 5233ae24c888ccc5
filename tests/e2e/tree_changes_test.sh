#!/bin/bash
# A tree that changes while the installed binary walks it: a file removed
# between its listing and its hit line, a file and a directory added, a
# directory removed before the walk reaches it, the directory under test
# removed while its hit lines are written; and a tree that a background
# loop keeps changing during whole runs. No crash, no hang; every line is
# a hit line, in full or, for a file that vanished, as the line of a
# failed re-find: the path, the separator, one blank and the size 0.
#
# The walk is held at a known point by standard output: a pipe that the
# test stops reading fills up, and the program waits in its write.
#
#   tree_changes_test.sh /path/to/installed/nameseek
set -u

here=$(dirname "$(realpath "$0")")
. "$here/e2e_common.sh"
e2e_start tree-changes "$@"
trap 'rm -rf "$work"' EXIT
# The walk's thread alone, unless told otherwise: read_ahead_test.sh runs
# these checks with directories read ahead and names the ones that may
# differ there.
export NAMESEEK_THREADS=${NAMESEEK_THREADS:-1}

cat >"$work/changes.py" <<'PYTHON'
import os, re, shutil, subprocess, sys, time

from held_run import run_held

FULL = re.compile(rb"^(C:\\\S+) {2}a \d\d/\d\d/\d{4} \d\d:\d\d +[0-9,]+$")
VANISHED = re.compile(rb"^(C:\\\S+) {2} {10}0$")

def make_file(path, size):
    with open(path, "wb") as f:
        f.write(b"x" * size)

def make(root):
    """A: 6,000 files, so that its hit lines fill the pipe, and ten
    subdirectories S0 to S9 with files, each with a subdirectory INNER."""
    a = os.path.join(root, "a")
    os.makedirs(a)
    for i in range(6000):
        make_file(os.path.join(a, "zqf%05d" % i), i % 50 + 1)
    for s in range(10):
        os.makedirs(os.path.join(a, "s%d" % s, "inner"))
        for j in range(20):
            make_file(os.path.join(a, "s%d" % s, "zq%d-%d" % (s, j)), 1)
            make_file(os.path.join(a, "s%d" % s, "inner", "zq%d-%d" % (s, j)), 1)
    for d in ("before", "after"):
        os.makedirs(os.path.join(root, d))
        for j in range(20):
            make_file(os.path.join(root, d, "zq-%s-%d" % (d, j)), 1)

def run_held_in(binary, root, change):
    """Runs nameseek held in the file test of A while `change` is made to A."""
    env = dict(os.environ, NAMESEEK_DRIVES="C=" + root)
    return run_held(binary, ["zq", "c:"], env, lambda: change(os.path.join(root, "a")))

def lines_of(data):
    lines = data.split(b"\r\n")
    if lines[-1] != b"" or not lines[-2].startswith(b"Complete in ") or lines[-3] != b"":
        return None
    return lines[:-3]

def classify(lines):
    """path -> list of "full" / "vanished"; and the lines that are neither."""
    seen, odd = {}, []
    for line in lines:
        m = FULL.match(line)
        kind = "full"
        if not m:
            m = VANISHED.match(line)
            kind = "vanished"
        if not m:
            odd.append(line)
            continue
        seen.setdefault(m.group(1).decode(), []).append(kind)
    return seen, odd

def verdict(ok, text, detail=""):
    print("ok " + text if ok else "bad %s: %s" % (text, detail))

def files_change(binary, root):
    removed = ["C:\\A\\ZQF%05d" % i for i in range(5000, 6000)]
    def change(a):
        for i in range(5000, 6000):
            os.unlink(os.path.join(a, "zqf%05d" % i))
        make_file(os.path.join(a, "zqadded"), 1)
        shutil.rmtree(os.path.join(a, "s3"))
        shutil.rmtree(os.path.join(a, "s5", "inner"))
        os.makedirs(os.path.join(a, "snew"))
        make_file(os.path.join(a, "snew", "zqnew"), 1)
    status, data = run_held_in(binary, root, change)
    lines = lines_of(data)
    if status != 0 or lines is None:
        verdict(False, "files changed under the walk", "status %s, output ends %r" % (status, data[-80:]))
        return
    seen, odd = classify(lines)
    verdict(not odd, "every line is a hit line, in full or as a failed re-find", odd[:2])
    stable = ["C:\\A\\ZQF%05d" % i for i in range(5000)]
    stable += ["C:\\A\\S%d\\ZQ%d-%d" % (s, s, j) for s in range(10) if s != 3 for j in range(20)]
    stable += ["C:\\A\\S%d\\INNER\\ZQ%d-%d" % (s, s, j) for s in range(10) if s not in (3, 5)
               for j in range(20)]
    stable += ["C:\\%s\\ZQ-%s-%d" % (d.upper(), d.upper(), j) for d in ("before", "after")
               for j in range(20)]
    wrong = [p for p in stable if seen.get(p) != ["full"]]
    verdict(not wrong, "each file that stayed is listed once, in full", wrong[:3])
    twice = [p for p in removed if len(seen.get(p, [])) != 1]
    verdict(not twice, "each file removed after its listing is listed once", twice[:3])
    vanished = sum(1 for p in removed if seen.get(p) == ["vanished"])
    verdict(vanished > 0, "a file removed before its hit line gets the line of a failed re-find "
            "(%d of 1000)" % vanished)
    gone = [p for p in seen if p.startswith("C:\\A\\S3\\") or p.startswith("C:\\A\\S5\\INNER\\")]
    verdict(not gone, "a directory removed before the walk reaches it is not listed", gone[:2])
    added = [p for p in ("C:\\A\\ZQADDED", "C:\\A\\SNEW\\ZQNEW") if len(seen.get(p, [])) > 1]
    verdict(not added, "a file added during the walk is listed at most once", added)

def directory_removed(binary, root):
    status, data = run_held_in(binary, root, shutil.rmtree)
    lines = lines_of(data)
    if status != 0 or lines is None:
        verdict(False, "directory removed under the walk",
                "status %s, output ends %r" % (status, data[-80:]))
        return
    seen, odd = classify(lines)
    verdict(not odd, "with the directory under test removed, every line is a hit line", odd[:2])
    siblings = ["C:\\%s\\ZQ-%s-%d" % (d.upper(), d.upper(), j) for d in ("before", "after")
                for j in range(20)]
    wrong = [p for p in siblings if seen.get(p) != ["full"]]
    verdict(not wrong, "the directories beside the removed one are each listed once", wrong[:3])
    below = [p for p in seen if p.startswith("C:\\A\\S")]
    verdict(not below, "nothing below the removed directory is listed", below[:2])

def churn(binary, root, runs):
    """Runs nameseek `runs` times while a second process keeps changing the tree."""
    stop = os.path.join(root, "..", "stop-churn")
    child = os.fork()
    if child == 0:
        n = 0
        while not os.path.exists(stop):
            d = os.path.join(root, "a", "s%d" % (n % 10))
            try:
                if n % 3 == 0:
                    shutil.rmtree(d, ignore_errors=True)
                else:
                    os.makedirs(os.path.join(d, "inner"), exist_ok=True)
                    for j in range(20):
                        make_file(os.path.join(d, "inner", "zq-new-%d" % j), 1)
                os.rename(os.path.join(root, "a", "zqf%05d" % (n % 6000)),
                          os.path.join(root, "a", "zqg%05d" % (n % 6000)))
            except OSError:
                pass
            n += 1
        os._exit(0)
    bad = []
    try:
        for _ in range(runs):
            env = dict(os.environ, NAMESEEK_DRIVES="C=" + root)
            try:
                p = subprocess.run(["setsid", "-w", binary, "zq", "c:"], stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env,
                                   timeout=120)
            except subprocess.TimeoutExpired:
                bad.append("a run hung")
                continue
            lines = lines_of(p.stdout)
            if p.returncode != 0 or lines is None:
                bad.append("status %s, output ends %r" % (p.returncode, p.stdout[-80:]))
                continue
            _, odd = classify(lines)
            if odd:
                bad.append("not a hit line: %r" % odd[0])
    finally:
        open(stop, "w").close()
        os.waitpid(child, 0)
    verdict(not bad, "%d runs while the tree keeps changing end normally with hit lines only" % runs,
            bad[:2])

root = sys.argv[3]
if sys.argv[1] == "make":
    make(root)
else:
    {"files": files_change, "directory": directory_removed,
     "churn": lambda b, r: churn(b, r, 5)}[sys.argv[1]](sys.argv[2], root)
PYTHON

report() {  # verdict lines
  while read -r verdict rest; do
    if [ "$verdict" = ok ]; then pass "$rest"; else fail "$rest"; fi
  done
}

for case in files directory churn; do
  rm -rf "$work/c" "$work/stop-churn"
  PYTHONPATH="$here" python3 "$work/changes.py" make "$bin" "$work/c" || { fail "$case: the tree could not be made"; continue; }
  PYTHONPATH="$here" python3 "$work/changes.py" $case "$bin" "$work/c" >"$work/verdicts" ||
    fail "$case: the check did not run"
  report <"$work/verdicts"
done

e2e_finish "tree changes"
