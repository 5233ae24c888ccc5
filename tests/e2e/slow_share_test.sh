#!/bin/bash
# A share that is slow but answers, for the installed binary: a small FUSE
# server of the test's own (slow_share_fs.c) whose every listing takes 3 s,
# a drive of the map, so read by a reader process. No such share is taken
# for one whose server stopped, and its whole list comes, status 0:
#   (a) each look at an entry takes 0.5 s, and the two directories of 25
#       hits each take 15 s in all, longer than the 10 s a silent reader
#       is given (one directory's entries listed with their types, the
#       other's without);
#   (b) the run is stopped (SIGSTOP, as a job control stop from outside,
#       and SIGTSTP, as Ctrl+Z) for 12 s while a listing is under way, and
#       then continued: the time stopped is no silence of the server's,
#       and the answer that came meanwhile is taken;
#   (c) the run is ended by SIGTERM while its reader is in the lookups of
#       a directory: the reader ends at its next answered lookup, not
#       once the directory's are all done (some 10 s on).
# Nothing of nameseek is left afterwards.
#
# Needs /dev/fuse (root), a C compiler and libfuse3-dev; skipped without
# them.
#
#   slow_share_test.sh /path/to/installed/nameseek
set -u

here=$(dirname "$(realpath "$0")")
. "$here/e2e_common.sh"
e2e_start slow-share "$@"
trap 'fuse_unmount_all; rm -rf "$work"' EXIT
limit=120 # seconds for each run
fuse_build slow_share_fs
fuse_mount slow_share_fs "$work/looks" 3000 500
fuse_mount slow_share_fs "$work/lists" 3000 0
fuse_mount slow_share_fs "$work/ended" 3000 500

# The stream the whole drive gives: 51 hits in the order listed (their
# paths), an empty line and the completion line.
expected() {
  local d i
  echo 'C:\ZQ-TOP.TXT'
  for d in TYPED:T UNTYPED:U; do
    for i in $(seq -w 1 25); do
      printf '%s\n' "C:\\${d%:*}\\ZQ-${d#*:}$i.TXT"
    done
  done
  echo
  echo 'Complete in'
}
expected >"$work/expected"
stream() { tr -d '\r' <"$1" | sed 's/^\(C:[^ ]*\) .*/\1/; s/^Complete in .*/Complete in/'; }

# verdict WHAT STATUS OUT ERR: the whole list, no note, status 0.
verdict() {
  if [ "$2" = 137 ]; then
    fail "$1: the run did not end within $limit s"
  elif [ "$2" = 0 ] && cmp -s "$work/expected" <(stream "$3") && ! grep -aq 'nameseek: ' "$4"; then
    pass "$1: the whole list, no note, status 0"
  else
    fail "$1: status $2, $(grep -ac '^C:' "$3") of 51 hit lines," \
      "$(grep -a 'nameseek: ' "$4" | tr '\n' ' ')"
  fi
}

# ours: the processes of nameseek of this test's runs (their drive map
# names the work directory), readers as well.
ours() {
  local p
  for p in $(pgrep -x nameseek); do
    { tr '\0' '\n' <"/proc/$p/environ"; } 2>/dev/null | grep -q "^NAMESEEK_DRIVES=.*$work" && echo "$p"
  done
}
# none_left WHAT: no process of nameseek of the test's is left (within 10 s).
none_left() {
  for _ in $(seq 1 100); do
    [ -z "$(ours)" ] && break
    sleep 0.1
  done
  if [ -n "$(ours)" ]; then
    fail "$1: processes of nameseek are left: $(ours | tr '\n' ' ')"
  else
    pass "$1: no process of nameseek is left"
  fi
}

# (a) Lookups slow, each within the limit, longer in all.
NAMESEEK_DRIVES="C=$work/looks" timeout -s KILL $limit "$bin" zq c: \
  </dev/null >"$work/a.out" 2>"$work/a.err"
verdict "lookups of 0.5 s, 15 s a directory" $? "$work/a.out" "$work/a.err"
none_left "lookups of 0.5 s"

# (b) The run stopped for longer than the limit during a listing.
for signal in STOP TSTP; do
  : >"$work/lists.err"
  NAMESEEK_DRIVES="C=$work/lists" timeout -s KILL $limit "$bin" zq c: \
    </dev/null >"$work/b.out" 2>"$work/b.err" &
  runner=$!
  for _ in $(seq 1 200); do
    grep -q '^listing /typed' "$work/lists.err" && break
    sleep 0.05
  done
  run=$(pgrep -x -P "$runner" nameseek)
  if [ -z "$run" ] || ! grep -q '^listing /typed' "$work/lists.err"; then
    fail "SIG$signal: the walk did not reach /typed"
    wait $runner
    continue
  fi
  sleep 0.5
  kill -"$signal" "$run"
  sleep 12
  state=$(ps -o stat= -p "$run")
  kill -CONT "$run"
  wait $runner
  status=$?
  case $state in
    T*) verdict "a stop by SIG$signal of 12 s during a listing" $status "$work/b.out" "$work/b.err" ;;
    *) fail "SIG$signal did not stop the run (its state: $state)" ;;
  esac
done
none_left "the stopped runs"

# (c) The run ended during a directory's lookups.
NAMESEEK_DRIVES="C=$work/ended" timeout -s KILL $limit "$bin" zq c: \
  </dev/null >"$work/c.out" 2>"$work/c.err" &
runner=$!
for _ in $(seq 1 200); do
  grep -q '^listing /typed' "$work/ended.err" && break
  sleep 0.05
done
run=$(pgrep -x -P "$runner" nameseek)
if [ -z "$run" ] || ! grep -q '^listing /typed' "$work/ended.err"; then
  fail "SIGTERM during lookups: the walk did not reach /typed"
else
  sleep 4.5 # the listing's 3 s, then into the lookups of its hits
  kill -TERM "$run"
  wait $runner
  # Within three of its lookups of 0.5 s, not the rest of the directory.
  for _ in $(seq 1 30); do
    [ -z "$(ours)" ] && break
    sleep 0.1
  done
  if [ -n "$(ours)" ]; then
    fail "SIGTERM during lookups: the reader went on with its request: $(ours | tr '\n' ' ')"
  else
    pass "SIGTERM during lookups: the reader ended at its next answered lookup"
  fi
fi
wait $runner 2>/dev/null

e2e_finish "slow share"
