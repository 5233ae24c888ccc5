#!/bin/bash
# Small descriptor limits: the installed binary, run under `ulimit -n` of
# 12, 16, 32 and 64 on a chain of 100 nested directories holding one hit
# file each, must list all 100, in the walk's order, with status 0; so
# must several drives after each other under 12 to 20. Fewer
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

# Several drives at small limits: a drive's walk must not be cut short by
# the one before it (its last directories still open when the next walk
# begins), nor by how many drives there are. Each set's lines at the
# default limit, with the walk's thread alone, are the reference.
python3 - "$work" <<'PYTHON'
import os, sys
work = sys.argv[1] + "/set"
def touch(path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    open(path, "w").close()
for a in range(40):  # big: 40 x 5 directories, 3 files each
    for b in range(5):
        for f in range(3):
            touch("%s/big/a%02d/b%d/zq-%d.txt" % (work, a, b, f))
d = work + "/deep"
for n in range(400):
    d += "/d"
touch(d + "/zq-bottom.txt")
for letter in "cdefgs":
    touch("%s/one-%s/zq-%s.txt" % (work, letter, letter))
PYTHON
set_dir=$work/set
# name|drive map|files
drive_sets=(
  "a big drive then a small one|C=$set_dir/big;D=$set_dir/one-s|601"
  "a deep chain then others|C=$set_dir/deep;D=$set_dir/big;E=$set_dir/one-s|602"
  "five one-file drives|C=$set_dir/one-c;D=$set_dir/one-d;E=$set_dir/one-e;F=$set_dir/one-f;G=$set_dir/one-g|5"
)
for entry in "${drive_sets[@]}"; do
  IFS='|' read -r name map files <<<"$entry"
  NAMESEEK_THREADS=1 NAMESEEK_DRIVES="$map" timeout 120 setsid -w "$bin" zq </dev/null 2>/dev/null |
    tr -d '\r' | grep -a '^[C-G]:' >"$work/reference"
  if [ "$(wc -l <"$work/reference")" != "$files" ]; then
    fail "$name: $(wc -l <"$work/reference") of $files files at the default limit"
    continue
  fi
  for limit in 12 16 17 20; do
    (ulimit -n $limit && NAMESEEK_DRIVES="$map" exec timeout 120 setsid -w "$bin" zq) \
      </dev/null >"$work/out" 2>"$work/err"
    status=$?
    tr -d '\r' <"$work/out" | grep -a '^[C-G]:' >"$work/hits"
    drives=$(tr ';' '\n' <<<"$map" | wc -l)
    if [ $limit -lt $((8 + drives)) ]; then
      # Below the least the manual asks for: a clear failure, or, where the
      # run still had enough (fewer threads reading ahead need fewer), the
      # whole list; never a short one.
      if [ $status = 1 ] && grep -aq '^nameseek: too few file descriptors' "$work/err" &&
        ! grep -aq '^Complete in' "$work/out"; then
        pass "$name, ulimit -n $limit (below 8 + $drives drives): a message, status 1, no completion"
      elif [ $status = 0 ] && cmp -s "$work/reference" "$work/hits" &&
        ! grep -aq "nameseek: " "$work/err" && grep -aq '^Complete in' "$work/out"; then
        pass "$name, ulimit -n $limit (below 8 + $drives drives): all $files files all the same"
      else
        fail "$name, ulimit -n $limit (below 8 + $drives drives): status $status," \
          "errors: $(grep -a "nameseek: " "$work/err" | cut -c 1-200)"
      fi
    elif [ $status = 0 ] && cmp -s "$work/reference" "$work/hits" &&
      ! grep -aq "nameseek: " "$work/err" && grep -aq '^Complete in' "$work/out"; then
      pass "$name, ulimit -n $limit: all $files files in order, status 0"
    else
      fail "$name, ulimit -n $limit: status $status, $(wc -l <"$work/hits") of $files lines," \
        "errors: $(grep -a "nameseek: " "$work/err" | cut -c 1-200)"
    fi
  done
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
