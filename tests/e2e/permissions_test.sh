#!/bin/bash
# Directories and files the user may not read, searched by the installed
# binary as an ordinary user (as root it runs as nobody): a directory with
# no permission at all, one that may be searched but not read, one that
# may be read but not searched, and a file that may not be read. No crash,
# no question; what can be seen is listed once, what cannot is left out,
# and the run says so (one note for the drive, the directories it could
# not read counted) and ends with status 1: with threads reading ahead and
# with the walk's thread alone.
#
#   permissions_test.sh /path/to/installed/nameseek
set -u

here=$(dirname "$(realpath "$0")")
. "$here/e2e_common.sh"
e2e_start permissions "$@"
chmod 755 "$work"
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT

as_user=()
if [ "$(id -u)" = 0 ]; then
  if ! command -v setpriv >/dev/null; then
    e2e_skip "root without setpriv reads every directory"
  fi
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi

stamp=@1710407550  # 03/14/2024 09:12
c="$(realpath "$work")/c"
for d in open none search-only read-only; do
  mkdir -p "$c/$d/sub"
  printf 'abc' >"$c/$d/zq-$d.txt"
  printf 'abcd' >"$c/$d/sub/zq-$d-sub.txt"
done
printf 'abcde' >"$c/open/zq-unreadable.txt"
touch -d "$stamp" "$c"/*/zq-* "$c"/*/sub/zq-*
chmod -R a+rX "$c"
chmod 000 "$c/open/zq-unreadable.txt"
chmod 000 "$c/none"
chmod 111 "$c/search-only"
chmod 444 "$c/read-only"

expect_line() {  # what line
  if [ "$(grep -cxF -- "$2" "$work/lines")" = 1 ]; then pass "$1"; else
    fail "$1: no single line '$2'"; cat "$work/lines" >&2; fi
}
expect_no() {  # what text
  if grep -qF -- "$2" "$work/lines"; then fail "$1"; grep -F -- "$2" "$work/lines" >&2; else pass "$1"; fi
}
# expect_note WHAT: standard error holds nothing but the run's own lines
# and one note: NONE, SEARCH-ONLY and READ-ONLY\SUB could not be read, the
# first (in the order the directory gives) named.
expect_note() {
  local note="nameseek: drive C: \\($c\\): 3 directories could not be read \\(Permission denied\\), the first $c/(none|search-only|read-only/sub): their files are not listed"
  if [ "$(grep -cxE -- "$note" "$work/err")" = 1 ] &&
    ! grep -v -e '^nameseek ' -e 'see man' -e 'total bytes' -e '^Searching' -e '^$' \
      -e 'could not be read (Permission denied)' "$work/err" | grep -q .; then
    pass "$1: one note counts the directories not read, and nothing else is said"
  else
    fail "$1: not the note alone"; cat "$work/err" >&2
  fi
}

for threads in "" 1; do
  t="${threads:-default} threads"
  threads_set=()
  [ -n "$threads" ] && threads_set=("NAMESEEK_THREADS=$threads")
  env NAMESEEK_DRIVES="C=$c" "${threads_set[@]}" timeout 60 setsid -w "${as_user[@]}" "$bin" \
    zq c: </dev/null >"$work/out" 2>"$work/err"
  status=$?
  tr -d '\r' <"$work/out" >"$work/lines"
  [ "$status" = 1 ] && pass "$t: exit status 1" || fail "$t: exit status $status"

  expect_line "$t: a readable directory is listed" 'C:\OPEN\ZQ-OPEN.TXT  a 03/14/2024 09:12          3'
  expect_line "$t: and so is its subdirectory" 'C:\OPEN\SUB\ZQ-OPEN-SUB.TXT  a 03/14/2024 09:12          4'
  # The program never opens a file: one it may not read is listed in full.
  expect_line "$t: a file that may not be read is listed, with its details" \
    'C:\OPEN\ZQ-UNREADABLE.TXT  ra 03/14/2024 09:12          5'
  expect_no "$t: nothing in a directory without permissions is listed" 'C:\NONE\'
  expect_no "$t: nothing in a directory that may be searched but not read is listed" 'C:\SEARCH-ONLY\'
  # Its names can be read, but nothing about them: each is listed once as a
  # file whose re-find failed, and its subdirectory cannot be entered.
  expect_line "$t: a directory that may be read but not searched lists its names" \
    'C:\READ-ONLY\ZQ-READ-ONLY.TXT   ''         0'
  expect_no "$t: but its subdirectories are not entered" 'C:\READ-ONLY\SUB\'
  if [ "$(grep -c . "$work/lines")" = 5 ]; then pass "$t: nothing else is listed"; else
    fail "$t: unexpected lines"; cat "$work/lines" >&2; fi
  expect_note "$t"
done

e2e_finish "permissions"
