#!/bin/bash
# The console of the installed binary with no terminal: standard output
# redirected holds only the output stream's bytes, standard error the
# screen's lines; the failures of standard output end the run as a user
# expects. Usage: console_test.sh /path/to/nameseek
set -u

bin=${1:?usage: console_test.sh /path/to/nameseek}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs nameseek with no controlling terminal and no input, drive C: the
# test's directory; the status is left in $status.
run() {
  NAMESEEK_DRIVES="C=$work/c" setsid -w "$bin" "$@" </dev/null
}

expect_status() {  # expected actual what
  [ "$1" = "$2" ] || fail "$3: exit status $2, expected $1"
}

# No escape sequences and no carriage returns in the screen's lines.
expect_plain_lines() {  # file what
  if grep -q $'[\x1b\r]' "$1"; then fail "$2: control bytes in the screen's lines"; fi
}

mkdir "$work/c" "$work/c/sub"
: >"$work/c/hello.txt"
: >"$work/c/sub/other.txt"

# --- A search: the stream on standard output, the screen on standard error.
run hello >"$work/out" 2>"$work/err"
expect_status 0 $? "search"
if grep -q $'\x1b' "$work/out"; then fail "search: escape sequences on standard output"; fi
# Every line of the stream ends with CR LF.
if [ "$(tr -cd '\n' <"$work/out" | wc -c)" != "$(grep -c $'\r$' "$work/out")" ]; then
  fail "search: a stream line not ended by CR LF"
fi
tr -d '\r' <"$work/out" >"$work/out.lf"
sed -n '1p' "$work/out.lf" | grep -qx '' || fail "search: no empty line before the drive"
sed -n '2p' "$work/out.lf" | grep -qx 'Checking local drive C:' || fail "search: no Checking line"
sed -n '3p' "$work/out.lf" | grep -q '^C:\\HELLO\.TXT ' || fail "search: no hit line for HELLO.TXT"
grep -q 'OTHER' "$work/out.lf" && fail "search: a file that does not match was listed"
tail -n 1 "$work/out.lf" | grep -q '^Complete in ' || fail "search: no completion line at the end"
expect_plain_lines "$work/err" "search"
grep -q '^nameseek ' "$work/err" || fail "search: no banner on standard error"
grep -qx 'Searching for HELLO' "$work/err" || fail "search: no announcement on standard error"
grep -q 'Checking\|HELLO\.TXT\|Complete' "$work/err" && fail "search: stream lines on standard error"

# The screen's empty rows between its lines are kept.
grep -A1 ' see man nameseek$' "$work/err" | grep -q ' total bytes on drive C:' ||
  fail "search: the size line does not follow the banner"
grep -B1 -x 'Searching for HELLO' "$work/err" | head -n 1 | grep -qx '' ||
  fail "search: no empty line before the announcement"

# --- The usage screen: nothing on standard output, the usage lines on
# standard error with the empty rows between them (row 1, above them, and
# the rows below them give no line).
run >"$work/out" 2>"$work/err"
expect_status 0 $? "usage"
[ -s "$work/out" ] && fail "usage: bytes on standard output"
cat >"$work/usage" <<'USAGE'
usage: nameseek text x:

text - characters of file name to search for.  These characters
       may be anywhere in the file name or extension.  For example:
       WIN will find every file and directory with WIN in the name,
       including LOTTOWIN.XLS, WINA20.386, WINWORD, and every file
       under a matching directory name

x:   - optional drive name to limit the search to just the named
       drive.  The default is all local drives starting with drive C:
USAGE
cmp -s "$work/usage" "$work/err" || { fail "usage: standard error differs"; diff "$work/usage" "$work/err" >&2; }

# --- --help and --version, alone on the command line, touch no drive: a
# drive map that would be refused is not even read.
NAMESEEK_DRIVES="C" setsid -w "$bin" --help </dev/null >"$work/out" 2>"$work/err"
expect_status 0 $? "--help"
[ -s "$work/out" ] && fail "--help: bytes on standard output"
cmp -s "$work/usage" "$work/err" || { fail "--help: not the usage screen"; diff "$work/usage" "$work/err" >&2; }
NAMESEEK_DRIVES="C" setsid -w "$bin" --version </dev/null >"$work/out" 2>"$work/err"
expect_status 0 $? "--version"
[ "$(od -An -c "$work/out" | tr -s ' ')" = "$(printf 'nameseek 1.3d\n' | od -An -c | tr -s ' ')" ] ||
  fail "--version: standard output is not the one line 'nameseek 1.3d': $(cat -A "$work/out")"
[ -s "$work/err" ] && fail "--version: something on standard error"
# With a second word beside it, --help is a search text as any other.
: >"$work/c/--helper"
run --help c: >"$work/out" 2>"$work/err"
expect_status 0 $? "--help c:"
grep -qx 'Searching C: for --HELP' "$work/err" || fail "--help c: is not a search of C:"
grep -q '^C:\\--HELPER ' "$work/out" || fail "--help c: did not find --helper"
rm -f "$work/c/--helper"

# --- A full disk behind standard output: one message, a failed status.
if [ -w /dev/full ]; then
  run hello >/dev/full 2>"$work/err"
  expect_status 1 $? "full disk"
  [ "$(grep -c '^nameseek: standard output: No space left on device$' "$work/err")" = 1 ] ||
    fail "full disk: no single message on standard error"
fi

# --- Standard output closed: as a write error, without a crash.
run hello >&- 2>"$work/err"
expect_status 1 $? "closed standard output"
grep -q '^nameseek: standard output: Bad file descriptor$' "$work/err" ||
  fail "closed standard output: no message"

# --- A closed pipe (nameseek ... | head) ends the run quietly.
mkdir "$work/c/many"
(cd "$work/c/many" && for i in $(seq 1 3000); do : >"file_with_a_long_name_$i.txt"; done)
run file 2>"$work/err" | head -c 100 >/dev/null
expect_status 0 "${PIPESTATUS[0]}" "closed pipe"
grep -q '^nameseek:' "$work/err" && fail "closed pipe: a message on standard error"
expect_plain_lines "$work/err" "closed pipe"

# --- A malformed drive map is refused before anything else.
NAMESEEK_DRIVES="C" setsid -w "$bin" hello </dev/null >"$work/out" 2>"$work/err"
expect_status 2 $? "bad drive map"
grep -q '^nameseek: ' "$work/err" || fail "bad drive map: no message"
[ -s "$work/out" ] && fail "bad drive map: bytes on standard output"

# --- The manual is installed where man finds it from the program's place
# on the PATH, and reads without warnings.
prefix=$(dirname "$(dirname "$(realpath "$bin")")")
if command -v man >/dev/null; then
  found=$(env -u MANPATH PATH="$prefix/bin:$PATH" man -w nameseek 2>/dev/null)
  [ "$found" = "$prefix/share/man/man1/nameseek.1.gz" ] || fail "man nameseek finds '$found'"
  warnings=$(man --warnings -l "$prefix/share/man/man1/nameseek.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "the manual has warnings: $warnings"
else
  echo "skip: the manual (no man)"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "console: all checks passed"
