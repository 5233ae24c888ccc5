#!/bin/bash
# The screen of the installed binary in a terminal emulator (tmux) whose
# window is resized while the CD-ROM question waits: smaller, so that rows
# have to move up, and larger. The window is drawn again at once, what the
# run writes afterwards lands below the question, and nothing is written
# outside the window: the screen is read back row by row.
#
#   window_resize_test.sh /path/to/installed/nameseek
set -u

here=$(dirname "$(realpath "$0")")
. "$here/e2e_common.sh"
e2e_start window-resize "$@"
export TERM=xterm
# A server of its own for each run: a server still ending is not reused.
sockets=""
cleanup() {
  for s in $sockets; do tmux -L "$s" kill-server 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

if ! command -v tmux >/dev/null; then
  e2e_skip "no tmux"
fi

mkdir -p "$work/c" "$work/d"
for i in $(seq 1 12); do : >"$work/c/win$i.txt"; done
: >"$work/d/windisc.txt"
question="        Attempt search anyway? (Y/N)"

# capture: the pane's rows, numbered from 1, in $work/screen.
capture() { tmux -L "$socket" capture-pane -p -t window >"$work/screen" 2>/dev/null; }
row() { sed -n "${1}p" "$work/screen"; }
# row_of TEXT: the first row that starts with TEXT (0 when none).
row_of() {
  awk -v t="$1" 'index($0, t) == 1 { print NR; found = 1; exit } END { if (!found) print 0 }' "$work/screen"
}
# wait_for TEXT ROW: until row ROW (or any row, when ROW is 0) starts with TEXT.
wait_for() {
  for _ in $(seq 1 100); do
    capture
    if [ "$2" = 0 ]; then [ "$(row_of "$1")" != 0 ] && return 0
    else row "$2" | grep -qF -- "$1" && return 0; fi
    sleep 0.1
  done
  return 1
}

# One run per new size: the window starts at 80 by 25, with the question on
# its last row, and is resized while the question waits.
for size in 60x15 100x40; do
  cols=${size%x*} rows=${size#*x}
  socket="nameseek-window-$$-$size"
  sockets="$sockets $socket"
  tmux -L "$socket" -u -f /dev/null new-session -d -x 80 -y 25 -s window \
    "NAMESEEK_DRIVES='C=$work/c;D:cdrom=$work/d' '$bin' win; echo nameseek-ended-\$?; sleep 600"
  tmux -L "$socket" set-option -t window status off >/dev/null
  if ! wait_for "$question" 25; then
    fail "$size: the question is not on the last row before the resize"
    continue
  fi
  tmux -L "$socket" resize-window -t window -x "$cols" -y "$rows"
  # Smaller: the rows move up as far as the question's row needs; larger:
  # they stay where they were.
  at=$((rows < 25 ? rows : 25))
  if ! wait_for "$question" "$at"; then
    fail "$size: the question is not drawn again on row $at"
    cat "$work/screen" >&2
    continue
  fi
  [ "$(row $((at - 1)))" = "Searching CD-ROM drive D: will take several minutes." ] ||
    fail "$size: the question's first row is not above it: $(row $((at - 1)))"
  hits=$(grep -c '^C:\\WIN[0-9]*\.TXT a ' "$work/screen")
  [ "$hits" -ge 5 ] || fail "$size: only $hits of the hit lines above the question are drawn again"
  pass "$size: the window is drawn again with the question and the lines above it"

  tmux -L "$socket" send-keys -t window y
  if ! wait_for "nameseek-ended-" 0; then
    fail "$size: the run does not end after the answer"
    continue
  fi
  grep -qx 'nameseek-ended-0' "$work/screen" || fail "$size: the run did not end with status 0"
  answered=$(row_of "$question")
  if [ "$answered" = 0 ]; then
    fail "$size: the question is gone after the answer"
    cat "$work/screen" >&2
    continue
  fi
  [ "$(row "$answered")" = "$question Y" ] || fail "$size: the answer is not after the question: $(row "$answered")"
  [ "$(row $((answered + 2)))" = "Checking CD-ROM drive D:" ] &&
    row $((answered + 3)) | grep -q '^D:\\WINDISC\.TXT a ' ||
    { fail "$size: the CD-ROM drive's lines do not follow the answer"; cat "$work/screen" >&2; }
  [ "$(row_of "Complete in")" -gt "$answered" ] || fail "$size: no completion line below the answer"
  long=$(awk -v c="$cols" 'length($0) > c' "$work/screen" | head -n 1)
  [ -z "$long" ] || fail "$size: a row wider than the window: $long"
  pass "$size: the answer and the lines after it land below the question"
done

e2e_finish "window"
