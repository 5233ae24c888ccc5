# shellcheck shell=bash
# Sourced by the Windows tests: a Wine prefix of their own, made in a
# temporary directory, with drive letters mapped to directories through
# its dosdevices links and drive types set in its registry, so that the
# Windows programs see C: (the prefix's own), D: a CD-ROM drive, E: a
# local drive and N: a network drive. Wine runs headless: console
# programs need no display, and its messages are silenced.
#
#   work=...; . wine_prefix.sh; make_wine_prefix; ...; end_wine
#
# Needs $work (an empty directory that the caller removes); sets
# WINEPREFIX and the fixture directories $disc_tree, $local_tree, $share_tree.

export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and asking for them would wait.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="$work/prefix"
unset DISPLAY WAYLAND_DISPLAY

disc_tree="$work/disc"
local_tree="$work/local"
share_tree="$work/share"

# Runs wine with a time limit; its status.
wine_for() {  # seconds program args...
  local seconds=$1
  shift
  timeout -k 5 "$seconds" wine "$@"
}

make_wine_prefix() {
  mkdir -p "$disc_tree" "$local_tree" "$share_tree"
  if ! timeout -k 5 180 wineboot -i >"$work/wineboot.log" 2>&1; then
    echo "wineboot failed:" >&2
    tail -20 "$work/wineboot.log" >&2
    return 1
  fi
  local devices="$WINEPREFIX/dosdevices"
  # Z: would be the whole root file system: a search of every drive must
  # see only the test's own.
  rm -f "$devices/z:"
  ln -sfn "$disc_tree" "$devices/d:"
  ln -sfn "$local_tree" "$devices/e:"
  ln -sfn "$share_tree" "$devices/n:"
  wine_for 60 reg add 'HKLM\Software\Wine\Drives' /v d: /d cdrom /f >/dev/null 2>&1 &&
    wine_for 60 reg add 'HKLM\Software\Wine\Drives' /v n: /d network /f >/dev/null 2>&1 || return 1
  # The drive types are read when Wine starts its services: start them
  # again, and keep the server running for the programs that follow.
  wineserver -k
  wineserver -w
  wineserver -p
}

end_wine() {
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
}
