#!/bin/bash
# A drive is the directory that was surveyed, for the installed binary: its
# root is opened when the drive map is made and walked from there. A root
# that is another directory by the time its walk begins, while the CD-ROM
# question waits, is not searched, never walked as another tree, and the
# run says so on standard error once it has ended:
#   (a) the root moved away and replaced by a link to another tree;
#   (b) the root's file system lazily unmounted (in a private mount
#       namespace; needs root and unshare, skipped without them).
# The drive before it is searched as ever, and the run completes, status 0.
#
#   surveyed_root_test.sh /path/to/installed/nameseek
set -u

here=$(dirname "$(realpath "$0")")
. "$here/e2e_common.sh"
export TERM=xterm
limit=15

# case WHAT CHANGE: the question is answered Y once CHANGE (a shell
# command) has changed D:'s root.
case_of() {
  local what=$1 change=$2
  rm -f "$work/out" "$work/err" "$work/report"
  NAMESEEK_DRIVES="C=$work/c;D:cdrom=$work/d" python3 "$here/pty_session.py" --timeout $limit \
    --stdout "$work/out" --text "$work/text" --report "$work/report" \
    'wait:Attempt search anyway' "shell:$change" 'type:y' -- "$bin" zq
  printf '%s\r\n' "" "Checking local drive C:" "C:\\ZQ-C.TXT a 03/14/2024 09:12          1" "" \
    "" "" "Checking CD-ROM drive D:" "" "Complete in" >"$work/expected"
  if grep -qx 'status timeout' "$work/report"; then
    fail "$what: the run did not end within $limit s"
  elif ! grep -qx 'status 0' "$work/report" || ! grep -qx 'unmet -' "$work/report"; then
    fail "$what: $(tr '\n' ' ' <"$work/report")"
  elif ! cmp -s "$work/expected" <(sed 's/^Complete in .*\r$/Complete in\r/' "$work/out"); then
    fail "$what: output: $(tr '\r\n' ' |' <"$work/out")"
  elif ! grep -aq "nameseek: drive D: ($work/d) is no longer the directory the drive map was made with: not searched" "$work/text"; then
    fail "$what: no word of the drive not searched: $(tail -c 300 "$work/text")"
  else
    pass "$what: the drive is not searched, with a word, and no other tree is walked, status 0"
  fi
}


if [ "${1:-}" = --inside ]; then
  bin=$2 work=$3 failures=0
  mount -t tmpfs tmpfs "$work/d"
  dated_file "$work/d/zq-on-d.txt" 2
  case_of "the root's file system unmounted while the question waits" "umount -l '$work/d'"
  e2e_finish "surveyed root (namespace)"
  exit
fi

e2e_start surveyed-root "$@"
trap 'rm -rf "$work"' EXIT
dated_file "$work/c/zq-c.txt" 1
dated_file "$work/d/zq-on-d.txt" 2
dated_file "$work/other/zq-other.txt" 3

case_of "the root swapped for a link while the question waits" \
  "mv '$work/d' '$work/moved' && ln -s '$work/other' '$work/d'"
rm -f "$work/d"
mv "$work/moved" "$work/d"

if [ "$(id -u)" = 0 ] && unshare -m --propagation private true 2>/dev/null; then
  unshare -m --propagation private bash "$0" --inside "$bin" "$work" || failures=$((failures + 1))
else
  echo "SKIP: an unmounted root needs root and unshare"
fi
e2e_finish "surveyed root"
