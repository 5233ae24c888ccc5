#!/bin/bash
# Small descriptor limits: the installed binary, run under `ulimit -n` of
# 12, 16, 32 and 64 on a chain of 100 nested directories holding one hit
# file each, must list all 100, in the walk's order, with status 0. Fewer
# descriptors may cost time; they may never cost a file. Where no walk is
# possible at all, the run says so and fails.
#
#   descriptor_limits_test.sh /path/to/installed/nameseek
set -u

here=$(dirname "$(realpath "$0")")
. "$here/e2e_common.sh"
e2e_start descriptor-limits "$@"
trap 'rm -rf "$work"' EXIT

# The chain C:\D001\D002\...\D100, level n holding ZQ-n.TXT of n bytes,
# and the hit lines expected, depth first.
python3 - "$work" <<'PYTHON'
import os, sys
work = sys.argv[1]
STAMP = 1710407550  # 03/14/2024 09:12 in UTC
d, dos, lines = work + "/c", "C:", []
os.makedirs(d)
for n in range(1, 101):
    d += "/d%03d" % n
    dos += "\\D%03d" % n
    os.mkdir(d)
    path = d + "/zq-%03d.txt" % n
    with open(path, "wb") as f:
        f.write(b"x" * n)
    os.utime(path, (STAMP, STAMP))
    lines.append("%s\\ZQ-%03d.TXT  a 03/14/2024 09:12 %10d" % (dos, n, n))
with open(work + "/expected", "w") as f:
    f.write("\n".join(lines) + "\n")
PYTHON

for limit in 12 16 32 64; do
  (ulimit -n $limit && NAMESEEK_DRIVES="C=$work/c" exec timeout 120 setsid -w "$bin" zq c:) \
    </dev/null >"$work/out" 2>"$work/err"
  status=$?
  tr -d '\r' <"$work/out" | grep -a '^C:' >"$work/hits"
  listed=$(wc -l <"$work/hits")
  if [ $status = 0 ] && cmp -s "$work/expected" "$work/hits"; then
    pass "ulimit -n $limit: all 100 files of the 100-level chain listed, status 0"
  else
    fail "ulimit -n $limit: status $status, $listed of 100 hit lines$(cmp -s "$work/expected" "$work/hits" ||
      echo ", first difference: $(diff "$work/expected" "$work/hits" | grep -m 1 '^[<>]' | cut -c 1-120)")"
    grep -a '^nameseek:' "$work/err" >&2
  fi
done

# A limit that leaves no descriptor for the walk at all (the standard ones
# and the one the run needs for its drive): a message and a failure status,
# never a short list reported as complete.
# Only the standard descriptors are open (the tools between the test and
# the binary could not load their libraries under such a limit).
NAMESEEK_DRIVES="C=$work/c" python3 - "$bin" "$work" <<'PYTHON'
import resource, subprocess, sys
bin, work = sys.argv[1], sys.argv[2]
def limit():
    resource.setrlimit(resource.RLIMIT_NOFILE, (4, 4))
with open(work + "/out", "wb") as out, open(work + "/err", "wb") as err:
    run = subprocess.run([bin, "zq", "c:"], stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                         preexec_fn=limit, start_new_session=True, timeout=120)
sys.exit(run.returncode)
PYTHON
status=$?
if [ $status = 1 ] && grep -aq '^nameseek: too few file descriptors' "$work/err" &&
  ! grep -aq '^Complete in' "$work/out"; then
  pass "ulimit -n 4: no walk is possible: a message, status 1, no completion line"
else
  fail "ulimit -n 4: status $status, errors: $(tr '\n' ' ' <"$work/err" | cut -c 1-200)"
fi

e2e_finish "descriptor limits"
