#!/bin/bash
# Network and FUSE drives whose server stops answering, for the installed
# binary: an sshfs share (through a stand-in for ssh that runs sftp-server
# itself, so that no ssh server or key is needed) whose sftp-server is
# stopped (SIGSTOP), and a disc image on fuseiso whose server is stopped
# while its walk is under way. Unlike a FUSE server that is itself
# stopped, sshfs has taken the kernel's request: a process that asks the
# share anything waits in the kernel where not even SIGKILL reaches. No
# such wait may keep the run from ending:
#   (a) the share in the drive map as a network drive: skipped, the run
#       completes and the process ends;
#   (h) the share in the map as a local drive: passed over in the survey,
#       the run completes, and standard error says at the end that the
#       drive did not answer and was not searched, status 1 (its files are
#       missing from the run);
#   (b) the share named, as a network or a local drive: "Error accessing
#       drive N:" after the deadline, the process ends, standard error says
#       that the drive did not answer, status 1; a letter of no drive named
#       beside it stays a typo, status 0;
#   (c) the share anywhere, with the machine's own drive map (over a
#       covered root, see covered_root.sh): the run completes;
#   (d) links inside a drive to a directory and a file on the share: passed
#       over, the run completes;
#   (e) a named disc whose server stops while its walk is under way: Ctrl+C
#       on a terminal ends the run within a second, status 0, the terminal
#       given back;
#   (f) the share named, its walk held by a full pipe, its server stopped:
#       Ctrl+C on a terminal ends the run within a second, status 0;
#   (g) the share named, its reader process killed during the walk: the
#       run completes, says that the drive's list is short, and fails
#       (status 1);
#   (i) the share named, with no terminal and nobody to type: its server
#       stops during the walk; once the reader has been silent for 10 s
#       the run completes without the rest of the drive and says that its
#       list is short, status 1.
# Each run has a bounded wait; once the servers are resumed, no process of
# nameseek is left.
#
# Everything happens in a private mount and PID namespace (whose first
# process reaps what is left to it), on a memory file system at /mnt; the
# servers are resumed and ended, and the mounts go, on every way out.
# Needs root, unshare, /dev/fuse, sshfs, sftp-server, fuseiso and
# genisoimage or xorriso; skipped without them.
#
#   stalled_share_test.sh /path/to/installed/nameseek
set -u

here=$(dirname "$(realpath "$0")")
. "$here/e2e_common.sh"
. "$here/covered_root.sh"
export TERM=xterm
limit=15 # seconds for each run
sftp_server=/usr/lib/openssh/sftp-server

# Stream lines with the completion line's time left out.
stream() { sed 's/^Complete in .*\r$/Complete in\r/' "$1"; }

# none_left WHAT: once the servers answer again, every process of nameseek
# ends (within 10 s), and none is left as a zombie.
none_left() {
  for _ in $(seq 1 100); do
    pgrep -x nameseek >/dev/null || break
    sleep 0.1
  done
  if pgrep -x nameseek >/dev/null; then
    fail "$1: processes of nameseek are left: $(ps -o pid,stat,args -p "$(pgrep -d, -x nameseek)" | tail -n +2 | tr '\n' ' ')"
  else
    pass "$1: no process of nameseek is left once the server answers again"
  fi
}

# pty_case WHAT REPORT: the run on a terminal ended through its normal end
# within a second of Ctrl+C, status 0, the terminal given back.
pty_case() {
  local report=$2 after
  after=$(sed -n 's/^after_steps //p' "$report")
  if grep -qx 'status timeout' "$report"; then
    fail "$1: Ctrl+C did not end the run within $limit s"
  elif ! grep -qx 'status 0' "$report" || ! grep -qx 'modes restored' "$report" ||
    ! grep -qx 'cursor visible' "$report" || ! grep -qx 'unmet -' "$report"; then
    fail "$1: $(tr '\n' ' ' <"$report")"
  elif ! awk -v a="$after" 'BEGIN { exit !(a != "-" && a < 1.0) }'; then
    fail "$1: the run ended $after s after Ctrl+C"
  else
    pass "$1: Ctrl+C ends the run within a second ($after s), status 0, the terminal given back"
  fi
}

# --- Inside the namespaces: "--inside BINARY WORK" ---------------------------
inside() {
  local share=/mnt/share disc=/mnt/disc sshfs_pid sftp fuseiso_pid status
  mount -t tmpfs -o size=256m tmpfs /mnt
  cp -a "$work/t" /mnt/t
  cp -a "$work/srv" /mnt/srv
  cp -a "$work/rt" /mnt/rt
  mkdir $share $disc
  printf '#!/bin/sh\nexec %s\n' "$sftp_server" >/mnt/ssh-stand-in
  chmod 755 /mnt/ssh-stand-in
  sshfs -f -o ssh_command=/mnt/ssh-stand-in -o dir_cache=no localhost:/mnt/srv $share \
    >/dev/null 2>&1 &
  sshfs_pid=$!
  # One request at a time (-s): fuseiso is not safe for the many at once
  # that a walk's read-ahead asks of a disc of thousands of directories.
  fuseiso -n "$work/disc.iso" $disc -f -s >/dev/null 2>&1 &
  fuseiso_pid=$!
  # shellcheck disable=SC2064 # the pids are known now
  trap "pkill -CONT -x sftp-server; kill -CONT $fuseiso_pid; umount -l $share; umount -l $disc; kill $sshfs_pid $fuseiso_pid 2>/dev/null; wait" EXIT
  for _ in $(seq 1 100); do
    [ -f $share/zq-s1.txt ] && [ -f $disc/zq-d0001.txt ] && break
    sleep 0.1
  done
  sftp=$(pgrep -x sftp-server)
  if ! [ -f $share/zq-s1.txt ] || [ -z "$sftp" ]; then
    e2e_skip "sshfs cannot mount the share here"
  fi
  if ! [ -f $disc/zq-d0001.txt ]; then
    e2e_skip "fuseiso cannot mount the disc image here"
  fi
  # The links of (d), made now that the share answers.
  ln -s $share/sdir /mnt/t/c/cloud
  ln -s $share/zq-s1.txt /mnt/t/c/zq-cloud.txt
  ln -s ../../share/sdir/zq-s2.txt /mnt/t/c/sub/zq-relative.txt

  kill -STOP "$sftp"
  # What the kernel keeps of the share's answers goes stale after a second.
  sleep 1.5

  # (a) The share in the map as a network drive.
  NAMESEEK_DRIVES="C=/mnt/t/other;N:remote=$share" timeout -s KILL $limit "$bin" zq \
    </dev/null >"$work/a.out" 2>"$work/a.err"
  status=$?
  if ended_in_time "a stalled share in the map" $status; then
    printf '%s\r\n' "" "Checking local drive C:" "C:\\ZQ-OTHER.TXT a 03/14/2024 09:12          3" \
      "" "" "Skipping network drive N:" "Complete in" >"$work/a.expected"
    if [ $status = 0 ] && cmp -s "$work/a.expected" <(stream "$work/a.out"); then
      pass "a stalled share in the map is skipped with its line, the process ends, status 0"
    else
      fail "a stalled share in the map: status $status, output: $(tr '\r\n' ' |' <"$work/a.out")"
    fi
  fi

  # (h) The share in the map as a local drive.
  NAMESEEK_DRIVES="C=/mnt/t/other;N:local=$share" timeout -s KILL $limit "$bin" zq \
    </dev/null >"$work/h.out" 2>"$work/h.err"
  status=$?
  if ended_in_time "a stalled share in the map as a local drive" $status; then
    printf '%s\r\n' "" "Checking local drive C:" "C:\\ZQ-OTHER.TXT a 03/14/2024 09:12          3" \
      "" "Complete in" >"$work/h.expected"
    if [ $status = 1 ] && cmp -s "$work/h.expected" <(stream "$work/h.out") &&
      grep -aqx "nameseek: drive N: ($share) did not answer within 2 seconds: not searched" \
        "$work/h.err"; then
      pass "a stalled share as a local drive: passed over, said on standard error, status 1"
    else
      fail "a stalled share as a local drive: status $status, output: $(tr '\r\n' ' |' <"$work/h.out")," \
        "errors: $(grep -a 'nameseek: ' "$work/h.err")"
    fi
  fi

  # (b) The share named: kind in the map, letter named, status, note.
  local kind letter want note
  while read -r kind letter want note; do
    NAMESEEK_DRIVES="C=/mnt/t/other;N:$kind=$share" timeout -s KILL $limit "$bin" zq "$letter:" \
      </dev/null >"$work/b.out" 2>"$work/b.err"
    status=$?
    ended_in_time "a stalled $kind share, $letter: named" $status || continue
    local said=no upper=${letter^^}
    grep -aqx "nameseek: drive N: ($share) did not answer within 2 seconds: not searched" \
      "$work/b.err" && said=yes
    if [ $status = "$want" ] && [ ! -s "$work/b.out" ] && [ $said = "$note" ] &&
      grep -aq "Error accessing drive $upper:" "$work/b.err"; then
      pass "a stalled $kind share, $letter: named: its error, the note said: $note, status $want"
    else
      fail "a stalled $kind share, $letter: named: status $status, note said: $said," \
        "output: $(tr '\r\n' ' |' <"$work/b.out"), screen: $(tr '\r\n' ' |' <"$work/b.err")"
    fi
  done <<'CASES'
remote n 1 yes
local n 1 yes
remote q 0 no
CASES

  # (c) The share anywhere, the machine's own drive map.
  timeout -s KILL $limit unshare -m --propagation private \
    python3 "$covered_run" /mnt/rt zq </dev/null >"$work/c.out" 2>"$work/c.err"
  status=$?
  if ended_in_time "a stalled share with the machine's drive map" $status; then
    if [ $status = 0 ] && grep -aq '^Complete in' "$work/c.out" &&
      grep -aq '^Skipping network drive [D-Z]:' "$work/c.out"; then
      pass "a stalled share with the machine's drive map: skipped, the run completes, status 0"
    else
      fail "a stalled share with the machine's drive map: status $status, output: $(tr '\r\n' ' |' <"$work/c.out")"
    fi
  fi

  # (d) Links into the share inside a drive.
  NAMESEEK_DRIVES="C=/mnt/t/c" timeout -s KILL $limit "$bin" zq \
    </dev/null >"$work/d.out" 2>"$work/d.err"
  status=$?
  if ended_in_time "links into a stalled share" $status; then
    printf '%s\r\n' "" "Checking local drive C:" "C:\\ZQ-C.TXT a 03/14/2024 09:12          1" \
      "C:\\SUB\\ZQ-SUB.TXT  a 03/14/2024 09:12          2" "" "Complete in" >"$work/d.expected"
    if [ $status = 0 ] && cmp -s "$work/d.expected" <(stream "$work/d.out"); then
      pass "links into a stalled share are passed over, the run completes, status 0"
    else
      fail "links into a stalled share: status $status, output: $(tr '\r\n' ' |' <"$work/d.out")"
    fi
  fi

  kill -CONT "$sftp"
  none_left "the stalled share"

  # (e) A named disc whose server stops once its walk is held by a full
  # pipe; the pipe is then emptied, so that the walk goes on into the disc
  # that no longer answers, and Ctrl+C comes.
  mkfifo "$work/pipe"
  exec 3<>"$work/pipe"
  NAMESEEK_DRIVES="C=/mnt/t/other;D:local=$disc" python3 "$here/pty_session.py" \
    --timeout $limit --stdout "$work/pipe" --screen "$work/e.screen" --report "$work/e.report" \
    'waitwchan:pipe_write' "shell:kill -STOP $fuseiso_pid; sleep 1.5" \
    "shell:timeout 2 cat '$work/pipe' >'$work/e.out'" 'type:\x03' -- "$bin" zq d:
  pty_case "a named disc whose server stops during the walk" "$work/e.report"
  if grep -aq 'Complete in' "$work/e.out"; then
    fail "a named disc whose server stops during the walk: the walk was not held by the disc"
  fi
  exec 3<&-
  kill -CONT $fuseiso_pid
  none_left "the disc whose server stopped"

  # (f) The share named, its walk held by a full pipe, its server stopped.
  exec 3<>"$work/pipe"
  NAMESEEK_DRIVES="C=/mnt/t/other;N:remote=$share" python3 "$here/pty_session.py" \
    --timeout $limit --stdout "$work/pipe" --screen "$work/f.screen" --report "$work/f.report" \
    'waitwchan:pipe_write' "shell:kill -STOP $sftp; sleep 1.5" 'type:\x03' -- "$bin" zq n:
  pty_case "a named share held by a full pipe, its server stopped" "$work/f.report"
  exec 3<&-
  kill -CONT "$sftp"
  none_left "the share held by a full pipe"

  # (g) The share named, its walk held by a full pipe, its reader killed:
  # the run completes and says that the drive's list is short.
  exec 3<>"$work/pipe"
  NAMESEEK_DRIVES="C=/mnt/t/other;N:remote=$share" python3 "$here/pty_session.py" \
    --timeout $limit --stdout "$work/pipe" --text "$work/g.text" --report "$work/g.report" \
    'waitwchan:pipe_write' \
    'shell:for p in $(pgrep -x nameseek); do [ "$p" = "$SESSION_PID" ] || kill -KILL "$p"; done' \
    "shell:timeout 3 cat '$work/pipe' >'$work/g.out'" -- "$bin" zq n:
  exec 3<&-
  if grep -qx 'status 1' "$work/g.report" && grep -aq '^Complete in' "$work/g.out" &&
    grep -aq "nameseek: drive N: ($share) could not be read to its end: its list is short" "$work/g.text"; then
    pass "a share whose reader is killed: the run completes, says its list is short, status 1"
  else
    fail "a share whose reader is killed: $(tr '\n' ' ' <"$work/g.report") $(tail -c 200 "$work/g.text")"
  fi
  none_left "the share whose reader was killed"

  # (i) The share named, as from cron: no terminal, nobody types. The walk
  # is held by a full pipe, the server stopped, then the pipe is drained
  # so that the walk goes on into the share that no longer answers.
  local runner drain waited start elapsed
  exec 3<>"$work/pipe"
  NAMESEEK_DRIVES="C=/mnt/t/other;N:remote=$share" timeout -s KILL 40 "$bin" zq n: \
    </dev/null >"$work/pipe" 2>"$work/i.err" &
  runner=$!
  for _ in $(seq 1 100); do
    waited=$(for p in $(pgrep -x nameseek); do cat /proc/"$p"/wchan 2>/dev/null; echo; done)
    grep -qx pipe_write <<<"$waited" && break
    sleep 0.1
  done
  kill -STOP "$sftp"
  sleep 1.5
  start=$(date +%s%N)
  cat "$work/pipe" 3<&- >"$work/i.out" &
  drain=$!
  exec 3<&-
  wait $runner
  status=$?
  elapsed=$((($(date +%s%N) - start) / 1000000))
  wait $drain
  if [ $status = 137 ]; then
    fail "a share that stops with nobody at the terminal: the run did not end within 40 s"
  elif [ $status = 1 ] && [ "$elapsed" -lt 15000 ] &&
    [ "$(grep -ac '^N:\\ZQ-M' "$work/i.out")" = 3000 ] && grep -aq '^Complete in' "$work/i.out" &&
    grep -aq "nameseek: drive N: ($share) stopped answering: its list is short" "$work/i.err"; then
    pass "a share that stops with nobody at the terminal: the run ends ${elapsed} ms later, completes, says its list is short, status 1"
  else
    fail "a share that stops with nobody at the terminal: status $status after $elapsed ms," \
      "$(grep -ac '^N:\\ZQ-M' "$work/i.out") of 3000 lines before the stall," \
      "$(grep -a 'nameseek: \|^Complete' "$work/i.err" "$work/i.out" | tr '\n' ' ')"
  fi
  kill -CONT "$sftp"
  none_left "the share that stopped with nobody at the terminal"
  e2e_finish "stalled share"
}

if [ "${1:-}" = --inside ]; then
  bin=$2 work=$3 failures=0
  inside
  exit
fi

e2e_start stalled-share "$@"
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT

missing=""
[ "$(id -u)" = 0 ] || missing="root"
[ -z "$missing" ] && ! unshare -m -p -f --mount-proc --propagation private true 2>/dev/null &&
  missing="unshare -m -p"
[ -z "$missing" ] && [ ! -c /dev/fuse ] && missing="/dev/fuse"
[ -z "$missing" ] && ! command -v sshfs >/dev/null && missing="sshfs"
[ -z "$missing" ] && [ ! -x $sftp_server ] && missing="$sftp_server"
[ -z "$missing" ] && ! command -v fuseiso >/dev/null && missing="fuseiso"
if [ -z "$missing" ]; then
  if command -v genisoimage >/dev/null; then make_iso=(genisoimage)
  elif command -v xorriso >/dev/null; then make_iso=(xorriso -as mkisofs)
  else missing="genisoimage or xorriso"; fi
fi
[ -z "$missing" ] && [ ! -d /mnt ] && missing="a directory /mnt"
if [ -n "$missing" ]; then
  e2e_skip "a stalled share needs $missing"
fi

dated_file "$work/t/c/zq-c.txt" 1
dated_file "$work/t/c/sub/zq-sub.txt" 2
dated_file "$work/t/other/zq-other.txt" 3
dated_file "$work/srv/zq-s1.txt" 4
dated_file "$work/srv/sdir/zq-s2.txt" 5
# Enough hits in the roots of the share and the disc to fill a pipe, and
# directories for the walk to go on into after them: more than the reader
# reads ahead of a walk held by a full pipe. Its stream holds a window of
# listings (on the share, a chain of directories, which the read-ahead's
# threads leave to the stream), its read-ahead some thousands (on the disc,
# whose image has no such depth, directories side by side).
python3 - "$work" <<'PYTHON'
import os, sys
work = sys.argv[1]
for tree, prefix in (("srv", "zq-m"), ("disc", "zq-d")):
    os.makedirs(os.path.join(work, tree), exist_ok=True)
    for i in range(1, 3001):
        open(os.path.join(work, tree, "%s%04d.txt" % (prefix, i)), "w").close()
chain = os.path.join(work, "srv")
for i in range(200):
    chain = os.path.join(chain, "dir%03d" % i)
    os.makedirs(chain)
    open(os.path.join(chain, "zq-deep.txt"), "w").close()
for i in range(9000):
    os.makedirs(os.path.join(work, "disc", "dir%04d" % i))
    open(os.path.join(work, "disc", "dir%04d" % i, "zq-deep.txt"), "w").close()
PYTHON
"${make_iso[@]}" -quiet -R -J -o "$work/disc.iso" "$work/disc" || { fail "no disc image"; exit 1; }
covered_runtime "$work/rt" "$bin"

unshare -m -p -f --mount-proc --propagation private bash "$0" --inside "$bin" "$work"
