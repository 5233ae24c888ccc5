# What the end-to-end tests begin and end with: the installed binary, an
# environment of its own, a work directory, and the tally of the checks.
# Sourced:  . "$here/e2e_common.sh"; e2e_start TAG "$@"; ...; e2e_finish NAME

# e2e_start TAG BINARY: `bin` the binary, `work` a new directory named after
# TAG (the caller's trap removes it), no drive map from outside.
e2e_start() {
  bin=$(realpath "${2:?usage: $(basename "$0") /path/to/nameseek}")
  export TZ=UTC0 LC_ALL=C.UTF-8
  unset NAMESEEK_DRIVES
  work=$(mktemp -d "${TMPDIR:-/tmp}/nameseek-$1.XXXXXX")
  failures=0
}

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# The exit status that tells CTest a test could not run here (the tests'
# SKIP_RETURN_CODE in CMakeLists.txt).
skip_status=77
# e2e_skip WHY: the test cannot run here; says why and ends it as skipped.
e2e_skip() {
  echo "SKIP: $*"
  exit "$skip_status"
}

# ended_in_time WHAT STATUS: a run that `timeout -s KILL "$limit"` killed
# (status 137) is a failure, the caller's limit named.
ended_in_time() {
  if [ "$2" = 137 ]; then
    fail "$1: the run did not end within $limit s"
    return 1
  fi
}

# dated_file PATH SIZE: a file of SIZE bytes, its directories made, dated
# 03/14/2024 09:12 (in UTC), the date the expected hit lines show.
dated_file() {
  mkdir -p "$(dirname "$1")"
  head -c "$2" /dev/zero >"$1"
  touch -d @1710407550 "$1"
}

# FUSE servers of the tests' own: a C file beside the scripts, built with
# libfuse3 and mounted in the work directory.
fuse_pids=()
fuse_mounts=()
# fuse_build NAME: builds $here/NAME.c into $work/NAME; ends the test as
# skipped where FUSE or the means to build it are missing, as failed where
# the build fails.
fuse_build() {
  local missing=""
  [ -c /dev/fuse ] || missing="/dev/fuse"
  [ -z "$missing" ] && ! command -v fusermount3 >/dev/null && missing="fusermount3"
  [ -z "$missing" ] && ! command -v cc >/dev/null && missing="a C compiler"
  [ -z "$missing" ] && ! pkg-config --exists fuse3 2>/dev/null && missing="libfuse3-dev"
  [ -n "$missing" ] && e2e_skip "the FUSE server $1 needs $missing"
  # shellcheck disable=SC2046 # pkg-config's words are separate arguments
  if ! cc -O1 -o "$work/$1" "$here/$1.c" $(pkg-config --cflags --libs fuse3); then
    fail "the FUSE server $1 could not be built"
    exit 1
  fi
}
# fuse_mount NAME MOUNT [ARGS...]: runs $work/NAME ARGS on directory MOUNT
# (made here), its standard error in MOUNT.err; ends the test as skipped
# when it cannot mount. fuse_unmount_all (in the caller's trap) ends them.
fuse_mount() {
  local name=$1 mount=$2
  shift 2
  mkdir -p "$mount"
  "$work/$name" "$@" -f "$mount" 2>"$mount.err" &
  fuse_pids+=($!)
  fuse_mounts+=("$mount")
  for _ in $(seq 1 100); do
    mountpoint -q "$mount" && return
    sleep 0.05
  done
  e2e_skip "the FUSE server $name could not mount: $(head -c 300 "$mount.err")"
}
fuse_unmount_all() {
  local mount pid
  for mount in "${fuse_mounts[@]}"; do
    fusermount3 -u "$mount" 2>/dev/null || umount -l "$mount" 2>/dev/null
  done
  for pid in "${fuse_pids[@]}"; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  fuse_pids=()
  fuse_mounts=()
}

# e2e_finish NAME: the tally; the status is 0 when no check failed.
e2e_finish() {
  echo "$1: $failures failure(s)"
  [ "$failures" = 0 ]
}
