#!/bin/bash
# A disk drive whose disk fails during the run: an ext4 file system on a
# loop device whose backing file lies on an sshfs share that has lost its
# server for good, so that every read of the disk not yet cached fails
# with EIO, as on a failing USB disk. The drive is walked in the run's own
# process; its directories not yet read cannot be read, and the run must
# not end as if the drive were whole: status 1, and standard error says
# that the drive's list is short.
#
# Needs root, losetup, mkfs.ext4 (with -d), sshfs and sftp-server; skipped
# without them.
#
#   failing_disk_test.sh /path/to/installed/nameseek
set -u
here=$(dirname "$(realpath "$0")")
. "$here/e2e_common.sh"
e2e_start failing-disk "$@"
sftp_server=/usr/lib/openssh/sftp-server
loop=""
cleanup() {
  mountpoint -q "$work/disk" && { umount "$work/disk" 2>/dev/null || umount -l "$work/disk"; }
  [ -n "$loop" ] && losetup -d "$loop" 2>/dev/null
  # The loop device lets its backing file go once it is detached. (No
  # look at the share first: it fails every question.)
  umount -l "$work/share" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

[ "$(id -u)" = 0 ] || e2e_skip "needs root (a loop device and mounts)"
for tool in losetup mkfs.ext4 sshfs; do
  command -v "$tool" >/dev/null || e2e_skip "needs $tool"
done
[ -x $sftp_server ] || e2e_skip "needs $sftp_server"
[ -c /dev/fuse ] || e2e_skip "needs /dev/fuse"

# The disk's files: 200 directories of 20 hits each.
mkdir -p "$work/files" "$work/srv" "$work/share" "$work/disk"
for d in $(seq 1 200); do
  mkdir "$work/files/d$d"
  (cd "$work/files/d$d" && seq -f 'zq%02g' 1 20 | xargs touch)
done
whole=$((200 * 20))
truncate -s 32M "$work/srv/disk.img"
mkfs.ext4 -q -d "$work/files" "$work/srv/disk.img" 2>/dev/null ||
  e2e_skip "mkfs.ext4 cannot fill an image (-d)"

# The stand-in for ssh runs sftp-server itself the first time, and fails
# every later time: sshfs's reconnect never succeeds, and each question
# to the share fails with EIO.
printf '#!/bin/sh\n[ -f %s ] && exit 1\necho $$ >%s\nexec %s\n' \
  "$work/sftp.pid" "$work/sftp.pid" "$sftp_server" >"$work/ssh-stand-in"
chmod +x "$work/ssh-stand-in"
sshfs -o ssh_command="$work/ssh-stand-in" -o reconnect -o attr_timeout=0,entry_timeout=0 \
  localhost:"$work/srv" "$work/share" 2>/dev/null || e2e_skip "sshfs cannot mount here"
loop=$(losetup -r -f --show "$work/share/disk.img" 2>/dev/null) || e2e_skip "no loop device"
mount -o ro,noload "$loop" "$work/disk" 2>/dev/null || e2e_skip "the disk cannot be mounted"

# The disk fails: its server ends, and sshfs cannot reach it again. Only
# what the mount read is cached.
kill -KILL "$(cat "$work/sftp.pid")"
if ls "$work/disk/d100" >/dev/null 2>&1; then
  e2e_skip "the disk's directories were cached before it failed"
fi

for threads in 1 ""; do
  label="threads ${threads:-default}"
  NAMESEEK_DRIVES="C=$work/disk" NAMESEEK_THREADS=$threads timeout -s KILL 120 "$bin" ZQ \
    </dev/null >"$work/out" 2>"$work/err"
  status=$?
  hits=$(grep -ac '^C:\\' "$work/out")
  ended_in_time "$label" "$status" || continue
  if [ "$status" = 1 ] && [ "$hits" -lt "$whole" ] && grep -aqxF \
    "nameseek: drive C: ($work/disk) could not be read to its end: its list is short" "$work/err"
  then
    pass "$label: $hits of $whole hits, status 1, said to be short"
  else
    fail "$label: $hits of $whole hits, status $status, standard error: $(tail -c 200 "$work/err")"
  fi
done

e2e_finish failing_disk_test
