# shellcheck shell=bash
# Sourced by the DOS tests: the trees that NAMESEEK.EXE searches in DOSBox
# and the Linux build searches as a drive, every name 8.3 and upper case so
# that DOS and Linux name them alike.
#
#   make_host_tree DIR   a directory to mount as a drive: files in the root
#                        and below, read-only files, dates from 1980 to
#                        2107, sizes to 2 GB - 1 (sparse), a file in a
#                        directory whose name holds the search text, a
#                        directory that holds the text but no file, and a
#                        chain of directories to DOS's own path length
#   make_fat_image FILE  a 1.44 MB FAT12 floppy image made with mkfs.fat and
#                        mtools, with hidden, system and read-only entries,
#                        DOS dates, and a name of code page letters (ZQÄÖ,
#                        which mtools writes as the bytes 8Eh 99h of code
#                        pages 437 and 850)
#   make_cdrom_image FILE DIR  an ISO 9660 image of a small tree (DIR)

# dated FILE DATE SIZE: a file of SIZE bytes (sparse), its directories made,
# last written at DATE (UTC).
dated() {
  mkdir -p "$(dirname "$1")"
  : >"$1"
  truncate -s "$3" "$1"
  touch -d "$2 UTC" "$1"
}

make_host_tree() {  # dir
  local t=$1
  dated "$t/ZQROOT.TXT" "2024-03-14 09:12" 5
  dated "$t/OTHER.TXT" "2024-03-14 09:12" 6
  dated "$t/ZQREAD.TXT" "1991-04-09 05:00" 413
  chmod 444 "$t/ZQREAD.TXT"
  dated "$t/DATES/ZQ1980.TXT" "1980-01-01 00:00:00" 1
  dated "$t/DATES/ZQ1999.TXT" "1999-12-31 23:59:58" 2
  dated "$t/DATES/ZQ2038.TXT" "2038-01-19 03:14:08" 3
  dated "$t/DATES/ZQ2107.TXT" "2107-12-31 23:58:00" 4
  dated "$t/DATES/ZQNOON.TXT" "2000-02-29 12:00:00" 5
  dated "$t/SIZES/ZQ0.BIN" "2024-03-14 09:12" 0
  dated "$t/SIZES/ZQ999.BIN" "2024-03-14 09:12" 999
  dated "$t/SIZES/ZQ1000.BIN" "2024-03-14 09:12" 1000
  dated "$t/SIZES/ZQ99M.BIN" "2024-03-14 09:12" 99999999
  dated "$t/SIZES/ZQ100M.BIN" "2024-03-14 09:12" 100000000
  dated "$t/SIZES/ZQ2G.BIN" "2024-03-14 09:12" 2147483647
  dated "$t/THEZQDIR/PLAIN.TXT" "2024-03-14 09:12" 7
  dated "$t/THEZQDIR/INNER/PLAIN2.TXT" "2024-03-14 09:12" 8
  mkdir -p "$t/EMPTYZQ/ONLYDIRS/NOFILES"
  dated "$t/MIXED/ZQ.A" "2024-03-14 09:12" 9
  dated "$t/MIXED/A.ZQ" "2024-03-14 09:12" 10
  dated "$t/MIXED/NOHIT.TXT" "2024-03-14 09:12" 11
  # Each level of the chain holds a file: D:\DEEP\DEEPDIR1\ZQDEEP1.TXT and
  # so on, the deepest directory's path 75 characters long.
  local deep="$t/DEEP" level
  for level in 1 2 3 4 5 6 7 8; do
    deep="$deep/DEEPDIR$level"
    dated "$deep/ZQDEEP$level.TXT" "2024-03-14 09:12" "$level"
  done
}

# fat_file IMAGE NAME DATE SIZE ATTRIBUTES: a file copied into the image by
# mtools with its date, and its attributes set by mattrib (+r +h +s, or -).
fat_file() {  # image name date size attributes
  local source="$work/fat-source"
  : >"$source"
  truncate -s "$4" "$source"
  touch -d "$3 UTC" "$source"
  mcopy -m -i "$1" "$source" "::$2" || return 1
  if [ "$5" != - ]; then
    # shellcheck disable=SC2086
    mattrib -i "$1" $5 "::$2" || return 1
  fi
}

make_fat_image() {  # file
  local image=$1
  rm -f "$image"
  mkfs.fat -C -F 12 -n NAMESEEK "$image" 1440 >/dev/null || return 1
  mmd -i "$image" ::SUB ::SUB/INNER ::HIDDIR ::SYSDIR || return 1
  mattrib -i "$image" +h ::HIDDIR || return 1
  mattrib -i "$image" +s ::SYSDIR || return 1
  fat_file "$image" ZQPLAIN.TXT "1980-01-01 00:00:00" 1 - &&
    fat_file "$image" ZQREAD.TXT "1991-04-09 05:00:00" 413 +r &&
    fat_file "$image" ZQHIDDEN.TXT "2001-01-01 01:01:00" 3 +h &&
    fat_file "$image" ZQSYSTEM.TXT "2002-02-02 02:02:00" 4 +s &&
    fat_file "$image" "ZQÄÖ.TXT" "2024-03-14 09:12:00" 2 - &&
    fat_file "$image" SUB/ZQLATE.TXT "2107-12-31 23:58:00" 5 - &&
    fat_file "$image" SUB/INNER/ZQBOTH.TXT "2010-10-10 10:10:00" 6 "+r +h" &&
    fat_file "$image" SUB/INNER/ZQNOTE.TXT "2020-02-29 23:59:58" 7 - &&
    fat_file "$image" HIDDIR/ZQUNDER.TXT "2024-03-14 09:12:00" 8 - &&
    fat_file "$image" SYSDIR/ZQUNDER.TXT "2024-03-14 09:12:00" 9 - || return 1
  # The archive bit, which mtools sets on a copy, taken off one file.
  mattrib -i "$image" -a ::SUB/ZQLATE.TXT
}

make_cdrom_image() {  # file dir
  dated "$2/ZQDISC.TXT" "2024-03-14 09:12" 7
  dated "$2/DISCDIR/ZQINNER.TXT" "2024-03-14 09:12" 8
  genisoimage -quiet -V NAMESEEK -o "$1" "$2"
}

# fat_size_line IMAGE LETTER: the size line that DOS gives the image as
# drive LETTER, from what mtools reads of it: the total of its data
# clusters (from the boot sector, by minfo) and its free bytes (by mdir).
fat_size_line() {  # image letter
  local free
  free=$(mdir -i "$1" :: | sed -n 's/ bytes free//p' | tr -d ' ')
  minfo -i "$1" :: | python3 -c '
import re, sys
info = sys.stdin.read()
def field(name):
    return int(re.search(re.escape(name) + r": (\d+)", info).group(1))
sector, cluster = field("sector size"), field("cluster size")
data = (field("small size") - field("reserved (boot) sectors")
        - field("fats") * field("sectors per fat")
        - (field("max available root directory slots") * 32 + sector - 1) // sector)
total = data // cluster * cluster * sector
letter, free = sys.argv[1], int(sys.argv[2])
print(f"{total:13,} total bytes on drive {letter}:    {free:13,} bytes available")
' "$2" "$free"
}
