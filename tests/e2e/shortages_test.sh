#!/bin/bash
# A run short of processes, descriptors or a socket pair, or whose share
# stops after the survey, for the installed binary. Each case gives the
# whole list with status 0, or status 1 with the true cause on standard
# error; never a shortage reported as a drive that did not answer, a root
# that changed, or an access error of a drive not named:
#   - a pids cgroup (v2, or v1's pids controller) of 2 to 40 tasks, with
#     two one-file disk drives and a FUSE drive (bindfs);
#   - `ulimit -n` from one below the least the manual asks for (8 and one
#     a drive) up, over several drive orders with a 1,000-level chain and
#     one to three FUSE drives;
#   - `ulimit -v` of 100 to 700 MB, with threads asked for or not, over a
#     wide tree on a disk and through bindfs;
#   - `ulimit -u` of 2 to 12 tasks for a user of its own, a disk drive and
#     a FUSE drive after it;
#   - every socket pair refused (a small LD_PRELOAD shim built here);
#   - an sshfs share, its caches off, whose server stops while the walk of
#     the drive before it is held by a full pipe: the share is said to
#     have stopped answering, status 1;
#   - the same with SIGINT during the share's check: an interrupt, status
#     0, with no word of a changed root.
# Needs root, /dev/fuse, bindfs, sshfs, sftp-server and a C compiler;
# skipped without them (the cgroup cases alone where no cgroup can be had).
#
#   shortages_test.sh /path/to/installed/nameseek
set -u

here=$(dirname "$(realpath "$0")")
. "$here/e2e_common.sh"
e2e_start shortages "$@"
sftp_server=/usr/lib/openssh/sftp-server
limit=60 # seconds for each run

# The runs begin with the standard descriptors alone, as the limits below
# count them: what the test's own runner left open is closed (not bash's
# own, 255, from which it reads this script). No redirection on the loop:
# the copy of standard error that bash would keep meanwhile would be closed
# too, and the test's messages lost with it.
for fd in $(ls /proc/$$/fd); do
  if [ "$fd" -gt 2 ] && [ "$fd" != 255 ]; then eval "exec $fd>&-"; fi
done

[ "$(id -u)" = 0 ] || e2e_skip "needs root"
[ -c /dev/fuse ] || e2e_skip "needs /dev/fuse"
for tool in bindfs sshfs cc python3; do
  command -v $tool >/dev/null || e2e_skip "needs $tool"
done
[ -x $sftp_server ] || e2e_skip "needs $sftp_server"

mounts=()
cgroup=
cleanup() {
  [ -f "$work/sftp.pid" ] && kill -CONT "$(cat "$work/sftp.pid")" 2>/dev/null
  for m in "${mounts[@]}"; do umount -l "$m" 2>/dev/null; done
  [ -n "$cgroup" ] && rmdir "$cgroup" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The trees: a 1,000-level chain with a hit at its bottom, one-file drives,
# and the FUSE drive's source; the share's files are many, so that a run
# held on a full pipe is held in the walk of C:, not of the share.
python3 - "$work" <<'PYTHON'
import os, sys
work = sys.argv[1]
os.makedirs(work + "/deep")
os.chdir(work + "/deep")
open("zq-top.txt", "w").close()
for _ in range(1000):
    os.mkdir("d")
    os.chdir("d")
open("zq-bottom.txt", "w").close()
for name in ("one-c", "one-d", "fuse-src", "fuse2-src", "fuse3-src", "srv"):
    os.makedirs(work + "/" + name)
    open("%s/%s/zq-%s.txt" % (work, name, name), "w").close()
os.makedirs(work + "/many")
for n in range(3000):
    open("%s/many/zq-%04d.txt" % (work, n), "w").close()
for d in range(200):
    os.makedirs("%s/wide-src/d%03d" % (work, d))
    for n in range(5):
        open("%s/wide-src/d%03d/zq-%d.txt" % (work, d, n), "w").close()
PYTHON
mkdir "$work/fuse" "$work/fuse2" "$work/fuse3" "$work/wide" "$work/share"
for fuse in fuse fuse2 fuse3 wide; do
  bindfs "$work/$fuse-src" "$work/$fuse" || e2e_skip "bindfs cannot mount here"
  mounts+=("$work/$fuse")
done
# The same for a user of its own (the limit of tasks below).
mkdir "$work/wide-all"
bindfs -o allow_other "$work/wide-src" "$work/wide-all" || e2e_skip "bindfs cannot mount here"
mounts+=("$work/wide-all")

# hits OUT: the hit lines of a run's output, carriage returns stripped.
hits() { tr -d '\r' <"$1" | grep -a '^[C-Z]:' | sort; }
# false_causes ERR: the notes that would report a shortage as something
# else.
false_causes() {
  grep -a -e 'did not answer' -e 'no longer the directory' -e 'Error accessing' "$1"
}

# check WHAT STATUS EXPECTED_HITS OUT ERR CAUSE: the whole list with
# status 0 and no note, or status 1 with CAUSE (a pattern) on standard
# error; never a false cause.
check() {
  local what=$1 status=$2 expected=$3 out=$4 err=$5 cause=$6
  if false_causes "$err" >/dev/null || grep -aq 'Error accessing' "$out"; then
    fail "$what: a false cause: $(false_causes "$err"; grep -a 'Error accessing' "$out")"
  elif [ "$status" = 0 ] && [ "$(hits "$out")" = "$expected" ] && ! grep -aq '^nameseek:' "$err"; then
    pass "$what: the whole list, status 0"
  elif [ "$status" = 1 ] && grep -aEq "$cause" "$err"; then
    pass "$what: status 1, $(grep -aE -m 1 "$cause" "$err" | cut -c 1-120)"
  else
    fail "$what: status $status, $(hits "$out" | wc -l) hit lines, errors: $(grep -a 'nameseek:' "$err" | tr '\n' ' ' | cut -c 1-300)"
  fi
}

expected_of() { # the hit lines of a map, read by the run itself unhindered
  NAMESEEK_DRIVES="$1" timeout $limit "$bin" zq </dev/null >"$work/ref.out" 2>/dev/null
  hits "$work/ref.out"
}

shortage_cause='no process could be had|Resource temporarily unavailable|too few file descriptors'

# --- A limit of processes ---------------------------------------------------
if grep -qw pids /sys/fs/cgroup/cgroup.controllers 2>/dev/null; then
  cgroup=/sys/fs/cgroup/nameseek-shortages.$$
elif [ -d /sys/fs/cgroup/pids ]; then
  cgroup=/sys/fs/cgroup/pids/nameseek-shortages.$$
fi
if [ -n "$cgroup" ] && mkdir "$cgroup" 2>/dev/null; then
  map="C=$work/one-c;D=$work/fuse;E=$work/one-d"
  expected=$(expected_of "$map")
  for most in 2 4 8 40; do
    echo $most >"$cgroup/pids.max"
    NAMESEEK_DRIVES="$map" timeout $limit sh -c "echo \$\$ >$cgroup/cgroup.procs && exec $bin zq" \
      </dev/null >"$work/out" 2>"$work/err"
    status=$?
    check "pids.max $most" $status "$expected" "$work/out" "$work/err" "$shortage_cause"
    # The disk drives are read whatever the limit: asked in the process.
    for letter in C E; do
      grep -aq "^$letter:" <(hits "$work/out") ||
        fail "pids.max $most: drive $letter: (a disk) not listed"
    done
  done
else
  echo "SKIP: no pids cgroup can be made here"
fi

# --- Descriptor limits, over drive orders ------------------------------------
# With two FUSE drives or more, the reader of one drive's walk must be
# gone before the next drive is checked or walked.
orders=(
  "C=$work/deep;D=$work/fuse"
  "C=$work/fuse;D=$work/deep"
  "C=$work/deep;D=$work/fuse;E=$work/one-c"
  "C=$work/one-c;D=$work/deep;E=$work/fuse;F=$work/one-d"
  "C=$work/fuse2;D=$work/deep;E=$work/fuse3"
  "C=$work/deep;D=$work/fuse3;E=$work/fuse2"
  "C=$work/fuse;D=$work/fuse2;E=$work/fuse3;F=$work/one-c"
)
for map in "${orders[@]}"; do
  expected=$(expected_of "$map")
  drives=$(tr ';' '\n' <<<"$map" | wc -l)
  least=$((8 + drives))
  name=${map//$work\//}
  for n in $(seq $((least - 1)) $((least + 10))); do
    (ulimit -n $n && NAMESEEK_DRIVES="$map" exec timeout $limit "$bin" zq) \
      </dev/null >"$work/out" 2>"$work/err"
    status=$?
    if [ $n -ge $least ]; then
      # At and above the least: nothing is lost.
      if [ $status = 0 ] && [ "$(hits "$work/out")" = "$expected" ] &&
        ! grep -aq '^nameseek:' "$work/err"; then
        pass "$name, ulimit -n $n: the whole list, status 0"
      else
        fail "$name, ulimit -n $n (the least: $least): status $status," \
          "$(hits "$work/out" | wc -l) of $(wc -l <<<"$expected") lines, $(grep -a nameseek: "$work/err" | cut -c 1-160)"
      fi
    else
      check "$name, ulimit -n $n (below the least)" $status "$expected" "$work/out" "$work/err" \
        'too few file descriptors'
    fi
  done
done

# --- A limit of address space ------------------------------------------------
# Each thread the read-ahead starts reserves its stack and a heap of its
# own: under `ulimit -v` the run starts as many as fit, on a disk and in a
# FUSE drive's reader, however many it is asked for.
map="C=$work/wide-src;D=$work/wide"
expected=$(expected_of "$map")
for kib in 100000 200000 400000 700000; do
  for threads in "" 32; do
    (ulimit -v $kib && NAMESEEK_THREADS=$threads NAMESEEK_DRIVES="$map" exec timeout $limit "$bin" zq) \
      </dev/null >"$work/out" 2>"$work/err"
    check "ulimit -v $kib, NAMESEEK_THREADS=${threads:-unset}" $? "$expected" "$work/out" "$work/err" \
      'not enough memory|bad_alloc'
  done
done

# --- A limit of tasks (ulimit -u) ---------------------------------------------
# It counts every thread of the user's: the read-ahead's threads of a
# disk's walk are ended before a FUSE drive's questions and reader need
# their processes. Run as a user id that owns no other process.
chmod 755 "$work"
map="C=$work/wide-src;D=$work/wide-all"
expected=$(expected_of "$map")
for most in 2 4 6 12; do
  setpriv --reuid=64123 --regid=64123 --clear-groups \
    bash -c "ulimit -u $most && NAMESEEK_DRIVES='$map' exec timeout $limit '$bin' zq" \
    </dev/null >"$work/out" 2>"$work/err"
  status=$?
  if [ $most -ge 12 ]; then
    if [ $status = 0 ] && [ "$(hits "$work/out")" = "$expected" ]; then
      pass "ulimit -u $most: the whole list, status 0"
    else
      fail "ulimit -u $most: status $status, $(hits "$work/out" | wc -l) of $(wc -l <<<"$expected")" \
        "lines, $(grep -a nameseek: "$work/err" | cut -c 1-160)"
    fi
  else
    check "ulimit -u $most" $status "$expected" "$work/out" "$work/err" "$shortage_cause"
  fi
done

# --- Every socket pair refused -----------------------------------------------
cat >"$work/refuse.c" <<'C'
#include <errno.h>
#include <sys/socket.h>
int socketpair(int domain, int type, int protocol, int sv[2]) {
  (void)domain, (void)type, (void)protocol, (void)sv;
  errno = ENOMEM;
  return -1;
}
C
if cc -shared -fPIC -o "$work/refuse.so" "$work/refuse.c"; then
  map="C=$work/one-c;D=$work/fuse;E=$work/deep"
  LD_PRELOAD="$work/refuse.so" NAMESEEK_DRIVES="$map" timeout $limit "$bin" zq \
    </dev/null >"$work/out" 2>"$work/err"
  status=$?
  if [ $status = 1 ] &&
    grep -aqx "nameseek: drive D: ($work/fuse) was not searched: no process could be had to ask it (Cannot allocate memory)" "$work/err" &&
    [ "$(hits "$work/out" | grep -c '^[CE]:')" = 3 ] && ! false_causes "$work/err" >/dev/null; then
    pass "socket pairs refused: the disks read in the process, the FUSE drive's true cause, status 1"
  else
    fail "socket pairs refused: status $status, $(hits "$work/out" | wc -l) lines, $(grep -a nameseek: "$work/err")"
  fi
else
  fail "the socketpair shim could not be built"
fi

# --- A share that stops after the survey ------------------------------------
# The stand-in for ssh runs sftp-server itself, and says which process it
# is: only this test's server is stopped, never another test's.
printf '#!/bin/sh\necho $$ >%s\nexec %s\n' "$work/sftp.pid" "$sftp_server" >"$work/ssh-stand-in"
chmod 755 "$work/ssh-stand-in"
sshfs -o ssh_command="$work/ssh-stand-in" -o dir_cache=no -o attr_timeout=0,entry_timeout=0 \
  localhost:"$work/srv" "$work/share" || e2e_skip "sshfs cannot mount here"
mounts+=("$work/share")
# held_run.py: the run held on a full pipe in the walk of C:, the server
# stopped (and, for the second case, SIGINT during the share's check).
# held_case INTERRUPT (0 or 1): prints the status; the run's standard
# error is the caller's.
held_case() {
  NAMESEEK_DRIVES="C=$work/many;N:local=$work/share" python3 - "$bin" "$work" "$1" "$(cat "$work/sftp.pid")" <<'PYTHON'
import os, signal, subprocess, sys, threading, time
sys.path.insert(0, sys.argv[2])
import held_run
binary, interrupt, server = sys.argv[1], sys.argv[3] == "1", int(sys.argv[4])
def children(pid):
    found = subprocess.run(["pgrep", "-P", str(pid)], capture_output=True, text=True)
    return set(found.stdout.split())
def interrupt_once_asked(run, before):
    # The run's first new process after the stop is the one that asks the
    # share about its root (the check, up to 2 seconds): once C: is done.
    deadline = time.monotonic() + 30
    while not children(run) - before and time.monotonic() < deadline:
        time.sleep(0.01)
    os.kill(run, signal.SIGINT)
def change():
    os.kill(server, signal.SIGSTOP)
    if interrupt:
        pid = subprocess.run(["pgrep", "-P", str(os.getpid()), "-x", "nameseek"],
                             capture_output=True, text=True)
        run = int(pid.stdout.split()[0])
        threading.Thread(target=interrupt_once_asked, args=(run, children(run))).start()
status, data = held_run.run_held(binary, ["zq"], dict(os.environ), change, timeout=40)
print(status)
PYTHON
}
# held_run.py sends standard error nowhere: the run's notes are caught by
# giving the run a standard error of its own.
sed 's/stderr=subprocess.DEVNULL/stderr=2/' "$here/held_run.py" >"$work/held_run.py"
status=$(held_case 0 2>"$work/err")
if [ "$status" = 1 ] && grep -aqx "nameseek: drive N: ($work/share) stopped answering: its list is short" "$work/err" &&
  ! false_causes "$work/err" >/dev/null; then
  pass "a share stopped before its walk: said to have stopped answering, status 1"
else
  fail "a share stopped before its walk: status $status, $(grep -a nameseek: "$work/err")"
fi
kill -CONT "$(cat "$work/sftp.pid")"
sleep 1
status=$(held_case 1 2>"$work/err")
if [ "$status" = 0 ] && ! false_causes "$work/err" >/dev/null; then
  pass "SIGINT during a stopped share's check: an interrupt, status 0, no changed root"
else
  fail "SIGINT during a stopped share's check: status $status, $(grep -a nameseek: "$work/err")"
fi
kill -CONT "$(cat "$work/sftp.pid")"

e2e_finish "shortages"
