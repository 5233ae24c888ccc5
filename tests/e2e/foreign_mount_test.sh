#!/bin/bash
# A FUSE mount of another user made without allow_other, which even root
# may not look at, named in NAMESEEK_DRIVES: the entry is refused with the
# real cause (permission denied), not taken for a file, and so is a
# directory beneath it.
#
#   foreign_mount_test.sh /path/to/installed/nameseek
set -u

here=$(dirname "$(realpath "$0")")
. "$here/e2e_common.sh"
e2e_start foreign-mount "$@"
trap 'fusermount3 -u "$work/mnt" 2>/dev/null || umount -l "$work/mnt" 2>/dev/null;
      [ -n "${server:-}" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT

[ "$(id -u)" = 0 ] || e2e_skip "needs root, to be refused by another user's mount"
command -v setpriv >/dev/null || e2e_skip "needs setpriv to mount as another user"
fuse_build mirror_fs
chmod 755 "$work"
mkdir -p "$work/src/sub" "$work/mnt" "$work/local"
dated_file "$work/src/sub/zq.txt" 3
chmod -R a+rX "$work/src"
chown 65534 "$work/mnt"
setpriv --reuid=65534 --regid=65534 --clear-groups \
  "$work/mirror_fs" "$work/src" -f "$work/mnt" 2>"$work/mnt.err" &
server=$!
for _ in $(seq 1 100); do
  mountpoint -q "$work/mnt" 2>/dev/null && break
  grep -q "$work/mnt" /proc/self/mounts && break
  sleep 0.05
done
grep -q "$work/mnt" /proc/self/mounts ||
  e2e_skip "another user could not mount: $(head -c 300 "$work/mnt.err")"
if ls "$work/mnt" >/dev/null 2>&1; then
  e2e_skip "root may look at another user's FUSE mount here"
fi

for path in "$work/mnt" "$work/mnt/sub"; do
  map="C=$work/local;D=$path"
  NAMESEEK_DRIVES=$map timeout 30 "$bin" zq </dev/null >"$work/out" 2>"$work/err"
  status=$?
  want="NAMESEEK_DRIVES: entry \"D=$path\": \"$path\": Permission denied"
  if [ "$status" != 2 ]; then
    fail "$path: exit status $status, not 2"
  elif ! grep -qxF -- "nameseek: $want" "$work/err"; then
    fail "$path: not refused for want of permission"
    cat "$work/err" >&2
  else
    pass "$path: refused for want of permission"
  fi
done

e2e_finish "foreign mount"
