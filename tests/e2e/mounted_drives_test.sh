#!/bin/bash
# End to end: the drives that nameseek takes from the machine's mount table
# when NAMESEEK_DRIVES is not set. The root file system is C:; a disc image
# mounted with fuseiso is found as the CD-ROM drive and searched after "y"
# typed into a pseudo-terminal.
#
# So that no test walks the whole machine, the CD-ROM run happens in a
# mount namespace of its own in which every top-level directory of the root
# is covered by an empty memory file system; nameseek runs there from a
# copy of itself and its libraries (covered_root.sh). That needs root,
# unshare and FUSE; the parts that cannot run here are skipped with a note.
#
#   mounted_drives_test.sh /path/to/installed/nameseek
set -u

here=$(dirname "$(realpath "$0")")
pty_session="$here/pty_session.py"
. "$here/e2e_common.sh"
. "$here/covered_root.sh"
e2e_start mounts "$@"
chmod 755 "$work"
fuseiso_pid=""
cleanup() {
  # Only if the run's own shell could not end it (and it is still that).
  if [ -n "$fuseiso_pid" ] && [ "$(cat "/proc/$fuseiso_pid/comm" 2>/dev/null)" = fuseiso ] &&
    grep -qF "$work/disc.iso" "/proc/$fuseiso_pid/cmdline" 2>/dev/null; then
    kill "$fuseiso_pid"
  fi
  rm -rf "$work"
}
trap cleanup EXIT

skip() { echo "skip: $*"; }

with_commas() { sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$1"; }

# The root file system's size as the size line shows it.
read -r blocks block_size < <(stat -f -c '%b %S' /)
root_total=$(with_commas $((blocks * block_size)))

# --- C: is the root file system ---------------------------------------------
# Only the survey is looked at: the run is ended (SIGTERM) once the size
# line of C: is there, before its walk gets far.

setsid "$bin" zqzqzq c: </dev/null >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 1 200); do
  grep -qa "total bytes on drive C:" "$work/err" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
kill -TERM "$pid" 2>/dev/null
for _ in $(seq 1 200); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
if kill -0 "$pid" 2>/dev/null; then
  fail "SIGTERM did not end the run"
  kill -KILL "$pid"
fi
wait "$pid"
if grep -qaE "^ *%?$root_total total bytes on drive C:" "$work/err"; then
  pass "without a setting, C: is the root file system ($root_total bytes)"
else
  fail "no size line of $root_total bytes for C: on standard error"
  cat -A "$work/err" >&2
fi

# --- A disc image found as the CD-ROM drive -----------------------------------

can_cover=yes
if [ "$(id -u)" != 0 ]; then
  can_cover=no
  skip "the CD-ROM drive from the mount table needs root (a mount namespace)"
elif ! unshare -m --propagation private true 2>/dev/null; then
  can_cover=no
  skip "the CD-ROM drive from the mount table: unshare -m is not permitted here"
elif [ ! -d /mnt ]; then
  can_cover=no
  skip "the CD-ROM drive from the mount table: no /mnt to work under"
fi

with_iso=""
if [ $can_cover = yes ]; then
  if [ -c /dev/fuse ] && command -v fuseiso >/dev/null && command -v genisoimage >/dev/null; then
    with_iso=yes
  else
    skip "disc image: needs /dev/fuse, fuseiso and genisoimage (the root is still checked)"
  fi
fi

if [ $can_cover = yes ]; then
  covered_runtime "$work/rt" "$bin"

  if [ -n "$with_iso" ]; then
    mkdir -p "$work/isosrc/sub"
    printf 'abcdef' >"$work/isosrc/zq-on-disc.txt"
    printf 'abc' >"$work/isosrc/sub/Zq Deep Ünï.txt"
    printf 'abc' >"$work/isosrc/sub/other.txt"
    touch -d @1710407550 "$work/isosrc/zq-on-disc.txt" "$work/isosrc/sub/Zq Deep Ünï.txt"
    genisoimage -quiet -R -J -o "$work/disc.iso" "$work/isosrc"
    rm -rf "$work/isosrc"
  fi

  cat >"$work/inner.sh" <<'INNER'
#!/bin/sh
# Runs in a mount namespace of its own: puts the test's directory and the
# disc at /mnt, then covers the root's directories and runs nameseek. The
# shell stays to end fuseiso, so that the namespace goes with the run.
set -e
W=$1
covered_run=$2
shift 2
mount -t tmpfs -o size=4m tmpfs /mnt
mkdir /mnt/w /mnt/disc
mount --bind "$W" /mnt/w
fuseiso=""
if [ -f "$W/disc.iso" ]; then
  fuseiso -n "$W/disc.iso" /mnt/disc -f >/dev/null 2>&1 &
  fuseiso=$!
  echo $fuseiso >"$W/fuseiso.pid"
  i=0
  until grep -q ' /mnt/disc ' /proc/self/mountinfo; do
    i=$((i + 1))
    if [ $i -gt 100 ]; then
      kill $fuseiso
      echo "fuseiso did not mount" >&2
      exit 97
    fi
    sleep 0.1
  done
fi
status=0
python3 "$covered_run" /mnt/w/rt "$@" || status=$?
if [ -n "$fuseiso" ]; then
  kill $fuseiso
  wait $fuseiso || true
fi
exit $status
INNER

  TERM=xterm python3 "$pty_session" --timeout 120 --exit-status \
    --stdout "$work/out" --text "$work/screen" \
    ${with_iso:+"wait:Attempt search anyway" "type:y"} \
    -- unshare -m --propagation private sh "$work/inner.sh" "$work" "$covered_run" zq
  status=$?
  [ -f "$work/fuseiso.pid" ] && fuseiso_pid=$(cat "$work/fuseiso.pid")
  if [ "$status" = 97 ]; then
    skip "disc image: FUSE cannot mount here"
  elif [ "$status" != 0 ]; then
    fail "the run in its own mount namespace: status $status"
    cat -A "$work/screen" | tail -n 20 >&2
  else
    if grep -qa $'^Checking local drive C:\r$' "$work/out"; then
      pass "the root file system is searched as C:"
    else
      fail "no Checking line for C:"
      cat -A "$work/out" >&2
    fi
    if [ -n "$with_iso" ]; then
      letter=$(grep -aoE "Searching CD-ROM drive [D-Z]: will take several minutes\." "$work/screen" |
        head -n 1 | cut -c 24)
      if [ -z "$letter" ]; then
        fail "the disc image was not asked about as the CD-ROM drive"
        cat -A "$work/screen" | tail -n 20 >&2
      else
        expected=$(printf '%s\r\n' "Checking CD-ROM drive $letter:" \
          "$letter:\\ZQ-ON-DISC.TXT a 03/14/2024 09:12          6" \
          "$letter:\\SUB\\ZQ DEEP ÜNï.TXT  a 03/14/2024 09:12          3")
        output=$(cat "$work/out")
        if [[ "$output" == *"$expected"* ]]; then
          pass "the fuseiso image is the CD-ROM drive $letter: and is searched after y"
        else
          fail "the hits on the disc image differ"
          cat -A "$work/out" >&2
        fi
      fi
    elif grep -qa "CD-ROM" "$work/out"; then
      fail "a CD-ROM drive without a disc"
    fi
  fi
fi

e2e_finish "mounted drives"
