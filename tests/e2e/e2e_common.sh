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
  faults=0
}

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
# A fault of the program that is known and reported: the case is shown and
# the suite stays green until it is mended.
known_fault() { echo "KNOWN FAULT: $*"; faults=$((faults + 1)); }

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

# e2e_finish NAME: the tally; the status is 0 when no check failed.
e2e_finish() {
  if [ "$faults" = 0 ]; then
    echo "$1: $failures failure(s)"
  else
    echo "$1: $failures failure(s), $faults known fault(s)"
  fi
  [ "$failures" = 0 ]
}
