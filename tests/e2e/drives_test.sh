#!/bin/bash
# End to end: drives made under a temporary directory with NAMESEEK_DRIVES,
# searched by the installed binary the way a user runs it; standard output
# is compared byte for byte, and the CD-ROM question is answered with keys
# typed into a pseudo-terminal.
#
#   drives_test.sh /path/to/installed/nameseek
set -u

here=$(dirname "$(realpath "$0")")
pty_session="$here/pty_session.py"
. "$here/e2e_common.sh"
. "$here/expect_output.sh"
e2e_start drives "$@"
chmod 755 "$work"
cleanup() {
  if mountpoint -q "$work/outer/mounted" 2>/dev/null; then umount "$work/outer/mounted"; fi
  chmod -R u+rwx "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT


# A fixed modification time for the files that are found: 03/14/2024 09:12.
stamp=@1710407550

make_file() {  # path content
  mkdir -p "$(dirname "$1")"
  printf '%s' "$2" >"$1"
  touch -h -d "$stamp" "$1"
}

# Runs nameseek without a terminal: the screen's lines go to standard error
# and a key wait gives no key. As root, it runs as an ordinary user so that
# permissions hold. Sets $status.
as_user=()
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
run_detached() {  # drives out err args...
  local drives=$1 out=$2 err=$3
  shift 3
  NAMESEEK_DRIVES=$drives setsid -w "${as_user[@]}" "$bin" "$@" </dev/null >"$out" 2>"$err"
  status=$?
}


# --- A tree that holds every kind of entry ----------------------------------

tree="$work/tree"
long="zq-$(printf 'long%.0s' $(seq 1 60)).txt"  # 247 bytes
long_upper=$(printf '%s' "$long" | tr a-z A-Z)
deep="$tree/l1/l2/l3/l4/l5/l6/l7"

make_file "$tree/zq-lower.txt" abcde
make_file "$tree/other.txt" other
make_file "$tree/.zq-hidden.txt" abcde
make_file "$tree/.zq-hidden-dir/zq-inside.txt" abcde
mkfifo "$tree/zq-fifo"
ln -s zq-loop-b "$tree/zq-loop-a"
ln -s zq-loop-a "$tree/zq-loop-b"
ln -s nowhere "$tree/zq-dangling"
ln -s l1 "$tree/zq-to-l1"
make_file "$tree/zq-locked/zq-secret.txt" abcde
make_file "$tree/l1/zq-äöüéåçñ-ï.txt" abcde
make_file "$tree/l1/other.txt" other
make_file "$tree/l1/l2/zq-日本語-Ελληνικά.txt" abcde
make_file "$tree/l1/l2/l3/$long" abcde
make_file "$tree/l1/l2/l3/l4/zq-readonly.txt" abcde
chmod 444 "$tree/l1/l2/l3/l4/zq-readonly.txt"
mkdir -p "$tree/l1/l2/l3/l4/l5"
truncate -s 3G "$tree/l1/l2/l3/l4/l5/zq-big.bin"
touch -d "$stamp" "$tree/l1/l2/l3/l4/l5/zq-big.bin"
make_file "$tree/l1/l2/l3/l4/l5/l6/zq-1975.txt" abcde
touch -d "1975-06-15 12:00" "$tree/l1/l2/l3/l4/l5/l6/zq-1975.txt"
make_file "$tree/l1/l2/l3/l4/l5/l6/other.txt" target
mkdir -p "$deep"
ln -s ../other.txt "$deep/zq-link.txt"
make_file "$deep/the-zq-dir/plain.txt" abcde
make_file "$deep/the-zq-dir/inner/deeper.txt" abcde
chmod -R a+rX "$tree"
chmod 444 "$tree/l1/l2/l3/l4/zq-readonly.txt"
# The locked directory's files are missing from the list: the run says so,
# and fails.
locked_status=1
if [ "$(id -u)" = 0 ] && [ ${#as_user[@]} = 0 ]; then
  echo "note: root without setpriv reads every directory: no unreadable one in the tree"
  rm -rf "$tree/zq-locked"
  locked_status=0
else
  chmod 000 "$tree/zq-locked"
fi

run_detached "D=$tree" "$work/out" "$work/err" zq
D='D:\L1\L2\L3\L4\L5\L6\L7'
if [ "$status" != "$locked_status" ]; then fail "tree: exit status $status"; cat "$work/err" >&2; fi
if [ "$locked_status" = 1 ] &&
  ! grep -qE '^nameseek: drive D: \(.*/tree\): 1 directory could not be read \(Permission denied\), .*/tree/zq-locked: its files are not listed$' "$work/err"; then
  fail "tree: no note of the locked directory"; cat "$work/err" >&2
fi
expect_output "tree: exactly the expected hit lines" "$work/out" \
    "" \
    "Checking local drive D:" \
    'D:\ZQ-LOWER.TXT a 03/14/2024 09:12          5' \
    'D:\L1\ZQ-ÄÖÜÉÅÇÑ-ï.TXT  a 03/14/2024 09:12          5' \
    'D:\L1\L2\ZQ-日本語-Ελληνικά.TXT  a 03/14/2024 09:12          5' \
    "D:\\L1\\L2\\L3\\$long_upper  a 03/14/2024 09:12          5" \
    'D:\L1\L2\L3\L4\ZQ-READONLY.TXT  ra 03/14/2024 09:12          5' \
    'D:\L1\L2\L3\L4\L5\ZQ-BIG.BIN  a 03/14/2024 09:12 %3,221,225,472' \
    'D:\L1\L2\L3\L4\L5\L6\ZQ-1975.TXT  a 01/01/1980 00:00          5' \
    "$D"'\ZQ-LINK.TXT  a 03/14/2024 09:12          6' \
    "$D"'\THE-ZQ-DIR\PLAIN.TXT  a 03/14/2024 09:12          5' \
    "$D"'\THE-ZQ-DIR\INNER\DEEPER.TXT  a 03/14/2024 09:12          5' \
    ""
grep -qa "total bytes on drive D:" "$work/err" ||
  fail "tree: no size line for D: on standard error"

# --- A network drive and a CD-ROM drive --------------------------------------

make_file "$work/local/zq-here.txt" abcde
make_file "$work/share/zq-far.txt" abcde
make_file "$work/disc/zq-disc.txt" abcdef
chmod -R a+rX "$work/local" "$work/share" "$work/disc"

run_detached "D=$work/local;N:remote=$work/share" "$work/out" "$work/err" zq
expect_output "a network drive is skipped with its line" "$work/out" \
  "" \
  "Checking local drive D:" \
  'D:\ZQ-HERE.TXT a 03/14/2024 09:12          5' \
  "" \
  "" \
  "Skipping network drive N:"

run_detached "D=$work/local;N:remote=$work/share" "$work/out" "$work/err" zq n:
expect_output "a named network drive is searched" "$work/out" \
  "" \
  'N:\ZQ-FAR.TXT a 03/14/2024 09:12          5' \
  ""

cdrom_map="D=$work/local;E:cdrom=$work/disc"
run_detached "$cdrom_map" "$work/out" "$work/err" zq
expect_output "without a terminal the CD-ROM drive is not searched" "$work/out" \
  "" \
  "Checking local drive D:" \
  'D:\ZQ-HERE.TXT a 03/14/2024 09:12          5' \
  "" \
  ""

for answer in y n; do
  NAMESEEK_DRIVES=$cdrom_map TERM=xterm python3 "$pty_session" --exit-status \
    --stdout "$work/out" --text "$work/screen" \
    "wait:Attempt search anyway" "type:$answer" -- "$bin" zq
  status=$?
  if [ "$status" != 0 ]; then
    fail "CD-ROM, answer $answer: status $status"
    continue
  fi
  if ! grep -qaF "Searching CD-ROM drive E: will take several minutes." "$work/screen"; then
    fail "CD-ROM, answer $answer: the question is not on the screen"
  fi
  if [ $answer = y ]; then
    expect_output "CD-ROM drive searched after y" "$work/out" \
      "" \
      "Checking local drive D:" \
      'D:\ZQ-HERE.TXT a 03/14/2024 09:12          5' \
      "" \
      "" \
      "" \
      "Checking CD-ROM drive E:" \
      'E:\ZQ-DISC.TXT a 03/14/2024 09:12          6' \
      ""
  else
    expect_output "CD-ROM drive skipped after n" "$work/out" \
      "" \
      "Checking local drive D:" \
      'D:\ZQ-HERE.TXT a 03/14/2024 09:12          5' \
      "" \
      ""
  fi
done

# --- Drives that cannot be read, and a mount point inside a drive -----------

if [ "$(id -u)" != 0 ] || [ ${#as_user[@]} != 0 ]; then
  make_file "$work/closed/zq-unseen.txt" abcde
  chmod 000 "$work/closed"
  run_detached "D=$work/closed" "$work/out" "$work/err" zq
  expect_output "an unreadable drive is an empty walk" "$work/out" \
    "" \
    "Checking local drive D:" \
    ""
  run_detached "D=$work/closed" "$work/out" "$work/err" zq d:
  expect_output "an unreadable named drive is an empty walk" "$work/out" \
    ""
  if [ "$status" = 1 ] &&
    grep -qE '^nameseek: drive D: \(.*/closed\): 1 directory could not be read \(Permission denied\), .*/closed: its files are not listed$' "$work/err"; then
    pass "an unreadable drive says so, and fails"
  else
    fail "an unreadable drive: status $status, no note"; cat "$work/err" >&2
  fi
  chmod 755 "$work/closed"
else
  echo "skip: unreadable drive (root reads every directory)"
fi

make_file "$work/outer/zq-outside.txt" abcde
mkdir -p "$work/outer/mounted"
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=1m tmpfs "$work/outer/mounted" 2>/dev/null; then
  make_file "$work/outer/mounted/zq-inside.txt" abcde
  chmod -R a+rX "$work/outer"
  run_detached "D=$work/outer;E=$work/outer/mounted" "$work/out" "$work/err" zq
  umount "$work/outer/mounted"
  expect_output "a mount point inside a drive is an empty directory there" "$work/out" \
    "" \
    "Checking local drive D:" \
    'D:\ZQ-OUTSIDE.TXT a 03/14/2024 09:12          5' \
    "" \
    "" \
    "Checking local drive E:" \
    'E:\ZQ-INSIDE.TXT a 03/14/2024 09:12          5' \
    ""
else
  echo "skip: a mount point inside a drive (cannot mount here)"
fi

# --- A malformed map ----------------------------------------------------------

check_refused() {  # map message
  NAMESEEK_DRIVES=$1 "$bin" zq </dev/null >"$work/out" 2>"$work/err"
  status=$?
  if [ "$status" != 2 ]; then
    fail "map '$1': exit status $status, not 2"
  elif [ -s "$work/out" ]; then
    fail "map '$1': standard output is not empty"
  elif ! grep -qF -- "$2" "$work/err"; then
    fail "map '$1': message not on standard error"
    cat "$work/err" >&2
  else
    pass "map '$1' refused"
  fi
}
check_refused "D=relative/path" \
  'NAMESEEK_DRIVES: entry "D=relative/path": the path "relative/path" is not absolute'
check_refused "D:tape=$work/local" \
  "NAMESEEK_DRIVES: entry \"D:tape=$work/local\": unknown kind \"tape\" (local, remote or cdrom)"
check_refused "D=$work/local;d=$work/share" \
  "NAMESEEK_DRIVES: entry \"d=$work/share\": drive D: is already mapped"
check_refused "D=$work/missing" \
  "NAMESEEK_DRIVES: entry \"D=$work/missing\": \"$work/missing\": No such file or directory"
check_refused "" "NAMESEEK_DRIVES is empty"

e2e_finish "drives"
