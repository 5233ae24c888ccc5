# shellcheck shell=bash
# Sourced by tests/windows/run: nameseek.exe end to end under Wine, in the
# prefix of wine_prefix.sh (D: CD-ROM, E: local, N: network), without a
# console (standard error gets the screen's lines) and in a console drawn
# in tmux (the CD-ROM question, Ctrl+C, the usage screen, standard output
# on the console). Standard output is compared byte for byte.
#
#   run_nameseek_e2e /path/to/nameseek.exe
# Needs pass, fail, $work and the helpers of wine_prefix.sh and
# wine_console.sh.

# A fixed modification time for the files that are found: 03/14/2024 09:12
# (UTC, the zone of the run).
e2e_stamp=@1710407550

e2e_make_file() {  # path content
  mkdir -p "$(dirname "$1")"
  printf '%s' "$2" >"$1"
  touch -h -d "$e2e_stamp" "$1"
}

# Wine keeps the DOS attributes that Unix has no bit for in an extended
# attribute.
e2e_set_dos_attributes() {  # path hex
  python3 -c 'import os, sys; os.setxattr(sys.argv[1], "user.DOSATTRIB", sys.argv[2].encode())' "$1" "$2"
}

e2e_make_fixtures() {
  e2e_long="zq-$(printf 'long%.0s' $(seq 1 60)).txt"  # 247 bytes
  e2e_deep="$local_tree/$(printf 'directory-%.0s' $(seq 1 8))"  # the path passes 260 characters
  e2e_make_file "$local_tree/zq-lower.txt" abcde
  e2e_make_file "$local_tree/other.txt" other
  e2e_make_file "$local_tree/.zq-dot.txt" abcde
  e2e_make_file "$local_tree/zq-hidden.txt" abcde
  e2e_set_dos_attributes "$local_tree/zq-hidden.txt" 0x2
  e2e_make_file "$local_tree/zq-system.txt" abcde
  e2e_set_dos_attributes "$local_tree/zq-system.txt" 0x4
  e2e_make_file "$local_tree/zq-readonly.txt" abcde
  chmod 444 "$local_tree/zq-readonly.txt"
  e2e_make_file "$local_tree/l1/zq-äöüéåçñ.txt" abcde
  e2e_make_file "$local_tree/l1/l2/zq-日本語-Ελληνικά.txt" abcde
  e2e_make_file "$local_tree/l1/l2/zq-1975.txt" abcde
  touch -d "1975-06-15 12:00" "$local_tree/l1/l2/zq-1975.txt"
  mkdir -p "$local_tree/l1/l2/l3"
  truncate -s 3G "$local_tree/l1/l2/l3/zq-big.bin"
  touch -d "$e2e_stamp" "$local_tree/l1/l2/l3/zq-big.bin"
  e2e_make_file "$e2e_deep/$e2e_long" abcde
  e2e_make_file "$local_tree/the-zq-dir/plain.txt" abcdef
  # A directory link: Wine shows it as a reparse point, never entered.
  ln -s l1 "$local_tree/zq-link-to-l1"
  control_names_make "$local_tree" windows
  # Dates of a year whose daylight saving rule is not today's: in 2006 New
  # York kept standard time until April 2, today's rule from the second
  # Sunday of March.
  e2e_make_file "$local_tree/zone-2006/zone-april.txt" a
  touch -d "2006-04-01 19:00 UTC" "$local_tree/zone-2006/zone-april.txt"
  e2e_make_file "$local_tree/zone-2006/zone-july.txt" a
  touch -d "2006-07-01 19:00 UTC" "$local_tree/zone-2006/zone-july.txt"
  e2e_make_file "$local_tree/zone-2006/zone-march.txt" a
  touch -d "2024-03-14 19:00 UTC" "$local_tree/zone-2006/zone-march.txt"
  e2e_make_file "$share_tree/zq-far.txt" abcde
  e2e_make_file "$disc_tree/zq-disc.txt" abcdefg
}


# Runs nameseek.exe without a console. Sets $status.
e2e_run() {  # out err args...
  local out=$1 err=$2
  shift 2
  wine_for 120 "$e2e_exe" "$@" </dev/null >"$out" 2>"$err"
  status=$?
}

e2e_without_console() {
  local out="$work/out" err="$work/err"
  local long_upper
  long_upper=$(printf '%s' "$e2e_long" | tr a-z A-Z)

  e2e_run "$out" "$err" zq e:
  [ "$status" = 0 ] || fail "named drive: exit status $status"
  sort_hits "$out"
  expect_output "the hit lines of a tree, byte for byte" "$work/sorted" \
    'E:\DIRECTORY-DIRECTORY-DIRECTORY-DIRECTORY-DIRECTORY-DIRECTORY-DIRECTORY-DIRECTORY-\'"$long_upper"'  a 03/14/2024 09:12          5' \
    'E:\L1\L2\L3\ZQ-BIG.BIN  a 03/14/2024 09:12 %3,221,225,472' \
    'E:\L1\L2\ZQ-1975.TXT  a 01/01/1980 00:00          5' \
    'E:\L1\L2\ZQ-日本語-Ελληνικά.TXT  a 03/14/2024 09:12          5' \
    'E:\L1\ZQ-ÄÖÜÉÅÇÑ.TXT  a 03/14/2024 09:12          5' \
    'E:\THE-ZQ-DIR\PLAIN.TXT  a 03/14/2024 09:12          6' \
    'E:\ZQ-LOWER.TXT a 03/14/2024 09:12          5' \
    'E:\ZQ-READONLY.TXT ra 03/14/2024 09:12          5' \
    ""
  if grep -qaE 'HIDDEN|SYSTEM|DOT' "$out"; then fail "a hidden or system file is listed"; else pass "hidden and system files are not listed"; fi
  if [ "$(grep -ac 'L1\\L2\\ZQ-1975' "$out")" = 1 ] && ! grep -qa 'ZQ-LINK-TO-L1\\' "$out"; then
    pass "a directory link is not entered"
  else
    fail "a directory link is entered"
  fi
  if grep -qa "total bytes on drive E:" "$err" && grep -qa "Searching E: for ZQ" "$err"; then
    pass "without a console the screen's lines go to standard error"
  else
    fail "no size line or announcement on standard error"
    cat -A "$err" >&2
  fi

  e2e_run "$out" "$err" zq
  [ "$status" = 0 ] || fail "all drives: exit status $status"
  if grep -aE 'total bytes on drive [A-Z]:' "$err" | grep -oE 'drive [A-Z]:' | tr '\n' ' ' |
    grep -qx 'drive C: drive D: drive E: drive N: '; then
    pass "the survey has a size line for each drive, C: to N:"
  else
    fail "the survey's size lines"
    cat -A "$err" >&2
  fi
  if grep -qaE $'^%[0-9,]+ total bytes on drive C:    %[0-9,]+ bytes available\r$' "$err"; then
    pass "the size line of a large drive"
  else
    fail "the size line of C:"
    cat -A "$err" >&2
  fi
  if grep -qa 'Checking local drive C:' "$out" && grep -qa 'Checking local drive E:' "$out" &&
    grep -qa 'Skipping network drive N:' "$out" && ! grep -qa 'ZQ-FAR' "$out" &&
    ! grep -qa 'ZQ-DISC' "$out"; then
    pass "the network drive is skipped; without a console the CD-ROM drive is not searched"
  else
    fail "the drives' lines of a run of every drive"
    cat -A "$out" >&2
  fi

  e2e_run "$out" "$err" zq n:
  expect_output "a named network drive is searched" "$out" \
    "" \
    'N:\ZQ-FAR.TXT a 03/14/2024 09:12          5' \
    ""

  e2e_run "$out" "$err" "$control_names_text" e:
  [ "$status" = 0 ] || fail "control-character names: exit status $status"
  control_names_check "Windows" "$out" E windows

  # Each date in the daylight saving rule of its own year.
  TZ=America/New_York e2e_run "$out" "$err" zone- e:
  sort_hits "$out"
  expect_output "dates in the time zone's rule of their own year" "$work/sorted" \
    'E:\ZONE-2006\ZONE-APRIL.TXT  a 04/01/2006 14:00          1' \
    'E:\ZONE-2006\ZONE-JULY.TXT  a 07/01/2006 15:00          1' \
    'E:\ZONE-2006\ZONE-MARCH.TXT  a 03/14/2024 15:00          1' \
    ""

  e2e_run "$out" "$err" --version
  if [ "$status" = 0 ] && [ "$(od -An -c "$out" | tr -s ' ')" = " n a m e s e e k 1 . 3 d \r \n" ]; then
    pass "the version line ends with CR LF"
  else
    fail "the version line: status $status"
    od -c "$out" >&2
  fi
  e2e_run "$out" "$err" zq e:
  if sed -n 2p "$err" | grep -qxF $'                         see README.txt beside nameseek.exe\r'; then
    pass "banner row 2 points to the README beside nameseek.exe"
  else
    fail "banner row 2"
    head -n 3 "$err" | cat -A >&2
  fi

  e2e_run "$out" "$err" zq q:
  if [ "$status" = 0 ] && [ ! -s "$out" ] && grep -qa $'^Error accessing drive Q:\r$' "$err"; then
    pass "a drive that does not exist is an error on the screen"
  else
    fail "named missing drive: status $status"
    cat -A "$out" "$err" >&2
  fi

  e2e_run "$out" "$err"
  if [ "$status" = 0 ] && [ ! -s "$out" ] && grep -qa $'^usage: nameseek text x:\r$' "$err"; then
    pass "the usage screen without a console"
  else
    fail "usage screen without a console: status $status"
    cat -A "$err" >&2
  fi

  wine_for 120 "$e2e_exe" zq e: </dev/null 2>"$err" | true
  status=${PIPESTATUS[0]}
  if [ "$status" = 0 ] && ! grep -qa 'standard output' "$err"; then
    pass "a closed pipe ends the run quietly"
  else
    fail "closed pipe: status $status"
    cat -A "$err" >&2
  fi
}

# The hit lines of $1 sorted (the order of a directory's entries is the
# file system's), the completion line kept last, into $work/sorted.
sort_hits() {
  local lines
  lines=$(wc -l <"$1")
  head -n $((lines - 2)) "$1" | LC_ALL=C sort >"$work/sorted"
  tail -n 2 "$1" >>"$work/sorted"
}

e2e_in_console() {
  local out="$WINEPREFIX/drive_c/out.txt" err="$work/err"
  # For cmd, the program on C:.
  cp "$e2e_exe" "$WINEPREFIX/drive_c/nameseek.exe"
  local answer
  for answer in y n Escape; do
    rm -f "$out"
    console_start_redirected "$out" "$err" 'C:\nameseek.exe' zq
    if ! console_wait_text "Attempt search anyway? (Y/N)" 60; then
      fail "CD-ROM, answer $answer: no question"
      console_screen >&2
      console_stop
      continue
    fi
    if console_screen | grep -qF "Searching CD-ROM drive D: will take several minutes."; then
      pass "CD-ROM, answer $answer: the question is on the console"
    else
      fail "CD-ROM, answer $answer: the question's first line"
    fi
    [ "$(console_cursor_shown)" = 0 ] || fail "CD-ROM, answer $answer: the cursor shows during the run"
    console_keys "$answer"
    console_wait_end 60
    [ "$(console_cursor_shown)" = 1 ] || fail "CD-ROM, answer $answer: the cursor is not given back"
    if [ "$answer" = Escape ]; then
      # The answer is shown as the key's character: Escape's glyph.
      if console_screen | grep -qF "Attempt search anyway? (Y/N) ←"; then
        pass "CD-ROM, answer Escape: shown as the Escape character"
      else
        fail "CD-ROM, answer Escape: not shown as the Escape character"
        console_screen >&2
      fi
    fi
    console_stop
    [ "$console_status" = 0 ] || fail "CD-ROM, answer $answer: status $console_status"
    if [ $answer = y ]; then
      if grep -qaxF $'D:\\ZQ-DISC.TXT a 03/14/2024 09:12          7\r' "$out" &&
        grep -qa 'Checking CD-ROM drive D:' "$out"; then
        pass "CD-ROM drive searched after y"
      else
        fail "CD-ROM drive not searched after y"
      fi
    elif ! grep -qa 'ZQ-DISC' "$out" && grep -qa 'E:\\ZQ-LOWER.TXT' "$out"; then
      pass "CD-ROM drive skipped after n"
    else
      fail "CD-ROM drive searched after n"
    fi
  done

  # Ctrl+C sets the latch; the next key read ends the run. (Standard
  # output on the console: cmd would end at the Ctrl+C itself.)
  console_start "" "$err" "$e2e_exe" zq
  if console_wait_text "Attempt search anyway? (Y/N)" 60; then
    console_keys C-c
    sleep 0.5
    if [ -f "$console_rc" ]; then
      fail "Ctrl+C ends the run before a key is read"
    fi
    console_keys y
    console_wait_end 60
    local shown screen
    shown=$(console_cursor_shown)
    screen=$(console_screen)
    if [ "$console_status" = 0 ] && ! grep -qa 'ZQ-DISC' <<<"$screen" &&
      ! grep -qa 'Complete in' <<<"$screen" && [ "$shown" = 1 ]; then
      pass "Ctrl+C ends the run cleanly at the next key"
    else
      fail "Ctrl+C: status $console_status, cursor shown: $shown"
      printf '%s\n' "$screen" >&2
    fi
  else
    fail "Ctrl+C: no question"
  fi
  console_stop

  console_start "" "$err" "$e2e_exe"
  console_wait_end 60
  local screen
  screen=$(console_screen)
  console_stop
  if [ "$console_status" = 0 ] && [ "$(printf '%s\n' "$screen" | sed -n 2p)" = "usage: nameseek text x:" ] &&
    [ "$(printf '%s\n' "$screen" | sed -n 11p)" = \
      "       drive.  The default is all local drives starting with drive C:" ]; then
    pass "the usage screen on the console, rows 2 to 11"
  else
    fail "usage screen on the console: status $console_status"
    printf '%s\n' "$screen" >&2
  fi

  # Standard output on the console: the hit lines show there.
  console_start "" "$err" "$e2e_exe" zq e:
  console_wait_end 60
  screen=$(console_screen)
  console_stop
  if [ "$console_status" = 0 ] && printf '%s\n' "$screen" | grep -qxF 'E:\ZQ-LOWER.TXT a 03/14/2024 09:12          5' &&
    printf '%s\n' "$screen" | grep -qF 'E:\L1\ZQ-ÄÖÜÉÅÇÑ.TXT  a' &&
    printf '%s\n' "$screen" | grep -qE '^Complete in [ 0-9]{2}:[0-9]{2}$'; then
    pass "standard output on the console"
  else
    fail "standard output on the console: status $console_status"
    printf '%s\n' "$screen" >&2
  fi
}

# The walk with its read-ahead on 2, 8 and the default threads gives the
# lines of the walk's thread alone, in the same order, byte for byte; the
# completion line (the run's time) is left out.
e2e_read_ahead() {
  local out="$work/out" err="$work/err" text threads
  for dir in $(seq 1 40); do
    for sub in a b c; do e2e_make_file "$local_tree/many/d$dir/$sub/zq-$dir-$sub.txt" "$dir$sub"; done
  done
  for text in zq '\'; do
    NAMESEEK_THREADS=1 e2e_run "$work/alone" "$err" "$text" e:
    grep -av '^Complete in' "$work/alone" >"$work/alone.lines"
    for threads in 2 8 ""; do
      NAMESEEK_THREADS=$threads e2e_run "$out" "$err" "$text" e:
      if [ "$status" = 0 ] && grep -av '^Complete in' "$out" | cmp -s - "$work/alone.lines"; then
        pass "read ahead on ${threads:-the default} threads, \"$text\": the lines of one thread"
      else
        fail "read ahead on ${threads:-the default} threads, \"$text\": status $status, other lines"
        diff <(grep -av '^Complete in' "$out") "$work/alone.lines" | head -20 >&2
      fi
    done
  done
  rm -rf "$local_tree/many"
}

# A closed pipe while the read-ahead's threads read: the run ends at once,
# at every thread count and many times over, with status 0 and no fault
# (a fault shows on standard error, Wine's words or the program's own).
# Per-thread state that outlived its thread faulted about one run in six.
e2e_closed_pipe() {
  local err="$work/err" threads run faulty=""
  python3 - "$local_tree/pipe" <<'PYTHON'
import os, sys
for d in range(300):
    folder = os.path.join(sys.argv[1], "d%03d" % d, "sub")
    os.makedirs(folder)
    for i in range(100):
        open(os.path.join(folder, "file-%03d.txt" % i), "w").close()
PYTHON
  for threads in 1 2 4 8 16 32 64 ""; do
    for run in 1 2 3 4 5; do
      NAMESEEK_THREADS=$threads wine_for 120 "$e2e_exe" '\' e: </dev/null 2>"$err" | head -1 >/dev/null
      status=${PIPESTATUS[0]}
      if [ "$status" != 0 ] || grep -qaE 'Unhandled|nameseek: fault' "$err"; then
        faulty="$faulty ${threads:-default}/$run:$status"
        grep -aE 'Unhandled|nameseek: fault' "$err" | head -2 >&2
      fi
    done
  done
  if [ -z "$faulty" ]; then
    pass "a closed pipe at 1 to 64 threads, 40 runs: status 0, no fault"
  else
    fail "a closed pipe: runs (threads/run:status) with a fault or a status:$faulty"
  fi
  rm -rf "$local_tree/pipe"
}

# A folder swapped for a link while the walk is held inside it: the walk
# must never follow it out of the drive. Folder X, near the root and 30
# levels down (past 260 characters), holds 3000 hit files and a subfolder
# Y. Standard output is a pipe that is not read, so the walk is held while
# it lists X's files; then X is moved away (to a hidden name) and replaced
# by a link to a tree outside the drive, and the moved X's Y by a link into
# it too. Only then is the pipe read: no line from outside may appear.
e2e_folder_swapped_for_link() {
  local depth threads verdict
  for depth in 2 30; do
    for threads in 1 ""; do
      verdict=$(NAMESEEK_THREADS=$threads python3 - "$e2e_exe" "$local_tree/swap" "$work/outside" "$depth" <<'PYTHON'
import array, fcntl, os, shutil, subprocess, sys, termios, time
exe, root, outside, depth = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
shutil.rmtree(root, ignore_errors=True)
shutil.rmtree(outside, ignore_errors=True)
parent = root
for level in range(1, depth):
    parent = os.path.join(parent, "level-%02d-abc" % level)
x = os.path.join(parent, "x")
os.makedirs(os.path.join(x, "y"))
for i in range(3000):
    open(os.path.join(x, ("zq-%04d-" % i).ljust(80, "f")), "w").close()
open(os.path.join(x, "y", "zq-in-y.txt"), "w").close()
os.makedirs(os.path.join(outside, "y"))
for name in ("zq-outside-x.txt", "y/zq-outside-y.txt"):
    open(os.path.join(outside, name), "w").close()

r, w = os.pipe()
run = subprocess.Popen(["timeout", "-k", "5", "120", "wine", exe, "zq", "e:"],
                       stdin=subprocess.DEVNULL, stdout=w, stderr=subprocess.DEVNULL)
os.close(w)
# Held: the pipe holds most of what it can, and no more comes (the pipe
# takes whole pieces of up to 4096 bytes, so it may stay short of full).
held, before = array.array("i", [0]), -1
deadline = time.monotonic() + 60
while time.monotonic() < deadline:
    fcntl.ioctl(r, termios.FIONREAD, held)
    if held[0] >= 32768 and held[0] == before:
        break
    before = held[0]
    time.sleep(0.3)
moved = os.path.join(parent, ".x-moved")
os.rename(x, moved)
os.symlink(outside, x)
shutil.rmtree(os.path.join(moved, "y"))
os.symlink(os.path.join(outside, "y"), os.path.join(moved, "y"))
data = b""
while True:
    chunk = os.read(r, 1 << 16)
    if not chunk:
        break
    data += chunk
status = run.wait()
hits = data.count(b"\\X\\ZQ-")
if b"OUTSIDE" in data:
    print("entered the link: " + ", ".join(l.decode(errors="replace") for l in data.split(b"\r\n") if b"OUTSIDE" in l))
elif status != 0 or b"Complete in" not in data:
    print("status %s, %d hits, no Complete line" % (status, hits))
elif hits < 3000:
    print("only %d of X's 3000 hits" % hits)
else:
    print("ok")
PYTHON
)
      if [ "$verdict" = ok ]; then
        pass "a folder swapped for a link at depth $depth (${threads:-default} threads) is not entered"
      else
        fail "a folder swapped for a link at depth $depth (${threads:-default} threads): $verdict"
      fi
    done
  done
  rm -rf "$local_tree/swap" "$work/outside"
}

# Ctrl+C while standard output is a pipe that nobody reads: the run is
# held in its write, which no break reaches, and must end all the same,
# status 0, the cursor given back, the stream ended on a whole hit line.
e2e_break_on_held_pipe() {
  local fifo="$work/held.fifo" err="$work/err" got="$work/held.out" i
  mkdir -p "$local_tree/held"
  for i in $(seq 1 3000); do : >"$local_tree/held/zq-held-$i.txt"; done
  rm -f "$fifo"
  mkfifo "$fifo"
  exec 4<>"$fifo"
  console_start "$fifo" "$err" "$e2e_exe" '\' e:
  # Held: the pipe holds most of what it can, and no more comes.
  python3 - "$fifo" <<'PYTHON'
import array, fcntl, os, sys, termios, time
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NONBLOCK)
held, before = array.array("i", [0]), -1
for _ in range(200):
    fcntl.ioctl(fd, termios.FIONREAD, held)
    if held[0] >= 32768 and held[0] == before:
        break
    before = held[0]
    time.sleep(0.3)
PYTHON
  console_keys C-c
  console_wait_end 15
  local shown
  shown=$(console_cursor_shown)
  timeout 2 cat <&4 >"$got"
  exec 4<&-
  console_stop
  local last
  last=$(tail -n 1 "$got" | tr -d '\r')
  if [ "$console_status" = 0 ] && [ "$shown" = 1 ] && [ "$(tail -c 2 "$got" | od -An -c | tr -d ' ')" = '\r\n' ] &&
    printf '%s\n' "$last" | grep -qE '^E:\\.* [ r]a [0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2} +%?[0-9,]+$'; then
    pass "Ctrl+C while held on a full pipe ends the run, status 0, on a whole line"
  else
    fail "Ctrl+C while held on a full pipe: status $console_status, cursor shown: $shown, last line: $last"
    tail -c 200 "$got" | od -c | tail -5 >&2
  fi
  rm -rf "$local_tree/held" "$fifo"
}

# A Unix name that holds "\\", which Wine shows as it is: a file so named is
# listed once, its "\\" shown as "＼"; a folder so named is not entered
# (its path would name another folder, "ZQ\\X" for X in ZQ, whose files
# were listed twice), and the other folder's files are listed once.
e2e_backslash_names() {
  local out="$work/out" err="$work/err"
  e2e_make_file "$local_tree/bs/zq\\x/zq-inner.txt" inner
  e2e_make_file "$local_tree/bs/zq/x/zq-real.txt" real
  e2e_make_file "$local_tree/bs/zq-a\\b.txt" ab
  e2e_run "$out" "$err" 'bs\' e:
  sort_hits "$out"
  expect_output "names that hold a backslash" "$work/sorted" \
    'E:\BS\ZQ-A＼B.TXT  a 03/14/2024 09:12          2' \
    'E:\BS\ZQ\X\ZQ-REAL.TXT  a 03/14/2024 09:12          4' \
    ""
  [ "$status" = 0 ] || fail "names that hold a backslash: status $status"
  rm -rf "$local_tree/bs"
}

# The executable's header names the Windows it needs: 6.2, Windows 8.
e2e_windows_version() {
  local header
  header=$(objdump -p "$e2e_exe" 2>/dev/null | grep -E '^M(aj|in)or(Subsystem|OSystem)Version' | tr -s '\t ' ' ')
  if [ "$header" = "$(printf '%s\n' 'MajorOSystemVersion 6' 'MinorOSystemVersion 2' 'MajorSubsystemVersion 6' 'MinorSubsystemVersion 2')" ]; then
    pass "the executable's header asks for Windows 8 (6.2)"
  else
    fail "the executable's header: ${header:-no objdump output}"
  fi
}

run_nameseek_e2e() {  # exe
  e2e_exe=$1
  e2e_make_fixtures
  e2e_without_console
  e2e_read_ahead
  e2e_backslash_names
  e2e_closed_pipe
  e2e_folder_swapped_for_link
  e2e_windows_version
  e2e_in_console
  e2e_break_on_held_pipe
}
