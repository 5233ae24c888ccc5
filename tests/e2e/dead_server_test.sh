#!/bin/bash
# A FUSE drive whose server is killed during the walk: from then on every
# question to its file system fails at once ("Transport endpoint is not
# connected"), so the directories not yet read cannot be read at all. The
# run must not end as if the drive were whole: it ends with status 1 and
# standard error says that the drive's list is short. The walk is held in
# a write (its standard output a full pipe) while the server is killed,
# after the first directory's listing and before the others'.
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

# held THREADS: mounts the tree on view THREADS, runs the search held,
# kills the server, and prints the status and the number of hit lines; the
# run's standard error is in $work/err.
held() {
  fuse_mount mirror_fs "$work/view$1" "$work/tree"
  NAMESEEK_DRIVES="D=$work/view$1" NAMESEEK_THREADS=$1 python3 - "$here" "$bin" \
    "${fuse_pids[-1]}" "$work/err" <<'PY'
import os, signal, sys
sys.path.insert(0, sys.argv[1])
from held_run import run_held
binary, server, err = sys.argv[2], int(sys.argv[3]), sys.argv[4]
with open(err, "wb") as e:
    status, data = run_held(binary, ["ZQ", "d:"], dict(os.environ),
                            lambda: os.kill(server, signal.SIGKILL), stderr=e)
print(status, data.count(b"D:\\"))
PY
  fuse_unmount_all
}

for threads in 1 ""; do
  short_line="nameseek: drive D: ($work/view$threads) could not be read to its end: its list is short"
  label="threads ${threads:-default}"
  read -r status hits < <(held "$threads")
  if [ "$status" = hang ]; then
    fail "$label: the run did not end after its server was killed"
  elif [ "$status" = 0 ] && [ "$hits" = "$whole" ]; then
    # The read-ahead may have read every directory before the kill.
    pass "$label: the whole list, read before the server was killed"
  elif [ "$status" = 1 ] && grep -aqxF "$short_line" "$work/err"; then
    pass "$label: $hits of $whole hits, status 1, said to be short"
  else
    fail "$label: $hits of $whole hits, status $status, standard error: $(tail -c 300 "$work/err")"
  fi
  [ "$threads" = 1 ] && [ "$hits" = "$whole" ] &&
    fail "$label: the reader's thread alone cannot have read every directory before the kill"
done

e2e_finish dead_server_test
