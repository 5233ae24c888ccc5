#!/bin/bash
# A FUSE drive whose server is killed during the walk: from then on every
# question to its file system fails at once ("Transport endpoint is not
# connected"), so the directories not yet read cannot be read at all; and
# one whose server lives on but fails every question from then on (EIO, as
# sshfs does once it cannot reconnect). The run must not end as if the
# drive were whole: it ends with status 1 and standard error says that the
# drive's list is short. The walk is held in a write (its standard output
# a full pipe) while the server is killed or made to fail, after the first
# directory's listing and before the others'.
#
# Needs /dev/fuse (root), a C compiler and libfuse3-dev; skipped without
# them.
#
#   dead_server_test.sh /path/to/installed/nameseek
set -u
here=$(dirname "$(realpath "$0")")
. "$here/e2e_common.sh"
e2e_start dead-server "$@"
trap 'fuse_unmount_all; rm -rf "$work"' EXIT
fuse_build mirror_fs

# The tree: its root holds enough hits to fill the pipe (a directory's
# files come before its subdirectories); B001 to B200 hold 5 each, more
# directories than the reader streams ahead of a held walk.
mkdir -p "$work/tree"
(cd "$work/tree" && seq -f 'zq%05g' 1 3000 | xargs touch)
for b in $(seq -w 1 200); do
  mkdir -p "$work/tree/b$b"
  (cd "$work/tree/b$b" && seq -f 'zq%02g' 1 5 | xargs touch)
done
whole=$((3000 + 200 * 5))

# held VIEW THREADS SIGNAL [DRIVES]: mounts the tree on VIEW, runs the
# search of drive D: (VIEW) held, sends the server SIGNAL, and prints the
# status and the number of D:'s hit lines; the run's standard error is in
# $work/err. With DRIVES, the drive map is DRIVES and every drive is
# searched.
held() {
  fuse_mount mirror_fs "$1" "$work/tree"
  NAMESEEK_DRIVES="${4:-D=$1}" NAMESEEK_THREADS=$2 python3 - "$here" "$bin" \
    "${fuse_pids[-1]}" "$3" "$work/err" "${4:+all}" <<'PY'
import os, signal, sys
sys.path.insert(0, sys.argv[1])
from held_run import run_held
binary, server, sent, err = sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
args = ["ZQ"] if sys.argv[6] else ["ZQ", "d:"]
with open(err, "wb") as e:
    status, data = run_held(binary, args, dict(os.environ),
                            lambda: os.kill(server, getattr(signal, "SIG" + sent)), stderr=e)
print(status, data.count(b"D:\\"))
PY
  # A server that fails every question fails its unmount's look too: it
  # is ended first, as a killed one is.
  kill -KILL "${fuse_pids[-1]}" 2>/dev/null
  fuse_unmount_all
}

for case in "KILL 1" "KILL" "USR1 1" "USR1"; do
  read -r sent threads <<<"$case"
  view="$work/view-$sent$threads"
  short_line="nameseek: drive D: ($view) could not be read to its end: its list is short"
  label="server sent SIG$sent, threads ${threads:-default}"
  read -r status hits <<<"$(held "$view" "$threads" "$sent")"
  if [ "$status" = hang ]; then
    fail "$label: the run did not end"
  elif [ "$status" = 0 ] && [ "$hits" = "$whole" ]; then
    # The read-ahead may have read every directory before the signal.
    pass "$label: the whole list, read before the signal"
  elif [ "$status" = 1 ] && grep -aqxF "$short_line" "$work/err"; then
    pass "$label: $hits of $whole hits, status 1, said to be short"
  else
    fail "$label: $hits of $whole hits, status $status, standard error: $(tail -c 300 "$work/err")"
  fi
  [ "$threads" = 1 ] && [ "$hits" = "$whole" ] &&
    fail "$label: the reader's thread alone cannot have read every directory before the signal"
done

# The server killed or made to fail after the survey, while drive C: (the
# same tree, on disk) is walked: D:'s root is looked at after that, and its
# file system is gone, not changed.
for sent in KILL USR1; do
  view="$work/before-$sent"
  label="server sent SIG$sent before its drive's walk"
  read -r status hits <<<"$(held "$view" "" "$sent" "C=$work/tree;D=$view")"
  if [ "$status" = 1 ] && [ "$hits" = 0 ] &&
    grep -aqxF "nameseek: drive D: ($view) stopped answering: its list is short" "$work/err"; then
    pass "$label: said to have stopped answering, status 1"
  else
    fail "$label: $hits hits of D:, status $status, standard error: $(tail -c 300 "$work/err")"
  fi
done

e2e_finish dead_server_test
