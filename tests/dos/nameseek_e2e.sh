# shellcheck shell=bash
# Sourced by tests/dos/run: NAMESEEK.EXE end to end in DOSBox, one table of
# runs. Its standard output (redirected to a file of the mounted C: drive)
# is compared byte for byte with what the Linux build writes for the same
# tree as a drive; its screen, read from display memory by SCREEN.COM after
# the run, cell by cell with what the scripted test machine shows; keys are
# put into the BIOS keyboard buffer by KEYS.COM before the run; HOLDMEM.COM
# leaves it too little memory.
#
# Where DOSBox answers otherwise than DOS, each check says so and why:
# - DOSBox returns a host directory's entries sorted, directories first, so
#   a walk of a host tree meets its files in another order than Linux does;
#   the hit lines of those runs are compared as sets (the walk's own order is
#   compared on the FAT image, which both read in its directory's order).
# - DOSBox shows no read-only bit on a host directory's files; read-only
#   is compared on the FAT image.
# - DOSBox shows a long host name as a ~1 name it makes up.
# - DOSBox takes a find pattern of up to some 75 characters (MS-DOS keeps
#   a directory's path to 64) and refuses a longer one: a directory whose
#   pattern fits is listed, but a file there whose own path is longer is
#   refused to the hit line's attribute query and re-find.
# - DOSBox's FAT driver refuses a find pattern that holds a byte above 7Fh,
#   so a name of code page letters is listed but not found again.
# - DOSBox invents the size and free space of a host directory, so the size
#   line is checked for its form alone.
# - DOSBox reports DOS 5.00; `ver set` changes what the version check sees.
# - DOSBox has no network drives; its CD-ROM drive is the one remote drive.
# - DOSBox 0.74 cannot be made to send Ctrl+Break: its keyboard controller
#   ignores the command that would put a key into its output buffer (D2h),
#   and Ctrl+Pause typed into its window under Xvfb never reaches INT 1Bh.
#   CTRLBRK.COM does what the BIOS does on the key, from the timer's tick,
#   while the program runs; DOSBox's shell has no BREAK command, so
#   CTRLBRK.COM sets DOS's BREAK for the run.
# - DOSBox 0.74 emulates no processor below the 386, so the start-up's
#   processor check is not tried, and always has a coprocessor (that the
#   program needs none is read from its code: processor_check.sh).
#
#   run_nameseek_dos_e2e EXECUTABLE
# Needs pass, fail, skip, $work, $tools, $linux_nameseek, dos_session and
# the fixtures of trees.sh.

# dos_drive_c NAME: a new directory, $c, to mount as C:, holding the
# program and the tools; the runs' output files are written there.
dos_drive_c() {  # name
  c="$work/$1"
  mkdir -p "$c"
  cp "$dos_exe" "$tools"/*.COM "$c/"
}

# dos_nameseek OUT ARGS...: the DOS command that runs the program with its
# standard output in OUT, and the one that notes a nonzero exit status in
# OUT's .ST file; for dos_session. (DOSBox's shell makes the file of an IF
# line's redirection whether or not the condition holds: the file is empty
# after an exit status of 0.)
dos_nameseek() {  # out args...
  local out=$1
  shift
  dos_commands+=("NAMESEEK $* > $out" "if errorlevel 1 echo nonzero> ${out%.*}.ST")
}

# exited_well NAME OUT: the run that wrote OUT ended with status 0.
exited_well() {  # name out
  if [ -s "${2%.*}.ST" ]; then
    fail "$1: the exit status was not 0"
    return 1
  fi
}

# linux_stream OUT DRIVES ARGS...: the Linux build's standard output for the
# same command, without a terminal.
linux_stream() {  # out drives args...
  local out=$1 drives=$2
  shift 2
  NAMESEEK_DRIVES=$drives setsid -w "$linux_nameseek" "$@" </dev/null >"$out" 2>"$out.err"
}

# screen_rows FILE: the rows of a screen that SCREEN.COM wrote.
screen_rows() { python3 "$dos_tests/screen_cells.py" rows "$1"; }
screen_attributes() { python3 "$dos_tests/screen_cells.py" attributes "$1"; }
screen_cursor() { python3 "$dos_tests/screen_cells.py" cursor "$1"; }

# expect_rows NAME SCREEN FIRST-ROW TEXT...: the screen's rows from
# FIRST-ROW on hold the texts given (trailing blanks cut).
expect_rows() {  # name screen first text...
  local name=$1 screen=$2 first=$3
  shift 3
  local got
  got=$(screen_rows "$screen" | sed -n "$first,$((first + $# - 1))p")
  if [ "$got" = "$(printf '%s\n' "$@")" ]; then
    return 0
  fi
  fail "$name: the screen's rows $first on"
  diff <(printf '%s\n' "$@") <(printf '%s\n' "$got") >&2
  return 1
}

# same_vectors NAME BEFORE AFTER: the interrupt vectors that VECTORS.COM
# wrote before the runs are those it wrote after them.
same_vectors() {  # name before after
  local changed
  changed=$(python3 - "$2" "$3" <<'PYTHON'
import struct, sys
before, after = (struct.unpack("<256I", open(p, "rb").read()) for p in sys.argv[1:])
print(" ".join(f"{n:02X}h" for n in range(256) if before[n] != after[n]))
PYTHON
  )
  if [ $? = 0 ] && [ -z "$changed" ]; then
    pass "$1: every interrupt vector is given back"
  else
    fail "$1: vectors left changed: ${changed:-the tables cannot be read}"
  fi
}

# row_attributes SCREEN ROW: that row's attributes, as screen_cells.py gives.
row_attributes() { screen_attributes "$1" | sed -n "$2p"; }

# --- a host directory as a drive, against the Linux build --------------------

# tree_state DIR: every entry's name, size, time of last change and mode.
tree_state() { (cd "$1" && find . -printf '%p %s %T@ %C@ %m\n' | sort); }

# What DOSBox makes of the host tree, for the Linux build's output: the
# read-only file without its r; the long name as DOSBox's ~1 name; in the
# chain of directories, DEEPDIR7's files listed (its pattern, 74
# characters, is taken) but their own path of 79 refused to the attribute
# query and the re-find, so that the line has no letters, no date and the
# size 0; DEEPDIR8 (its pattern 83 characters) not entered.
dosbox_view_of_host_tree() {  # in out
  sed -e 's/^\([A-Z]:\\ZQREAD\.TXT\) ra /\1 a /' \
    -e 's/^\([A-Z]:\\LONG\\\)ZQLONGNAME\.TEXT /\1ZQLONG~1.TEX /' \
    -e 's/^\(.*\\DEEPDIR7\\ZQDEEP7\.TXT  \)a .*\r$/\1          0\r/' \
    -e '/\\DEEPDIR8\\/d' "$1" >"$2"
}

# The runs on the host tree: the command tail, then what it shows.
host_tree_cases=(
  "zq d:|a named drive: hits by file name and by directory name, the root's one blank, dates 1980 to 2107, sizes to 2 GB - 1"
  "d: d:|the text in the drive part lists every ordinary file"
  'thezqdir\p d:|the text across a separator'
  'zqdeep d:|paths to the length that DOSBox takes'
  "*.* d:|* is a plain character"
  "? d:|? is a plain character"
  "emptyzq d:|a directory that holds the text but no file gives no line"
  "zq|every drive: C:, D: and DOSBox's Z:, each checked"
)

dos_e2e_host_tree() {
  local tree="$work/host-tree" zdir="$work/z-empty" i case args what
  make_host_tree "$tree"
  dated "$tree/LONG/zqlongname.text" "2024-03-14 09:12" 12
  mkdir -p "$zdir"
  dos_drive_c host-c
  dos_commands=("mount d $tree")
  for i in "${!host_tree_cases[@]}"; do
    args=${host_tree_cases[$i]%%|*}
    dos_nameseek "OUT$i.TXT" "$args"
  done
  # The version that the check sees does not change the run.
  dos_commands+=("ver set 7 10")
  dos_nameseek VER710.TXT zq d:
  dos_commands+=("SCREEN VER710.SCR" "ver set 5 0")
  dos_nameseek SCREEN.TXT zq d:
  dos_commands+=("SCREEN SEARCH.SCR")
  local before after
  before=$(tree_state "$tree")
  dos_session 120 "$c" "${dos_commands[@]}"
  after=$(tree_state "$tree")
  if [ "$dos_status" != 0 ]; then
    fail "DOSBox ran the host tree's runs (status $dos_status)"
    return
  fi
  if [ "$before" = "$after" ]; then
    pass "the host tree is unchanged by the runs"
  else
    fail "the runs changed the host tree"
    diff <(printf '%s\n' "$before") <(printf '%s\n' "$after") >&2
  fi

  for i in "${!host_tree_cases[@]}"; do
    case=${host_tree_cases[$i]}
    args=${case%%|*}
    what=${case#*|}
    local drives="D=$tree" words
    [ "$args" = zq ] && drives="C=$c;D=$tree;Z=$zdir"
    read -ra words <<<"$args"  # split, never expanded as a file pattern
    linux_stream "$work/linux$i" "$drives" "${words[@]}"
    dosbox_view_of_host_tree "$work/linux$i" "$work/linux$i.dosbox"
    exited_well "$what" "$c/OUT$i.TXT" || continue
    if python3 "$dos_tests/same_stream.py" --sorted "$c/OUT$i.TXT" "$work/linux$i.dosbox" >"$work/diff$i"; then
      pass "host tree, $what"
    else
      fail "host tree, $what: DOS and Linux differ"
      cat "$work/diff$i" >&2
    fi
  done

  # What the three differences of a host directory look like on DOS.
  if grep -qaF 'D:\ZQREAD.TXT a 04/09/1991 05:00        413' "$c/OUT0.TXT" &&
    grep -qaF 'D:\LONG\ZQLONG~1.TEX  a ' "$c/OUT0.TXT" &&
    grep -qaF 'DEEPDIR7\ZQDEEP7.TXT            0' "$c/OUT0.TXT" && ! grep -qaF 'DEEPDIR8' "$c/OUT0.TXT"; then
    pass "DOSBox's host directory: no read-only bit, a ~1 name for a long name, paths to 74 characters"
  else
    fail "DOSBox's host directory no longer differs as the tests expect"
  fi

  if exited_well "DOS 7.10" "$c/VER710.TXT" &&
    python3 "$dos_tests/same_stream.py" "$c/VER710.TXT" "$c/OUT0.TXT" >"$work/diff-ver"; then
    pass "under DOS 7.10 (ver set 7 10) the run is the same as under 5.00"
  else
    fail "under DOS 7.10 the run differs"
    cat "$work/diff-ver" >&2
  fi

  # The banner, the size line and the search line.
  local size_line='^[ 0-9,%]{13} total bytes on drive D:    [ 0-9,%]{13} bytes available$'
  # Row 2 points to the README that the zip holds beside the program.
  if expect_rows "the banner" "$c/SEARCH.SCR" 1 \
    "nameseek                        Dana R. Holcom                            1.3d" \
    "                         see README.TXT beside NAMESEEK.EXE" &&
    screen_rows "$c/SEARCH.SCR" | sed -n 3p | grep -qE "$size_line" &&
    expect_rows "the search line" "$c/SEARCH.SCR" 4 "" "Searching D: for ZQ" "" &&
    [ "$(row_attributes "$c/SEARCH.SCR" 1)" = "07*80" ] &&
    [ "$(row_attributes "$c/SEARCH.SCR" 5)" = "07*80" ] &&
    [ "$(screen_cursor "$c/SEARCH.SCR")" = "6 1 shown" ]; then
    # DOSBox invents the size of a host directory: the line's form is checked.
    pass "the screen: banner, the size line's form, the search line, the cursor shown again"
  else
    fail "the screen of a search"
    screen_rows "$c/SEARCH.SCR" | sed -n 1,8p >&2
    screen_cursor "$c/SEARCH.SCR" >&2
  fi
  # Under DOS 7.10 the size may come from the FAT32 call where DOS has it.
  if [ "$(screen_rows "$c/VER710.SCR" | sed -n 3p)" = "$(screen_rows "$c/SEARCH.SCR" | sed -n 3p)" ]; then
    pass "under DOS 7.10 the size line is the same as under 5.00"
  else
    fail "under DOS 7.10 the size line differs"
    screen_rows "$c/VER710.SCR" | sed -n 3p >&2
  fi
}

# --- a FAT image: what a host directory cannot show --------------------------

# The hit line of ZQÄÖ.TXT as DOSBox lets it be: its FAT driver lists the
# name, but refuses a find pattern that holds a byte above 7Fh (error 3),
# so the attribute query and the re-find of the hit line fail, and the
# line has no letters, no date and the size 0. (MS-DOS takes such names.)
fat_accented_hit=$'D:\\ZQ\x8e\x99.TXT           0'

# The image's hits, in its directory's order: hidden and system files are
# not listed, hidden and system directories not entered, the read-only
# file shows r, the file without its archive bit no letter at all.
fat_image_hits=(
  'D:\ZQPLAIN.TXT a 01/01/1980 00:00          1'
  'D:\ZQREAD.TXT ra 04/09/1991 05:00        413'
  "$fat_accented_hit"
  'D:\SUB\ZQLATE.TXT   12/31/2107 23:58          5'
  'D:\SUB\INNER\ZQNOTE.TXT  a 02/29/2020 23:59          7'
)

dos_e2e_fat_image() {
  local image="$work/fat.img" before after
  if ! make_fat_image "$image"; then
    fail "a FAT image made with mkfs.fat and mtools"
    return
  fi
  before=$(sha256sum <"$image")
  dos_drive_c fat-c
  dos_commands=("imgmount d $image -t floppy")
  dos_nameseek FAT.TXT zq d:
  dos_commands+=("SCREEN FAT.SCR")
  # ä and ö typed as DOS has them, the bytes 84h and 94h of code page 437.
  dos_nameseek ACCENTS.TXT $'zq\x84\x94' d:
  dos_session 60 "$c" "${dos_commands[@]}"
  after=$(sha256sum <"$image")
  if [ "$dos_status" != 0 ] || ! exited_well "the FAT image" "$c/FAT.TXT"; then
    fail "DOSBox ran the FAT image's run (status $dos_status)"
    return
  fi
  expect_output "the FAT image: attributes and dates as DOS keeps them, in directory order" \
    "$c/FAT.TXT" "${fat_image_hits[@]}" ""
  exited_well "code page letters" "$c/ACCENTS.TXT" &&
    expect_output "code page letters: the search text upper-cased as code page 437 has it, the name written as its bytes" \
      "$c/ACCENTS.TXT" "$fat_accented_hit" ""
  # A real file system's size and free space, which DOS reads from it, as
  # mtools reads them.
  local size_line
  size_line=$(fat_size_line "$image" D)
  if expect_rows "the FAT image's size line" "$c/FAT.SCR" 3 "$size_line"; then
    pass "the FAT image's size line: its clusters and free space, as mtools reads them"
  fi
  if [ "$before" = "$after" ]; then
    pass "the FAT image is unchanged by the run"
  else
    fail "the run changed the FAT image"
  fi
  dos_e2e_fat_image_on_linux "$image" "$c/FAT.TXT"
}

# The Linux build on the same image, loop-mounted: it cannot see the
# hidden, system and archive bits (Linux's vfat shows none of them), so it
# lists the hidden and system files and the files in the hidden and system
# directories, and gives every file an a. Those lines are taken out, and
# the a put back, before the streams are compared; it writes names in
# UTF-8, where DOS writes the code page's bytes; and its hit line of
# ZQÄÖ.TXT is made DOSBox's (above).
dos_e2e_fat_image_on_linux() {  # image dos-output
  local mnt="$work/fat-mount"
  mkdir -p "$mnt"
  if [ "$(id -u)" != 0 ]; then
    skip "the FAT image on Linux: loop-mounting it needs root"
    return
  fi
  if ! grep -qw vfat /proc/filesystems; then
    skip "the FAT image on Linux: this kernel has no vfat file system"
    return
  fi
  if ! mount -o ro,loop,tz=UTC,codepage=437,iocharset=utf8 "$1" "$mnt" 2>"$work/mount.err"; then
    skip "the FAT image on Linux: no loop mount here ($(head -n 1 "$work/mount.err"))"
    return
  fi
  linux_stream "$work/linux-fat" "D=$mnt" zq d:
  umount "$mnt"
  grep -avE 'ZQHIDDEN|ZQSYSTEM|ZQBOTH|HIDDIR|SYSDIR' "$work/linux-fat" |
    sed -e 's/^\(D:\\SUB\\ZQLATE\.TXT  \)a /\1 /' -e 's/^\(D:\\ZQÄÖ\.TXT \)a .*\r$/\1          0\r/' |
    iconv -f UTF-8 -t CP437 >"$work/linux-fat.dos"
  if python3 "$dos_tests/same_stream.py" "$2" "$work/linux-fat.dos" >"$work/diff-fat"; then
    pass "the FAT image: DOS and Linux (without the bits Linux cannot see) agree"
  else
    fail "the FAT image: DOS and Linux differ"
    cat "$work/diff-fat" >&2
  fi
}

# --- the CD-ROM drive and its question ---------------------------------------

dos_e2e_cdrom() {
  local iso="$work/disc.iso"
  if ! make_cdrom_image "$iso" "$work/disc"; then
    fail "an ISO image made with genisoimage"
    return
  fi
  dos_drive_c cd-c
  dos_commands=("imgmount d $iso -t iso" "VECTORS BEFORE.VEC" "KEYS 1579")
  dos_nameseek CDY.TXT zq
  dos_commands+=("SCREEN CDY.SCR" "KEYS 314E")
  dos_nameseek CDN.TXT zq
  dos_commands+=("SCREEN CDN.SCR" "KEYS 3B00")
  dos_nameseek CDF1.TXT zq
  # No key, then Ctrl+Break 30 ticks in, while the question waits, and y
  # a tick later.
  dos_commands+=("SCREEN CDF1.SCR" "CTRLBRK 30+1579 OFF $dos_name zq > CDBREAK.TXT"
    "if errorlevel 1 echo nonzero> CDBREAK.ST" "SCREEN CDBREAK.SCR" "KEYS 011B")
  dos_nameseek CDNAMED.TXT zq d:
  dos_commands+=("VECTORS AFTER.VEC")
  dos_session 60 "$c" "${dos_commands[@]}"
  if [ "$dos_status" != 0 ]; then
    fail "DOSBox ran the CD-ROM runs (status $dos_status)"
    return
  fi
  # C: and DOSBox's Z: are local; D:, the CD-ROM drive, remote, as under
  # MSCDEX: its empty line, then the question.
  exited_well "the CD-ROM question, Y" "$c/CDY.TXT" &&
    expect_output "the CD-ROM question answered with y: the drive is searched" "$c/CDY.TXT" \
      "" "Checking local drive C:" "" "" "" "Checking CD-ROM drive D:" \
      'D:\ZQDISC.TXT a 03/14/2024 09:12          7' \
      'D:\DISCDIR\ZQINNER.TXT  a 03/14/2024 09:12          8' \
      "" "" "Checking local drive Z:" ""
  exited_well "the CD-ROM question, N" "$c/CDN.TXT" &&
    expect_output "the CD-ROM question answered with N: the drive is not searched" "$c/CDN.TXT" \
      "" "Checking local drive C:" "" "" "" "Checking local drive Z:" ""
  exited_well "the CD-ROM question, F1" "$c/CDF1.TXT" &&
    expect_output "the CD-ROM question answered with F1: the drive is not searched" "$c/CDF1.TXT" \
      "" "Checking local drive C:" "" "" "" "Checking local drive Z:" ""
  exited_well "a named CD-ROM drive" "$c/CDNAMED.TXT" &&
    expect_output "a named CD-ROM drive is searched without the question" "$c/CDNAMED.TXT" \
      "" 'D:\ZQDISC.TXT a 03/14/2024 09:12          7' \
      'D:\DISCDIR\ZQINNER.TXT  a 03/14/2024 09:12          8' ""
  # Ctrl+Break does not end the wait (DOSBox's INT 16h passes over the
  # BIOS's zero word of the key); the next key does, where the question
  # reads it: the latch ends the run there, the stream as it stood, the y
  # neither taken nor echoed.
  if exited_well "Ctrl+Break at the CD-ROM question" "$c/CDBREAK.TXT" &&
    [ "$(tr -d '\r' <"$c/CDBREAK.TXT")" = "$(printf '\n%s\n\n\n' "Checking local drive C:")" ] &&
    expect_rows "Ctrl+Break at the CD-ROM question" "$c/CDBREAK.SCR" 13 \
      "Searching CD-ROM drive D: will take several minutes." "        Attempt search anyway? (Y/N)" &&
    [[ "$(screen_cursor "$c/CDBREAK.SCR")" == *" shown" ]]; then
    pass "Ctrl+Break at the CD-ROM question: the next key ends the run where it is read, unanswered"
  else
    fail "Ctrl+Break at the CD-ROM question: '$(cat -A "$c/CDBREAK.TXT")'"
  fi
  # The questions sounded the beep through the timer and read keys.
  same_vectors "after the CD-ROM runs" "$c/BEFORE.VEC" "$c/AFTER.VEC"

  # The Linux build with the disc's tree as its CD-ROM drive, the key typed
  # into a pseudo-terminal: the same streams.
  local zdir="$work/cd-z" answer key
  mkdir -p "$zdir"
  for answer in Y N; do
    key=$(printf '%s' "$answer" | tr YN yn)
    NAMESEEK_DRIVES="C=$c;D:cdrom=$work/disc;Z=$zdir" TERM=xterm python3 "$dos_tests/../e2e/pty_session.py" \
      --exit-status --stdout "$work/linux-cd$answer" --timeout 60 \
      "wait:Attempt search anyway" "type:$key" -- "$linux_nameseek" zq >/dev/null
    if python3 "$dos_tests/same_stream.py" "$c/CD$answer.TXT" "$work/linux-cd$answer" >"$work/diff-cd"; then
      pass "the CD-ROM question answered with $key: DOS and Linux agree"
    else
      fail "the CD-ROM question answered with $key: DOS and Linux differ"
      cat "$work/diff-cd" >&2
    fi
  done

  # The question stands below the stream's three counted rows of C: (the
  # cursor was on row 8, below the search line): rows 13 and 14, yellow,
  # the key echoed in upper case; F1, an extended key, as its two bytes,
  # 0 (a blank) and 3Bh (;).
  local answer screen echoed attributes
  for answer in Y N F1; do
    screen="$c/CD$answer.SCR"
    echoed=$answer attributes="0E*38 07*42"
    [ "$answer" = F1 ] && echoed=" ;" attributes="0E*39 07*41"
    if expect_rows "the CD-ROM question ($answer)" "$screen" 6 "" "Searching for ZQ" "" "" "" "" "" \
      "Searching CD-ROM drive D: will take several minutes." \
      "        Attempt search anyway? (Y/N) $echoed" &&
      [[ "$(row_attributes "$screen" 13)" == "0E*52 07*28" ]] &&
      [[ "$(row_attributes "$screen" 14)" == "$attributes" ]]; then
      pass "the CD-ROM question ($answer): its rows, yellow, the key echoed"
    else
      fail "the CD-ROM question ($answer) on the screen"
      screen_attributes "$screen" | sed -n 13,14p >&2
    fi
  done
}

# --- the usage screen, an inaccessible drive, the start-up checks ------------

usage_rows=(
  "usage: nameseek text x:"
  ""
  "text - characters of file name to search for.  These characters"
  "       may be anywhere in the file name or extension.  For example:"
  "       WIN will find every file and directory with WIN in the name,"
  "       including LOTTOWIN.XLS, WINA20.386, WINWORD, and every file"
  "       under a matching directory name"
  ""
  "x:   - optional drive name to limit the search to just the named"
  "       drive.  The default is all local drives starting with drive C:"
)

dos_e2e_screens() {
  local tree="$work/small-tree"
  dated "$tree/ZQ.TXT" "2024-03-14 09:12" 1
  dos_drive_c screens-c
  dos_commands=("mount d $tree" "VECTORS BEFORE.VEC")
  dos_nameseek USAGE.TXT
  dos_commands+=("SCREEN USAGE.SCR")
  dos_nameseek NODRIVE.TXT zq q:
  dos_commands+=("SCREEN NODRIVE.SCR")
  # Standard output not redirected: DOS writes it to the console.
  dos_commands+=("NAMESEEK zq d:" "SCREEN CONSOLE.SCR")
  # The start-up checks leave the screen as it was: PROBE.COM's, its
  # cursor hidden. HOLDMEM 6200 leaves the program some 6,190 paragraphs:
  # enough for DOS to load it, fewer than the 6,499 it asks for.
  dos_commands+=("KEYS 1E41" "PROBE > NUL" "HOLDMEM 6200 NAMESEEK.EXE zq d: > BIG.TXT"
    "if errorlevel 1 echo nonzero> BIG.ST" "SCREEN BIG.SCR"
    "HOLDMEM 6512 NAMESEEK.EXE zq d: > ENOUGH.TXT" "if errorlevel 1 echo nonzero> ENOUGH.ST"
    "ver set 1 0" "KEYS 1E41" "PROBE > NUL")
  dos_nameseek OLDDOS.TXT zq d:
  dos_commands+=("SCREEN OLDDOS.SCR" "ver set 5 0" "VECTORS AFTER.VEC")
  dos_session 60 "$c" "${dos_commands[@]//NAMESEEK.EXE/$dos_name}"
  if [ "$dos_status" != 0 ]; then
    fail "DOSBox ran the screens' runs (status $dos_status)"
    return
  fi

  if exited_well "the usage screen" "$c/USAGE.TXT" && [ ! -s "$c/USAGE.TXT" ] &&
    expect_rows "the usage screen" "$c/USAGE.SCR" 1 "" "${usage_rows[@]}" "" &&
    [ "$(screen_attributes "$c/USAGE.SCR" | sort -u)" = "07*80" ] &&
    [ "$(screen_cursor "$c/USAGE.SCR")" = "12 1 shown" ]; then
    pass "the usage screen: rows 2 to 11 in grey, nothing on standard output, the cursor shown"
  else
    fail "the usage screen"
    screen_rows "$c/USAGE.SCR" | sed -n 1,13p >&2
    screen_cursor "$c/USAGE.SCR" >&2
  fi

  # Row 2 is the host's own pointer to its help; the Linux build's other
  # rows are the same.
  linux_stream "$work/linux-nodrive" "D=$tree" zq q:
  local linux_rows
  linux_rows=$(sed -n '1p;3,4p' "$work/linux-nodrive.err")
  if exited_well "an inaccessible drive" "$c/NODRIVE.TXT" && [ ! -s "$c/NODRIVE.TXT" ] &&
    expect_rows "an inaccessible drive" "$c/NODRIVE.SCR" 3 "" "Error accessing drive Q:" "" &&
    [ "$(screen_rows "$c/NODRIVE.SCR" | sed -n '1p;3,4p')" = "$linux_rows" ] &&
    [ "$(screen_cursor "$c/NODRIVE.SCR")" = "5 1 shown" ]; then
    pass "an inaccessible drive letter: its message as on Linux, nothing on standard output"
  else
    fail "an inaccessible drive letter"
    screen_rows "$c/NODRIVE.SCR" | sed -n 1,5p >&2
  fi

  # The stream's lines start where the last screen write left the cursor,
  # below the search line, and move DOS's cursor alone.
  if expect_rows "standard output on the console" "$c/CONSOLE.SCR" 4 "" "Searching D: for ZQ" \
    'D:\ZQ.TXT a 03/14/2024 09:12          1' "" &&
    screen_rows "$c/CONSOLE.SCR" | sed -n 8p | grep -qE '^Complete in [ 0-9]{2}:[0-9]{2}$' &&
    [ "$(screen_cursor "$c/CONSOLE.SCR")" = "9 1 shown" ]; then
    pass "standard output on the console: its lines below the search line"
  else
    screen_rows "$c/CONSOLE.SCR" | sed -n 1,10p >&2
  fi

  # The usage screen's end, the drive error's, the start-up checks'.
  same_vectors "after the usage screen, the drive error and the start-up checks" \
    "$c/BEFORE.VEC" "$c/AFTER.VEC"

  local probe_screen=A
  if [ "$(cat "$c/BIG.TXT" 2>/dev/null)" = "Program too big" ] && [ ! -s "$c/BIG.ST" ] &&
    [ "$(screen_rows "$c/BIG.SCR" | sed -n 1,3p)" = "$probe_screen" ] &&
    [ "$(screen_cursor "$c/BIG.SCR")" = "3 5 hidden" ]; then
    pass "too little memory: \"Program too big\" without a line end, status 0, the screen untouched"
  else
    fail "too little memory: '$(cat -A "$c/BIG.TXT" 2>/dev/null)', status '$(cat "$c/BIG.ST")'"
    screen_rows "$c/BIG.SCR" | sed -n 1,3p >&2
  fi
  # HOLDMEM 6512 leaves the program 6,503 paragraphs, its environment's
  # copy taken off: above the 6,499 it asks for, enough for a small tree.
  exited_well "just enough memory" "$c/ENOUGH.TXT" &&
    expect_output "just enough memory: the check passes, the search runs" "$c/ENOUGH.TXT" \
      'D:\ZQ.TXT a 03/14/2024 09:12          1' ""
  # DOSBox's `ver set 1 0` reports DOS 1.00 to the version check.
  if [ "$(cat "$c/OLDDOS.TXT" 2>/dev/null)" = "No DOS 2.0+" ] && [ ! -s "$c/OLDDOS.ST" ] &&
    [ "$(screen_rows "$c/OLDDOS.SCR" | sed -n 1,3p)" = "$probe_screen" ]; then
    pass "DOS 1 (ver set 1 0): \"No DOS 2.0+\", status 0, the screen untouched"
  else
    fail "DOS 1: '$(cat -A "$c/OLDDOS.TXT" 2>/dev/null)'"
  fi
}

# --- big directories ---------------------------------------------------------

# many_files DIR COUNT: COUNT empty files F0001.TXT and on in DIR.
many_files() {  # dir count
  mkdir -p "$1"
  (cd "$1" && seq -f 'F%04g.TXT' 1 "$2" | xargs touch -d "2024-03-14 09:12 UTC")
}

# Directories of 300 and 6,000 files, whose names the file list holds at
# once, are searched as on Linux; with DOS's memory held back to some
# 112 KB (HOLDMEM 7000), the 6,000 names find too little room and the run
# ends in its own way: its message on the screen, the cursor shown, every
# vector given back.
dos_e2e_big_directories() {
  local some="$work/some-files" many="$work/many-files" tree
  many_files "$some/SOME" 300
  many_files "$many/MANY" 6000
  dos_drive_c big-c
  dos_commands=("mount d $some" "mount e $many" "VECTORS BEFORE.VEC")
  dos_nameseek SOME.TXT f02 d:
  dos_nameseek MANY.TXT f02 e:
  dos_commands+=("HOLDMEM 7000 $dos_name f02 e: > HELD.TXT" "SCREEN HELD.SCR" "VECTORS AFTER.VEC")
  dos_session 120 "$c" "${dos_commands[@]}"
  if [ "$dos_status" != 0 ]; then
    fail "DOSBox ran the big directories' runs (status $dos_status)"
    return
  fi
  for tree in SOME MANY; do
    local drive=D count=300
    [ "$tree" = MANY ] && drive=E count=6,000 && linux_stream "$work/linux-$tree" "E=$many" f02 e:
    [ "$tree" = SOME ] && linux_stream "$work/linux-$tree" "D=$some" f02 d:
    if exited_well "a directory of $count files" "$c/$tree.TXT" &&
      python3 "$dos_tests/same_stream.py" --sorted "$c/$tree.TXT" "$work/linux-$tree" >"$work/diff-$tree"; then
      pass "a directory of $count files: DOS and Linux agree"
    else
      fail "a directory of $count files: DOS and Linux differ"
      cat "$work/diff-$tree" >&2
    fi
  done
  if screen_rows "$c/HELD.SCR" | grep -qx 'nameseek: not enough memory' &&
    ! grep -qa 'Complete in' "$c/HELD.TXT" && [ "$(screen_cursor "$c/HELD.SCR")" = "7 1 shown" ]; then
    pass "6,000 files in 112 KB: the DOS build's own message, the cursor shown"
  else
    fail "6,000 files in 112 KB: no orderly end"
    screen_rows "$c/HELD.SCR" | sed -n 1,8p >&2
  fi
  same_vectors "after the end for want of memory" "$c/BEFORE.VEC" "$c/AFTER.VEC"
}

# --- Ctrl+Break ---------------------------------------------------------------

# A tree of 60 directories of 100 files each, every one a hit: a search
# long enough (a second or two in DOSBox) that a break 4 ticks after the
# start comes in its midst.
break_tree() {  # dir
  local d
  for d in $(seq -f 'D%02g' 1 60); do many_files "$1/$d" 100; done
}

# Ctrl+Break during a search whose stream goes to a file. Under BREAK ON
# every DOS call is a point where a break ends the run, as on the other
# hosts: the stream stops where the break was met (perhaps within a line),
# with no "Complete" line. Under BREAK OFF the break waits for the next
# screen write or key read, and a search that writes only stream lines
# goes on to its normal end. Either way the end is the normal one: status
# 0, the cursor shown again, every vector given back.
dos_e2e_break() {
  local tree="$work/break-tree"
  break_tree "$tree"
  dos_drive_c break-c
  dos_commands=("mount d $tree" "VECTORS BEFORE.VEC")
  dos_nameseek FULL.TXT f d:
  local setting
  for setting in ON OFF; do
    dos_commands+=("CTRLBRK 4 $setting $dos_name f d: > $setting.TXT"
      "if errorlevel 1 echo nonzero> $setting.ST" "SCREEN $setting.SCR")
  done
  dos_commands+=("VECTORS AFTER.VEC")
  dos_session 60 "$c" "${dos_commands[@]}"
  if [ "$dos_status" != 0 ]; then
    fail "DOSBox ran the Ctrl+Break runs (status $dos_status)"
    return
  fi
  exited_well "the search that the breaks cut" "$c/FULL.TXT" || return
  # The full stream without its "Complete in" line, whose time may differ.
  local lines
  lines=$(wc -l <"$c/FULL.TXT")
  head -n $((lines - 1)) "$c/FULL.TXT" >"$work/break-hits"

  local size
  if [ ! -s "$c/ON.ST" ] && size=$(stat -c %s "$c/ON.TXT") &&
    [ "$size" -lt "$(stat -c %s "$work/break-hits")" ] &&
    cmp -s -n "$size" "$c/ON.TXT" "$work/break-hits" && ! grep -qa 'Complete in' "$c/ON.TXT" &&
    [[ "$(screen_cursor "$c/ON.SCR")" == *" shown" ]]; then
    pass "Ctrl+Break under BREAK ON: the stream stops at the next DOS call, no \"Complete\" line, status 0, the cursor shown"
  else
    fail "Ctrl+Break under BREAK ON: status '$(cat "$c/ON.ST")', $(wc -l <"$c/ON.TXT") of $lines lines"
    tail -n 2 "$c/ON.TXT" >&2
  fi
  local off_lines
  off_lines=$(wc -l <"$c/OFF.TXT")
  if [ ! -s "$c/OFF.ST" ] && head -n $((off_lines - 1)) "$c/OFF.TXT" | cmp -s - "$work/break-hits" &&
    tail -n 1 "$c/OFF.TXT" | grep -qaE $'^Complete in [ 0-9]{2}:[0-9]{2}\r$' &&
    [[ "$(screen_cursor "$c/OFF.SCR")" == *" shown" ]]; then
    pass "Ctrl+Break under BREAK OFF: only stream lines follow, so the run goes on to its normal end"
  else
    fail "Ctrl+Break under BREAK OFF: status '$(cat "$c/OFF.ST")', $off_lines of $lines lines"
    tail -n 2 "$c/OFF.TXT" >&2
  fi
  same_vectors "after the Ctrl+Break runs (CTRLBRK.COM's and the program's)" "$c/BEFORE.VEC" "$c/AFTER.VEC"
}

run_nameseek_dos_e2e() {  # executable
  dos_exe=$1
  dos_name=$(basename "$dos_exe")
  dos_e2e_host_tree
  dos_e2e_fat_image
  dos_e2e_cdrom
  dos_e2e_screens
  dos_e2e_big_directories
  dos_e2e_break
}
