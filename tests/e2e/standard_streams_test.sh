#!/bin/bash
# Standard output and input that are not what a program expects, for the
# installed binary: a pipe whose reader goes away (nameseek c | head -1),
# a full disk (/dev/full), standard output closed or read-only, standard
# input and standard error closed, with and without a terminal.
#
# Drive C: gives many hit lines at once; drive D: holds names that each
# raise an alert. On a terminal the alert's beep holds the run for a
# moment, so that a run which went on after its output failed would take
# minutes, and the time limit of each run would end it; with no terminal
# there is no beep to wait for, and the alerts of D: that reach standard
# error would show such a run.
#
#   standard_streams_test.sh /path/to/installed/nameseek
set -u

here=$(dirname "$(realpath "$0")")
. "$here/e2e_common.sh"
e2e_start standard-streams "$@"
export TERM=xterm
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PYTHON'
import os, sys
work = sys.argv[1]
os.makedirs(work + "/c/many")
for i in range(20000):
    os.close(os.open(work + "/c/many/c-file-%05d.txt" % i, os.O_CREAT | os.O_WRONLY, 0o644))
os.makedirs(work + "/d")
for i in range(300):
    os.close(os.open(work + "/d/c-alert-%03d-\x01" % i, os.O_CREAT | os.O_WRONLY, 0o644))
os.makedirs(work + "/e")
open(work + "/e/c-disc.txt", "w").close()
PYTHON
export NAMESEEK_DRIVES="C=$work/c;D=$work/d"
limit=60

expect() {  # what expected actual
  if [ "$2" = "$3" ]; then pass "$1"; else fail "$1: got '$3', expected '$2'"; fi
}
one_message() {  # what file message
  expect "$1: one message" 1 "$(grep -ao "nameseek: standard output: $3" "$2" | wc -l)"
}
stopped_there() {  # what err-file: no alert of drive D: on the screen's lines
  expect "$1: stopped there" 0 "$(grep -ac '^D:.C-ALERT-' "$2")"
}
pty_run() {  # name command...: runs on a pseudo-terminal, leaves the report in $work/$name.report
  local name=$1
  shift
  python3 "$here/pty_session.py" --timeout $limit --screen "$work/$name.screen" \
    --report "$work/$name.report" -- "$@"
}
terminal_given_back() {  # what name
  if grep -qx 'modes restored' "$work/$2.report" && grep -qx 'cursor visible' "$work/$2.report"; then
    pass "$1: the terminal is given back"
  else
    fail "$1: the terminal is not given back: $(tr '\n' ' ' <"$work/$2.report")"
  fi
}

# --- A reader that goes away ---------------------------------------------
timeout $limit setsid -w "$bin" c </dev/null 2>"$work/err" | head -n 1 >"$work/first"
expect "nameseek c | head -1: exit status" 0 "${PIPESTATUS[0]}"
expect "nameseek c | head -1: the first line" "$(printf '\r')" "$(cat "$work/first")"
expect "nameseek c | head -1: quietly" 0 "$(grep -c '^nameseek:' "$work/err")"
stopped_there "nameseek c | head -1" "$work/err"

pty_run head bash -c "'$bin' c | head -n 1 >'$work/first'; echo \${PIPESTATUS[*]} >'$work/statuses'"
expect "on a terminal, nameseek c | head -1: exit statuses" "0 0" "$(cat "$work/statuses" 2>/dev/null)"
terminal_given_back "on a terminal, nameseek c | head -1" head

# --- A full disk ----------------------------------------------------------
if [ -w /dev/full ]; then
  timeout $limit setsid -w "$bin" c </dev/null >/dev/full 2>"$work/err"
  expect "standard output on /dev/full: exit status" 1 $?
  one_message "standard output on /dev/full" "$work/err" "No space left on device"
  stopped_there "standard output on /dev/full" "$work/err"

  pty_run full bash -c "exec '$bin' c >/dev/full"
  expect "on a terminal, standard output on /dev/full: exit status" "status 1" \
    "$(grep '^status' "$work/full.report")"
  one_message "on a terminal, standard output on /dev/full" "$work/full.screen" "No space left on device"
  terminal_given_back "on a terminal, standard output on /dev/full" full
else
  echo "skip: /dev/full is not writable here"
fi

# --- A file-size limit ------------------------------------------------------
# Standard output to a file under `ulimit -f 1` (1 KiB), with the default
# disposition of SIGXFSZ, as a shell gives it: a write past the limit is a
# write error like a full disk, never the end of the process by the signal.
( ulimit -f 1 && exec env --default-signal=XFSZ,PIPE timeout $limit setsid -w "$bin" c ) \
  </dev/null >"$work/limited" 2>"$work/err"
expect "standard output past a file-size limit: exit status" 1 $?
one_message "standard output past a file-size limit" "$work/err" "File too large"
stopped_there "standard output past a file-size limit" "$work/err"

pty_run fsize bash -c "ulimit -f 1 && exec '$bin' c >'$work/limited'"
expect "on a terminal, standard output past a file-size limit: exit status" "status 1" \
  "$(grep '^status' "$work/fsize.report")"
one_message "on a terminal, standard output past a file-size limit" "$work/fsize.screen" "File too large"
terminal_given_back "on a terminal, standard output past a file-size limit" fsize

# --- Standard output closed or read-only ------------------------------------
timeout $limit setsid -w "$bin" c </dev/null >&- 2>"$work/err"
expect "standard output closed: exit status" 1 $?
one_message "standard output closed" "$work/err" "Bad file descriptor"

timeout $limit setsid -w "$bin" c </dev/null 1</dev/null 2>"$work/err"
expect "standard output open for reading only: exit status" 1 $?
one_message "standard output open for reading only" "$work/err" "Bad file descriptor"

pty_run closed bash -c "exec '$bin' c >&-"
expect "on a terminal, standard output closed: exit status" "status 1" \
  "$(grep '^status' "$work/closed.report")"
if grep -aq -e 'Checking local' -e 'C-FILE-' -e 'Complete in' "$work/closed.screen"; then
  fail "on a terminal, standard output closed: stream lines reach the terminal"
else
  pass "on a terminal, standard output closed: no stream line reaches the terminal"
fi
terminal_given_back "on a terminal, standard output closed" closed

# --- Standard input and standard error closed, no terminal -------------------
# With a CD-ROM drive: its question gets no key, so it is not searched.
export NAMESEEK_DRIVES="C=$work/e;E:cdrom=$work/e"
timeout $limit setsid -w "$bin" c </dev/null >"$work/reference" 2>"$work/reference.err"
expect "the reference run: exit status" 0 $?
grep -q 'Checking CD-ROM' "$work/reference" && fail "the CD-ROM drive was searched without a key"

timeout $limit setsid -w "$bin" c <&- >"$work/out" 2>"$work/err"
expect "standard input closed: exit status" 0 $?
cmp -s <(sed '$d' "$work/reference") <(sed '$d' "$work/out") &&
  pass "standard input closed: the same output" || fail "standard input closed: other output"
# (The free space may change between the runs.)
cmp -s <(grep -v 'bytes available' "$work/reference.err") <(grep -v 'bytes available' "$work/err") &&
  pass "standard input closed: the same screen lines" || fail "standard input closed: other screen lines"

timeout $limit setsid -w "$bin" c </dev/null >"$work/out" 2>&-
expect "standard error closed: exit status" 0 $?
cmp -s <(sed '$d' "$work/reference") <(sed '$d' "$work/out") &&
  pass "standard error closed: the same output" || fail "standard error closed: other output"

timeout $limit setsid -w "$bin" c <&- >&- 2>&-
expect "all three closed: exit status (standard output lost)" 1 $?

e2e_finish "outputs"
