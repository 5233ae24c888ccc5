# shellcheck shell=bash
# Sourced by the Windows tests: Windows programs run under Wine with a
# console, in a pseudo-terminal of tmux, which Wine draws its console on;
# keys are typed into it and its screen is read back.
#
# Needs $work and $socket (the tmux server's name, one for the run).

tmux_() { tmux -L "$socket" -f /dev/null "$@"; }

console_count=0

# Starts `program args...` under Wine in a fresh 80 x 25 console, its
# standard output to $out (the console itself when $out is empty) and its
# standard error to $err. Sets $console_rc, the file its status goes to.
#
# Wine draws its console on the terminal of its standard output: a
# program whose output goes elsewhere but whose console is to be seen has
# its output redirected on the Windows side (console_start_redirected).
console_start() {  # out err program args...
  local out=$1 err=$2
  shift 2
  console_count=$((console_count + 1))
  local script="$work/console-$console_count.sh"
  console_rc="$work/console-$console_count.rc"
  console_session="c$console_count"
  rm -f "$console_rc"
  {
    echo "cd $(printf '%q' "$PWD") || exit 1"
    local name
    for name in WINEPREFIX WINEDEBUG WINEDLLOVERRIDES TZ LC_ALL; do
      [ -n "${!name+x}" ] && echo "export $name=$(printf '%q' "${!name}")"
    done
    printf 'wine'
    printf ' %q' "$@"
    [ -n "$out" ] && printf ' >%q' "$out"
    printf ' 2>%q\n' "$err"
    printf 'echo $? >%q\n' "$console_rc"
    echo "sleep 600"
  } >"$script"
  tmux_ new-session -d -s "$console_session" -x 80 -y 25 "bash $(printf '%q' "$script")"
}

# As console_start, with the Windows program `program` (a path on C:) run
# by cmd, which redirects its standard output to $out, a file in the
# prefix's C: drive.
console_start_redirected() {  # out err program args...
  local out=$1 err=$2 program=$3
  shift 3
  local relative=${out#"$WINEPREFIX/drive_c/"}
  local line="$program $* > C:\\${relative//\//\\}"
  console_start "" "$err" cmd /c "$line"
}

# The console's screen as text.
console_screen() { tmux_ capture-pane -p -t "$console_session"; }

# Waits until `text` shows on the screen; false when it did not in time.
console_wait_text() {  # text seconds
  local deadline=$(($(date +%s) + $2))
  while [ "$(date +%s)" -le "$deadline" ]; do
    console_screen | grep -qF -- "$1" && return 0
    [ -f "$console_rc" ] && break
    sleep 0.1
  done
  console_screen | grep -qF -- "$1"
}

console_keys() { tmux_ send-keys -t "$console_session" "$@"; }

# 1 when the terminal's cursor is shown, 0 when it is hidden.
console_cursor_shown() { tmux_ display -p -t "$console_session" '#{cursor_flag}'; }

# Waits for the program's end; sets $console_status (124 when it did not
# end in time).
console_wait_end() {  # seconds
  local deadline=$(($(date +%s) + $1))
  while [ ! -f "$console_rc" ] && [ "$(date +%s)" -le "$deadline" ]; do sleep 0.1; done
  if [ -f "$console_rc" ]; then
    console_status=$(cat "$console_rc")
  else
    console_status=124
  fi
}

console_stop() { tmux_ kill-session -t "$console_session" 2>/dev/null; }

# Runs `program args...` in a console to its end, its output in $log.
console_run() {  # seconds log program args...
  local seconds=$1 log=$2
  shift 2
  console_start "$log" "$log.err" "$@"
  console_wait_end "$seconds"
  console_stop
  cat "$log.err" >>"$log" 2>/dev/null
  [ "$console_status" = 0 ]
}
