#!/bin/bash
# Names holding control characters (line feed, carriage return, escape
# sequences, bell, backspace, tab, delete, C1 controls), each as a file's
# name and as a directory's, searched by the installed binary with
# standard output to a file: every hit is one line, its control characters
# written as the glyphs the screen shows for them, and the screen's alert
# for them still raised.
#
#   control_names_test.sh /path/to/installed/nameseek
set -u

here=$(dirname "$(realpath "$0")")
. "$here/e2e_common.sh"
. "$here/control_names.sh"
e2e_start control-names "$@"
trap 'rm -rf "$work"' EXIT

control_names_make "$work/c" linux
NAMESEEK_DRIVES="C=$work/c" timeout 60 setsid -w "$bin" "$control_names_text" c: \
  </dev/null >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 0 ] || fail "exit status $status"
control_names_check "Linux" "$work/out" C linux

# The alert on the screen (standard error without a terminal) names each
# path whose name holds a code from 1 to 9: the title sequence (its bell),
# the bell, backspace and tab names, each as a file and as a directory.
alerts=$(grep -ac '^C:\\CTL-' "$work/err")
if [ "$alerts" = 8 ]; then pass "the screen still alerts to the eight control-character paths"; else
  fail "alerts for control characters: $alerts, expected 8"; cat -A "$work/err" >&2; fi

e2e_finish "control names"
