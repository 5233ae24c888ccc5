#!/bin/bash
# Signals during a run of the installed binary: Ctrl+C, SIGTERM and SIGHUP
# during the walk, during a beep and during the CD-ROM question, and while
# standard output is held by a reader that does not read. Each must end
# the run through its normal end, at once, with exit status 0, and with a
# terminal given back: its modes as before and the cursor visible.
#
#   signals_test.sh /path/to/installed/nameseek
set -u

here=$(dirname "$(realpath "$0")")
. "$here/e2e_common.sh"
e2e_start signals "$@"
export TERM=xterm
pty=("python3" "$here/pty_session.py")
trap 'rm -rf "$work"' EXIT

# C: 100,000 files, all hits: a walk long enough to be broken into.
# D: names that raise an alert each, whose beeps hold a run on a terminal
# for minutes (with no terminal no tone sounds, and nothing waits).
# E: a CD-ROM drive, asked about.
python3 - "$work" <<'PYTHON'
import os, sys
work = sys.argv[1]
os.makedirs(work + "/c/flat")
for i in range(100000):
    os.close(os.open(work + "/c/flat/zq%06d.txt" % i, os.O_CREAT | os.O_WRONLY, 0o644))
os.makedirs(work + "/d")
for i in range(300):
    os.close(os.open(work + "/d/zq-alert-%03d-\x01" % i, os.O_CREAT | os.O_WRONLY, 0o644))
os.makedirs(work + "/e")
open(work + "/e/zq-disc.txt", "w").close()
PYTHON
# await_end TENTHS WHAT: waits up to TENTHS tenths of a second for the run
# $pid to end; one that does not is a failure and is killed. Its exit
# status goes to `status`.
await_end() {
  for _ in $(seq 1 "$1"); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  if kill -0 $pid 2>/dev/null; then
    fail "$2: the run does not end"
    kill -KILL $pid
  fi
  wait $pid
  status=$?
}

# The walk of C: and D: cannot end before a signal that comes during it.
walk="C=$work/c;D=$work/d"
beeps="D=$work/d"
question="C=$work/e;E:cdrom=$work/e"

# The run was broken into: it ended before its completion line.
cut_short() { ! grep -aq 'Complete in' "$1"; }

# --- No terminal ------------------------------------------------------------
# The signal comes once the first hit lines have reached standard output:
# this run's, never the last run's, lest the signal come before the run
# has begun, to the shell's child that is to become it, which then ends as
# the shell does (status 128 + the signal, the trap removing $work).
# (The script's background job would start with Ctrl+C ignored.)
for sig in TERM HUP INT; do
  rm -f "$work/out"
  NAMESEEK_DRIVES=$walk env --default-signal=INT setsid -w "$bin" zq \
    </dev/null >"$work/out" 2>"$work/err" &
  pid=$!
  for _ in $(seq 1 600); do [ -s "$work/out" ] && break; sleep 0.05; done
  kill -$sig $pid
  await_end 300 "no terminal, SIG$sig during the walk"
  if [ $status = 0 ] && cut_short "$work/out"; then
    pass "no terminal, SIG$sig during the walk ends the run, status 0"
  else
    fail "no terminal, SIG$sig during the walk: status $status$(cut_short "$work/out" || echo ', the walk was not broken into')"
  fi
done

# The alerts with no terminal: no tone can sound, so none holds the run,
# which ends with every alert's lines (with waits it would take 2 minutes).
NAMESEEK_DRIVES=$beeps timeout 60 setsid -w "$bin" zq d: </dev/null >"$work/out" 2>"$work/err"
status=$?
alerts=$(grep -ac 'ZQ-ALERT' "$work/err")
if [ $status = 0 ] && [ "$alerts" = 300 ] && grep -aq 'Complete in' "$work/out"; then
  pass "no terminal, 300 alerts: every alert shown, the run not held by their beeps"
else
  fail "no terminal, 300 alerts: status $status, $alerts of 300 alerts"
fi

# Standard output held: a pipe that is not read fills, and the program
# waits in its write; one signal must end the run all the same.
cat >"$work/held.py" <<'PYTHON'
import array, fcntl, os, signal, subprocess, sys, termios, time
binary, drives, name = sys.argv[1:4]
r, w = os.pipe()
p = subprocess.Popen(["env", "--default-signal=INT", "setsid", "-w", binary, "zq", "c:"], stdin=subprocess.DEVNULL, stdout=w,
                     stderr=subprocess.DEVNULL, env=dict(os.environ, NAMESEEK_DRIVES=drives))
os.close(w)
held = array.array("i", [0])
for _ in range(600):
    fcntl.ioctl(r, termios.FIONREAD, held)
    if held[0] >= 65536 - 512:
        break
    time.sleep(0.05)
time.sleep(0.3)
p.send_signal(getattr(signal, "SIG" + name))
try:
    status = p.wait(timeout=10)
    print("ended", status)
except subprocess.TimeoutExpired:
    # Still waiting: read what it writes, as a late reader would.
    os.set_blocking(r, False)
    for _ in range(100):
        try:
            if os.read(r, 1 << 20) == b"":
                break
        except BlockingIOError:
            pass
        if p.poll() is not None:
            break
        time.sleep(0.05)
    print("held", p.poll())
    if p.poll() is None:
        p.kill()
PYTHON
for sig in TERM HUP INT; do
  verdict=$(python3 "$work/held.py" "$bin" "$walk" $sig)
  case "$verdict" in
    "ended 0") pass "no terminal, SIG$sig while standard output is held ends the run, status 0" ;;
    *) fail "no terminal, SIG$sig while standard output is held: $verdict" ;;
  esac
done

# A signal the run is started with ignored stays ignored (nohup; a
# background job of a script, which its shell starts with Ctrl+C and
# Ctrl+\ ignored): the run goes on to its end with the whole list.
flat="C=$work/c"
whole_list() {  # what status output
  local found
  found=$(grep -ac 'FLAT\\ZQ' "$3")
  if [ "$2" = 0 ] && [ "$found" = 100000 ] && grep -aq 'Complete in' "$3"; then
    pass "$1: the run goes on to its end, status 0"
  else
    fail "$1: status $2, $found of 100000 files listed$(grep -aq 'Complete in' "$3" || echo ', no Complete line')"
  fi
}
# The signal only once this run has written, as above.
for sig in HUP INT TERM QUIT; do
  rm -f "$work/out"
  NAMESEEK_DRIVES=$flat setsid -w bash -c "trap '' $sig; exec \"\$0\" zq" "$bin" \
    </dev/null >"$work/out" 2>"$work/err" &
  pid=$!
  for _ in $(seq 1 600); do [ -s "$work/out" ] && break; sleep 0.05; done
  kill -$sig $pid
  await_end 600 "SIG$sig ignored at the start"
  whole_list "no terminal, SIG$sig ignored at the start and sent during the walk" $status "$work/out"
done

# --- On a terminal ----------------------------------------------------------

# Runs nameseek on a pseudo-terminal with the given steps; the report of
# the session is in $work/report, standard output in $work/out.
on_terminal() {  # drives timeout steps... -- args...
  local drives=$1 limit=$2
  shift 2
  NAMESEEK_DRIVES=$drives "${pty[@]}" --timeout "$limit" --stdout "$work/out" \
    --screen "$work/screen" --report "$work/report" "$@"
}
reported() { grep -qx "$1" "$work/report"; }
ended_well() {  # what [cut]: status 0, terminal given back, every step reached
  if ! reported 'status 0'; then
    fail "$1: $(tr '\n' ' ' <"$work/report")"
  elif ! reported 'modes restored' || ! reported 'cursor visible'; then
    fail "$1: the terminal is not given back: $(tr '\n' ' ' <"$work/report")"
  elif ! reported 'unmet -'; then
    fail "$1: $(grep '^unmet' "$work/report")"
  elif [ "${2:-}" = cut ] && ! cut_short "$work/out"; then
    fail "$1: the walk was not broken into"
  else
    pass "$1 ends the run, status 0, the terminal given back"
  fi
}

on_terminal "$walk" 60 "waitfile:$work/out:ZQ0" 'type:\x03' -- "$bin" zq
ended_well "Ctrl+C during the walk" cut
on_terminal "$walk" 60 "waitfile:$work/out:ZQ0" 'signal:TERM' -- "$bin" zq
ended_well "SIGTERM during the walk" cut

on_terminal "$walk" 60 "waitfile:$work/out:ZQ0" hangup -- "$bin" zq
if reported 'status 0'; then pass "the terminal gone (SIGHUP) during the walk ends the run, status 0"
else fail "the terminal gone (SIGHUP) during the walk: $(tr '\n' ' ' <"$work/report")"; fi

# The signals that end a process by default and are not the run's to end
# it its own way (Ctrl+\, a CPU time limit's SIGXCPU, a timer's or a
# user's signal that nobody catches) end it so, the terminal given back
# first.
for sig in QUIT USR1 ALRM XCPU; do
  on_terminal "$walk" 60 "waitfile:$work/out:ZQ0" "signal:$sig" -- "$bin" zq
  if reported "status signal $(kill -l $sig)" && reported 'modes restored' &&
    reported 'cursor visible'; then
    pass "SIG$sig during the walk ends the process by the signal, the terminal given back"
  else
    fail "SIG$sig during the walk: $(tr '\n' ' ' <"$work/report")"
  fi
done

# A run started in the background of a shell with job control (`nameseek
# zq > list.txt &`) leaves the terminal to the job in the foreground: it
# runs to its end instead of being stopped (SIGTTOU) as it takes the
# terminal.
NAMESEEK_DRIVES=$flat "${pty[@]}" --timeout 60 --screen "$work/screen" --report "$work/report" \
  -- bash -c 'set -m; "$0" zq >"$1" & wait $!; echo "job status $?"' "$bin" "$work/out"
job_status=$(grep -ao 'job status [0-9]*' "$work/screen" | cut -d' ' -f3)
whole_list "started in the background of a shell with job control" "${job_status:-none}" "$work/out"
reported 'modes restored' || fail "started in the background: the terminal's modes changed"

# Ctrl+Z, then `bg`: the run goes on in the background to its end, and is
# not stopped again there (SIGTTOU) as it gives the terminal back.
NAMESEEK_DRIVES=$flat "${pty[@]}" --timeout 60 --screen "$work/screen" --report "$work/report" \
  "waitfile:$work/out:ZQ0" 'type:\x1a' 'wait:job status' \
  -- bash -c 'set -m; "$0" zq >"$1"; bg; wait; echo "job status $?"; jobs' "$bin" "$work/out"
# Stopped again, the job is said to be by `wait` and by `jobs` after it.
if grep -aq -e 'warning: job' -e 'job status.*Stopped' <(tr -d '\r\n' <"$work/screen"); then
  fail "Ctrl+Z, then bg: the job was stopped again in the background"
else
  whole_list "Ctrl+Z, then bg" "$(grep -ao 'job status [0-9]*' "$work/screen" | cut -d' ' -f3)" "$work/out"
  reported 'cursor visible' || fail "Ctrl+Z, then bg: the cursor is left hidden"
fi

# Under nohup the terminal may go: the run goes on without it.
NAMESEEK_DRIVES=$flat "${pty[@]}" --timeout 60 --stdout "$work/out" --screen "$work/screen" \
  --report "$work/report" "waitfile:$work/out:ZQ0" hangup \
  -- bash -c "trap '' HUP; exec \"\$0\" zq" "$bin"
whole_list "the terminal gone (SIGHUP) during a walk that ignores it" \
  "$(sed -n 's/^status //p' "$work/report")" "$work/out"

# The same with the hit lines going to the terminal that goes away.
NAMESEEK_DRIVES=$walk "${pty[@]}" --timeout 60 --screen "$work/screen" --report "$work/report" \
  'wait:ZQ0' hangup -- "$bin" zq
if reported 'status 0'; then
  pass "the terminal that shows the hit lines gone (SIGHUP) ends the run, status 0"
else
  fail "the terminal that shows the hit lines gone (SIGHUP): $(tr '\n' ' ' <"$work/report")"
fi

on_terminal "$beeps" 60 'wait:ZQ-ALERT' 'type:\x03' -- "$bin" zq d:
alerts=$(grep -ao 'ZQ-ALERT' "$work/screen" | wc -l)
if [ "$alerts" -lt 300 ]; then ended_well "Ctrl+C during a beep"
else fail "Ctrl+C during a beep: every alert was shown"; fi
on_terminal "$beeps" 60 'wait:ZQ-ALERT' 'signal:TERM' -- "$bin" zq d:
alerts=$(grep -ao 'ZQ-ALERT' "$work/screen" | wc -l)
if [ "$alerts" -lt 300 ]; then ended_well "SIGTERM during a beep"
else fail "SIGTERM during a beep: every alert was shown"; fi

# Ctrl+C at the question does not end the wait; the next key ends the run.
on_terminal "$question" 60 'wait:Attempt search anyway' 'type:\x03' 'sleep:0.5' 'type:y' \
  -- "$bin" zq
ended_well "Ctrl+C at the CD-ROM question, then a key,"
grep -aq 'Checking CD-ROM' "$work/out" && fail "Ctrl+C at the CD-ROM question: the drive was searched"

on_terminal "$question" 60 'wait:Attempt search anyway' 'signal:TERM' -- "$bin" zq
ended_well "SIGTERM at the CD-ROM question, without a key,"
grep -aq 'Checking CD-ROM' "$work/out" && fail "SIGTERM at the CD-ROM question: the drive was searched"

on_terminal "$question" 60 'wait:Attempt search anyway' hangup -- "$bin" zq
if reported 'status 0'; then pass "the terminal gone at the CD-ROM question ends the run, status 0"
else fail "the terminal gone at the CD-ROM question: $(tr '\n' ' ' <"$work/report")"; fi

# Standard output held by a reader that does not read, Ctrl+C typed.
mkfifo "$work/fifo"
exec 3<>"$work/fifo"
NAMESEEK_DRIVES=$walk "${pty[@]}" --timeout 15 --stdout "$work/fifo" --screen "$work/screen" \
  --report "$work/report" 'waitwchan:pipe_write' 'type:\x03' -- "$bin" zq c:
exec 3<&-
ended_well "Ctrl+C while standard output is held"

e2e_finish "signals"
