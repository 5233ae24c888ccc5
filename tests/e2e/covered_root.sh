# shellcheck shell=bash disable=SC2034 # covered_run is for the scripts that source this
# A run of nameseek with the machine's own drive map that walks nothing of
# the machine: in a mount namespace of its own, covered_run.py covers every
# top-level directory of the root but /proc, /sys, /dev and /mnt with an
# empty memory file system and runs a copy of nameseek that needs no /usr
# and no /lib, which covered_runtime makes.
# Sourced:  . "$here/covered_root.sh"; covered_runtime DIR BINARY; then, in
# the namespace, with DIR reachable below /mnt:
#   python3 "$here/covered_run.py" DIR ARG...

covered_run="$(realpath "$(dirname "${BASH_SOURCE[0]}")")/covered_run.py"

# covered_runtime DIR BINARY: the copy of BINARY in DIR, with its
# libraries, its loader and the xterm entry of the terminal database.
covered_runtime() {
  local rt=$1 binary=$2 xterm_entry
  mkdir -p "$rt/terminfo/x"
  cp "$binary" "$rt/nameseek"
  ldd "$binary" | awk '$2 == "=>" && $3 ~ /^\// { print $3 }' | xargs -r cp -L -t "$rt"
  cp -L "$(ldd "$binary" | awk '$1 ~ /^\// { print $1 }')" "$rt/ld.so"
  xterm_entry=$(find /usr/share/terminfo /lib/terminfo /etc/terminfo -name xterm -type f 2>/dev/null |
    head -n 1)
  if [ -n "$xterm_entry" ]; then cp "$xterm_entry" "$rt/terminfo/x/xterm"; fi
}
