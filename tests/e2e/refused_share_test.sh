#!/bin/bash
# A FUSE drive (read by a reader process) whose server refuses one
# directory (EACCES, as a server does for a directory its user may not
# read): the rest of the drive is listed whole, one note on standard error
# names the directory, and the run ends with status 1; with threads
# reading ahead and with the reader's thread alone. The server is the
# test's own (mirror_fs.c, which refuses every directory named "refused").
#
# Needs /dev/fuse (root), a C compiler and libfuse3-dev; skipped without
# them.
#
#   refused_share_test.sh /path/to/installed/nameseek
set -u
here=$(dirname "$(realpath "$0")")
. "$here/e2e_common.sh"
e2e_start refused-share "$@"
trap 'fuse_unmount_all; rm -rf "$work"' EXIT
fuse_build mirror_fs

stamp=@1710407550  # 03/14/2024 09:12
share="$work/share"
mkdir -p "$share/docs/refused/deeper" "$share/docs/kept"
printf 'ab' >"$share/docs/refused/zq-hidden-by-server.txt"
printf 'abc' >"$share/docs/kept/zq-kept.txt"
printf 'abcd' >"$share/zq-top.txt"
touch -d "$stamp" "$share"/zq-* "$share"/docs/*/zq-*
view="$(realpath "$work")/view"
fuse_mount mirror_fs "$view" "$share"

expect_line() {  # what line
  if [ "$(grep -cxF -- "$2" "$work/lines")" = 1 ]; then pass "$1"; else
    fail "$1: no single line '$2'"; cat "$work/lines" >&2; fi
}

note="nameseek: drive C: ($view): 1 directory could not be read (Permission denied), $view/docs/refused: its files are not listed"
for threads in "" 1; do
  t="${threads:-default} threads"
  threads_set=()
  [ -n "$threads" ] && threads_set=("NAMESEEK_THREADS=$threads")
  env NAMESEEK_DRIVES="C=$view" "${threads_set[@]}" timeout 60 "$bin" zq c: </dev/null \
    >"$work/out" 2>"$work/err"
  status=$?
  tr -d '\r' <"$work/out" >"$work/lines"
  [ "$status" = 1 ] && pass "$t: exit status 1" || fail "$t: exit status $status"
  expect_line "$t: the rest of the drive is listed" 'C:\DOCS\KEPT\ZQ-KEPT.TXT  a 03/14/2024 09:12          3'
  expect_line "$t: and the root's file" 'C:\ZQ-TOP.TXT a 03/14/2024 09:12          4'
  if [ "$(grep -c . "$work/lines")" = 3 ]; then pass "$t: nothing else is listed (but the closing line)"; else
    fail "$t: unexpected lines"; cat "$work/lines" >&2; fi
  if [ "$(grep -cxF -- "$note" "$work/err")" = 1 ] &&
    ! grep -v -e '^nameseek ' -e 'see man' -e 'total bytes' -e '^Searching' -e '^$' -e "^$note\$" \
      "$work/err" | grep -q .; then
    pass "$t: one note names the refused directory, and nothing else is said"
  else
    fail "$t: not the note alone"; cat "$work/err" >&2
  fi
done

e2e_finish refused_share_test
