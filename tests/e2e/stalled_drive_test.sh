#!/bin/bash
# A drive that does not answer, for the installed binary: a disc image on
# fuseiso whose server is stopped (SIGSTOP), as an sshfs or NFS mount is
# whose server went away. It must never stop the run:
#   (a) declared a network drive, it is skipped with its line and the run
#       completes;
#   (b) mounted inside a drive's tree, it is an empty directory there;
#   (c) mounted anywhere, a run with the machine's own drive map completes
#       (over a covered root, see covered_root.sh), without the CD-ROM
#       question for a disc that cannot be read;
#   (d) named on the command line, the run ends at Ctrl+C during its wait,
#       with the terminal given back and nothing said of the drive;
#   (e) named on the command line, or a local drive of the map, with
#       nobody to type: the run ends after the wait, says that the drive
#       did not answer and was not searched, status 1.
# Each run has a bounded wait; one that does not end in time is killed.
#
# Everything happens in a private mount namespace, on a memory file system
# at /mnt; the server is resumed and ended, and the mount goes, on every
# way out. Needs root, unshare, /dev/fuse, fuseiso and genisoimage or
# xorriso; skipped without them.
#
#   stalled_drive_test.sh /path/to/installed/nameseek
set -u

here=$(dirname "$(realpath "$0")")
. "$here/e2e_common.sh"
. "$here/covered_root.sh"
export TERM=xterm
limit=15 # seconds for each run

# --- Inside the namespace: "--inside BINARY WORK" ----------------------------
inside() {
  local mnt=/mnt/t/c/cd fuseiso_pid status
  mount -t tmpfs -o size=64m tmpfs /mnt
  cp -a "$work/t" /mnt/t
  cp -a "$work/rt" /mnt/rt
  fuseiso -n "$work/disc.iso" $mnt -f >/dev/null 2>&1 &
  fuseiso_pid=$!
  echo $fuseiso_pid >"$work/fuseiso.pid"
  # shellcheck disable=SC2064 # the pid is known now
  trap "kill -CONT $fuseiso_pid; umount -l $mnt 2>/dev/null; kill $fuseiso_pid 2>/dev/null; wait $fuseiso_pid" EXIT
  for _ in $(seq 1 100); do
    grep -q " $mnt " /proc/self/mountinfo && break
    sleep 0.1
  done
  if ! [ -f $mnt/zq-on-disc.txt ]; then
    e2e_skip "fuseiso cannot mount the disc image here"
  fi
  kill -STOP $fuseiso_pid
  # What the kernel keeps of the mount's answers goes stale after a second.
  sleep 1.5

  # (a) A stalled network drive in the map.
  NAMESEEK_DRIVES="C=/mnt/t/other;N:remote=$mnt" setsid -w timeout -s KILL $limit "$bin" zq \
    </dev/null >"$work/a.out" 2>"$work/a.err"
  status=$?
  if ended_in_time "a stalled network drive" $status; then
    printf '%s\r\n' "" "Checking local drive C:" "C:\\ZQ-OTHER.TXT a 03/14/2024 09:12          3" \
      "" "" "Skipping network drive N:" "Complete in" >"$work/a.expected"
    if [ $status = 0 ] && cmp -s "$work/a.expected" <(sed 's/^Complete in .*\r$/Complete in\r/' "$work/a.out"); then
      pass "a stalled network drive is skipped with its line, the run completes, status 0"
    else
      fail "a stalled network drive: status $status, output: $(tr '\r\n' ' |' <"$work/a.out")"
    fi
  fi

  # (b) A stalled mount inside a drive's tree.
  NAMESEEK_DRIVES="C=/mnt/t/c" setsid -w timeout -s KILL $limit "$bin" zq \
    </dev/null >"$work/b.out" 2>"$work/b.err"
  status=$?
  if ended_in_time "a stalled mount inside a drive" $status; then
    printf '%s\r\n' "" "Checking local drive C:" "C:\\ZQ-C.TXT a 03/14/2024 09:12          1" \
      "C:\\SUB\\ZQ-SUB.TXT  a 03/14/2024 09:12          2" "" "Complete in" >"$work/b.expected"
    if [ $status = 0 ] && cmp -s "$work/b.expected" <(sed 's/^Complete in .*\r$/Complete in\r/' "$work/b.out"); then
      pass "a stalled mount inside a drive is an empty directory, the run completes, status 0"
    else
      fail "a stalled mount inside a drive: status $status, output: $(tr '\r\n' ' |' <"$work/b.out")"
    fi
  fi

  # (c) A stalled mount elsewhere, the machine's own drive map.
  setsid -w timeout -s KILL $limit unshare -m --propagation private \
    python3 "$covered_run" /mnt/rt zq </dev/null >"$work/c.out" 2>"$work/c.err"
  status=$?
  if ended_in_time "a stalled mount with the machine's drive map" $status; then
    if [ $status = 0 ] && grep -aq '^Complete in' "$work/c.out"; then
      pass "a stalled mount elsewhere: a run with the machine's drive map completes, status 0"
    else
      fail "a stalled mount elsewhere, the machine's drive map: status $status, output: $(tr '\r\n' ' |' <"$work/c.out")"
    fi
    if grep -aq 'Attempt search anyway' "$work/c.err"; then
      fail "a stalled mount elsewhere: the CD-ROM question is asked for a disc that cannot be read"
    fi
  fi

  # (d) A named stalled drive, Ctrl+C on a terminal after 1 s, during the
  # 2 s wait for the drive: the run ends through its normal end (status 0,
  # not by the signal), and nothing is said of the drive.
  NAMESEEK_DRIVES="C=/mnt/t/other;N:local=$mnt" python3 "$here/pty_session.py" --timeout $limit \
    --stdout "$work/d.out" --text "$work/d.text" --report "$work/d.report" \
    'sleep:1' 'type:\x03' -- "$bin" zq n:
  if grep -qx 'status timeout' "$work/d.report"; then
    fail "a named stalled drive: Ctrl+C did not end the run within $limit s"
  elif grep -qx 'status 0' "$work/d.report" && grep -qx 'modes restored' "$work/d.report" &&
    grep -qx 'cursor visible' "$work/d.report" && grep -qx 'unmet -' "$work/d.report" &&
    ! grep -aq 'did not answer' "$work/d.text"; then
    pass "a named stalled drive: Ctrl+C ends the run, status 0, the terminal given back"
  else
    fail "a named stalled drive, Ctrl+C: $(tr '\n' ' ' <"$work/d.report") $(grep -a 'nameseek: ' "$work/d.text")"
  fi

  # (e) The stalled drive named, and unnamed as a local drive of the map.
  local args
  for args in "zq n:" "zq"; do
    # shellcheck disable=SC2086 # the words of the command line
    NAMESEEK_DRIVES="C=/mnt/t/other;N:local=$mnt" setsid -w timeout -s KILL $limit "$bin" $args \
      </dev/null >"$work/e.out" 2>"$work/e.err"
    status=$?
    ended_in_time "a stalled drive, nameseek $args" $status || continue
    if [ $status = 1 ] && grep -aqx \
      "nameseek: drive N: ($mnt) did not answer within 2 seconds: not searched" "$work/e.err"; then
      pass "a stalled drive, nameseek $args: said on standard error, status 1"
    else
      fail "a stalled drive, nameseek $args: status $status, errors: $(grep -a 'nameseek: ' "$work/e.err")"
    fi
  done
  e2e_finish "stalled drive"
}

if [ "${1:-}" = --inside ]; then
  bin=$2 work=$3 failures=0
  inside
  exit
fi

e2e_start stalled-drive "$@"
chmod 755 "$work"
# Should the namespace's shell be killed: its server is resumed and ended.
cleanup() {
  local pid
  pid=$(cat "$work/fuseiso.pid" 2>/dev/null)
  if [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = fuseiso ] &&
    grep -qF "$work/disc.iso" "/proc/$pid/cmdline" 2>/dev/null; then
    kill -CONT "$pid"
    kill "$pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

missing=""
[ "$(id -u)" = 0 ] || missing="root"
[ -z "$missing" ] && ! unshare -m --propagation private true 2>/dev/null && missing="unshare -m"
[ -z "$missing" ] && [ ! -c /dev/fuse ] && missing="/dev/fuse"
[ -z "$missing" ] && ! command -v fuseiso >/dev/null && missing="fuseiso"
if [ -z "$missing" ]; then
  if command -v genisoimage >/dev/null; then make_iso=(genisoimage)
  elif command -v xorriso >/dev/null; then make_iso=(xorriso -as mkisofs)
  else missing="genisoimage or xorriso"; fi
fi
[ -z "$missing" ] && [ ! -d /mnt ] && missing="a directory /mnt"
if [ -n "$missing" ]; then
  e2e_skip "a stalled drive needs $missing"
fi

dated_file "$work/t/c/zq-c.txt" 1
dated_file "$work/t/c/sub/zq-sub.txt" 2
mkdir "$work/t/c/cd"
dated_file "$work/t/other/zq-other.txt" 3
dated_file "$work/disc/zq-on-disc.txt" 4
"${make_iso[@]}" -quiet -R -J -o "$work/disc.iso" "$work/disc" || { fail "no disc image"; exit 1; }
covered_runtime "$work/rt" "$bin"

unshare -m --propagation private bash "$0" --inside "$bin" "$work"
