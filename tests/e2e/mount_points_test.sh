#!/bin/bash
# Mount points, for the installed binary: every file of a drive listed
# exactly once, and nothing that another mount shows there. One row per
# set-up of mounts, each made in a private mount namespace of its own
# (gone with the row's run), and the exact lines expected on standard
# output: the "Checking " lines and the lines holding the row's search
# text. A mount point inside a drive is an empty directory, whatever it
# shows (a bind mount of the same file system, the drive's own root, a
# memory file system); a btrfs subvolume or snapshot that is not mounted
# on its own is part of its drive. With the machine's own drive map (rows
# with "-" for the map, run over a covered root, see covered_root.sh, on
# btrfs images at /mnt) a bind mount of a part of a drive is no drive of
# its own, a second mount of a file system mounted again inside itself
# is its one drive, and a subvolume mounted on its own beside the root's is one;
# each file is under one drive where two drives show it: a root that is a
# bind mount of a part of a file system also mounted whole (rows with
# "pivoted" for the map, run in a root of their own, see pivoted_run.py),
# and a bind mount whose source was covered in a place after the bind.
#
# Needs root, unshare, loop devices and mkfs.btrfs; skipped without them.
#
#   mount_points_test.sh /path/to/installed/nameseek
set -u

here=$(dirname "$(realpath "$0")")
. "$here/e2e_common.sh"
. "$here/covered_root.sh"
stamp=@1710407550 # 03/14/2024 09:12 in UTC

# file PATH SIZE: a file of SIZE bytes, dated $stamp.
file() {
  mkdir -p "$(dirname "$1")"
  head -c "$2" /dev/zero >"$1"
  touch -d "$stamp" "$1"
}

# --- The rows' mounts, each made inside the row's namespace ----------------
# set_up_NAME WORK: the mounts of row NAME (and the files inside them).

set_up_bind_other() {
  mount --bind "$1/other" "$1/bind-other/mnt2"
}
set_up_bind_self() {
  mount --bind "$1/bind-self" "$1/bind-self/self"
}
set_up_btrfs() {
  mount -o loop "$1/btrfs.img" "$1/btrfs"
  file "$1/btrfs/zq-top.txt" 4
  btrfs -q subvolume create "$1/btrfs/vol"
  file "$1/btrfs/vol/zq-vol.txt" 5
  btrfs -q subvolume snapshot "$1/btrfs/vol" "$1/btrfs/snap"
  file "$1/btrfs/snap/zq-snap.txt" 6
}
set_up_tmpfs() {
  mount -t tmpfs -o size=1m tmpfs "$1/tmpfs/t"
  file "$1/tmpfs/t/zq-in-tmpfs.txt" 8
}
# /mnt: a memory file system (no drive) with the copy of nameseek.
set_up_mnt() {
  mount -t tmpfs -o size=64m tmpfs /mnt
  cp -a "$1/rt" /mnt/rt
}
set_up_default_bind() {
  set_up_mnt "$1"
  mkdir /mnt/disk
  mount -o loop "$1/bind.img" /mnt/disk
  file /mnt/disk/x/src/zqbind.txt 9
  mkdir /mnt/disk/x/bind
  mount --bind /mnt/disk/x/src /mnt/disk/x/bind
}
# One file system mounted at /mnt/a, again at /mnt/b, and again inside
# itself at /mnt/a/inner: /mnt/b shows all the others do.
set_up_default_twice() {
  local device
  set_up_mnt "$1"
  mkdir /mnt/a /mnt/b
  mount -o loop "$1/twice.img" /mnt/a
  file /mnt/a/zqtwice.txt 17
  mkdir /mnt/a/inner
  device=$(losetup -n -O NAME -j "$1/twice.img")
  mount "$device" /mnt/b
  mount "$device" /mnt/a/inner
}
# The image's top subvolume holds @ and @home; @ is mounted at /mnt/disk
# and @home at /mnt/home, as a distribution lays out / and /home.
set_up_default_subvolume() {
  local device
  set_up_mnt "$1"
  mkdir /mnt/top /mnt/disk /mnt/home
  mount -o loop "$1/home.img" /mnt/top
  btrfs -q subvolume create /mnt/top/@
  btrfs -q subvolume create /mnt/top/@home
  file /mnt/top/@/zqhome-beside.txt 10
  file /mnt/top/@home/zqhome.txt 11
  device=$(losetup -n -O NAME -j "$1/home.img")
  mount -o subvol=@ "$device" /mnt/disk
  mount -o subvol=@home "$device" /mnt/home
  umount /mnt/top
}

# The root a bind mount of /sysroot of an image that is also mounted whole
# at /mnt/full; the new root is /mnt/newroot, made the root by the run.
set_up_root_bind_of_part() {
  mkdir -p /mnt/newroot /mnt/img
  mount -t tmpfs -o size=1m tmpfs /mnt/newroot
  mount -o loop "$1/part.img" /mnt/img
  file /mnt/img/zqwhole.txt 12
  file /mnt/img/sysroot/zqsysfile.txt 13
  mkdir -p /mnt/img/sysroot/proc /mnt/img/sysroot/mnt/full
  cp -a "$1/rt" /mnt/img/sysroot/rt
  mount --bind /mnt/img/sysroot /mnt/newroot
  mount --bind /mnt/img /mnt/newroot/mnt/full
  mount -t proc proc /mnt/newroot/proc
}
# A bind mount of /mnt/disk/src at /mnt/b, then a memory file system over
# /mnt/disk/src/sub: what lies in src/sub is shown by the bind mount alone.
set_up_default_covered_source() {
  set_up_mnt "$1"
  mkdir /mnt/disk /mnt/b
  mount -o loop "$1/cover.img" /mnt/disk
  file /mnt/disk/zqdisk.txt 14
  file /mnt/disk/src/zqsrc.txt 15
  file /mnt/disk/src/sub/zqcovered.txt 16
  mount --bind /mnt/disk/src /mnt/b
  mount -t tmpfs -o size=1m tmpfs /mnt/disk/src/sub
}

# In the row's namespace: "--row NAME WORK BINARY DRIVES TEXT" makes the
# row's mounts and runs nameseek (with DRIVES "-", over a covered root;
# with "pivoted", in the root the row made at /mnt/newroot).
if [ "${1:-}" = --row ]; then
  set -e
  "set_up_${2//-/_}" "$3"
  set +e
  if [ "$5" = - ]; then
    exec python3 "$covered_run" /mnt/rt "$6"
  fi
  if [ "$5" = pivoted ]; then
    exec python3 "$here/pivoted_run.py" /mnt/newroot "$6"
  fi
  NAMESEEK_DRIVES=$5 exec "$4" "$6"
fi

e2e_start mount-points "$@"
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

missing=""
[ "$(id -u)" = 0 ] || missing="root"
[ -z "$missing" ] && ! unshare -m --propagation private true 2>/dev/null && missing="unshare -m"
[ -z "$missing" ] && [ ! -e /dev/loop-control ] && missing="loop devices"
[ -z "$missing" ] && ! command -v mkfs.btrfs >/dev/null && missing="mkfs.btrfs"
[ -z "$missing" ] && [ ! -d /mnt ] && missing="a directory /mnt"
if [ -n "$missing" ]; then
  e2e_skip "mount points need $missing"
fi

# --- The trees ---------------------------------------------------------------
file "$work/other/zq-other.txt" 99
file "$work/bind-other/zq-a.txt" 1
mkdir "$work/bind-other/mnt2"
file "$work/bind-self/zq-b.txt" 2
file "$work/bind-self/sub/zq-c.txt" 3
mkdir "$work/bind-self/self"
mkdir "$work/btrfs"
file "$work/tmpfs/zq-d.txt" 7
mkdir "$work/tmpfs/t"
for image in btrfs bind home part cover twice; do
  truncate -s 128M "$work/$image.img"
  mkfs.btrfs -q "$work/$image.img" >/dev/null 2>&1 || { fail "mkfs.btrfs $image.img"; exit 1; }
done
covered_runtime "$work/rt" "$bin"

# row NAME DRIVES TEXT LINE...: runs the row; its output lines that start
# with "Checking " or hold TEXT in capitals must be the LINEs.
row() {
  local name=$1 drives=$2 text=$3
  shift 3
  printf '%s\n' "$@" >"$work/$name.expected"
  timeout 60 unshare -m --propagation private bash "$0" --row "$name" "$work" "$bin" "$drives" "$text" \
    </dev/null >"$work/$name.out" 2>"$work/$name.err"
  local status=$?
  tr -d '\r' <"$work/$name.out" | grep -a -e '^Checking ' -e "${text^^}" >"$work/$name.got"
  if [ $status = 0 ] && cmp -s "$work/$name.expected" "$work/$name.got"; then
    pass "$name: $# lines as expected"
  else
    fail "$name: status $status; expected: $(paste -sd '|' "$work/$name.expected"); got: $(paste -sd '|' "$work/$name.got")"
    grep -av -e 'bytes on drive' -e '^nameseek  ' -e '^ *see man' -e '^Searching for' "$work/$name.err" >&2
  fi
}

hit() { echo "$1  a 03/14/2024 09:12 $(printf '%10s' "$2")"; }       # in a directory
root_hit() { echo "$1 a 03/14/2024 09:12 $(printf '%10s' "$2")"; }   # in the root

row bind-other "C=$work/bind-other" zq \
  "Checking local drive C:" "$(root_hit 'C:\ZQ-A.TXT' 1)"
row bind-self "C=$work/bind-self" zq \
  "Checking local drive C:" "$(root_hit 'C:\ZQ-B.TXT' 2)" "$(hit 'C:\SUB\ZQ-C.TXT' 3)"
row btrfs "C=$work/btrfs" zq \
  "Checking local drive C:" "$(root_hit 'C:\ZQ-TOP.TXT' 4)" "$(hit 'C:\VOL\ZQ-VOL.TXT' 5)" \
  "$(hit 'C:\SNAP\ZQ-VOL.TXT' 5)" "$(hit 'C:\SNAP\ZQ-SNAP.TXT' 6)"
row tmpfs "C=$work/tmpfs" zq \
  "Checking local drive C:" "$(root_hit 'C:\ZQ-D.TXT' 7)"
# C: is the covered root, D: the image at /mnt/disk.
row default-bind - zqbind \
  "Checking local drive C:" "Checking local drive D:" "$(hit 'D:\X\SRC\ZQBIND.TXT' 9)"
row default-twice - zqtwice \
  "Checking local drive C:" "Checking local drive D:" "$(root_hit 'D:\ZQTWICE.TXT' 17)"
row default-subvolume - zqhome \
  "Checking local drive C:" "Checking local drive D:" "$(root_hit 'D:\ZQHOME-BESIDE.TXT' 10)" \
  "Checking local drive E:" "$(root_hit 'E:\ZQHOME.TXT' 11)"

# C: is /sysroot of the image, D: the whole image: /sysroot is C:'s alone.
row root-bind-of-part pivoted zq \
  "Checking local drive C:" "$(root_hit 'C:\ZQSYSFILE.TXT' 13)" \
  "Checking local drive D:" "$(root_hit 'D:\ZQWHOLE.TXT' 12)"
# C: the covered root, D: the image (which leaves src to E:), E: the bind.
row default-covered-source - zq \
  "Checking local drive C:" "Checking local drive D:" "$(root_hit 'D:\ZQDISK.TXT' 14)" \
  "Checking local drive E:" "$(root_hit 'E:\ZQSRC.TXT' 15)" "$(hit 'E:\SUB\ZQCOVERED.TXT' 16)"

e2e_finish "mount points"
