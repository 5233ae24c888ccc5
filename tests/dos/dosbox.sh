# shellcheck shell=bash
# Sourced by the DOS tests: runs DOS commands in Debian's DOSBox, headless
# (SDL's dummy video and audio drivers), from a configuration of the tests'
# own: the fastest emulated processor, no sound devices, no mouse capture,
# DOS 5 as DOSBox reports it unless a command says otherwise. Every run has
# a time limit; DOSBox's HOME is the work directory, so that it writes no
# configuration of its own into the user's.
#
#   dos_session LIMIT DIR COMMAND...
# mounts DIR as drive C:, makes it the current drive, and runs the commands
# in order from a batch file there, RUN.BAT, with echo off (so that nothing
# of the batch file reaches the screen); then DOSBox ends. (DOSBox takes no
# more than a few commands from its command line, and ignores the rest.) A
# command's standard output goes to a file only where the command
# redirects it (`NAMESEEK X D: > OUT.TXT`). Sets $dos_status: 0, or 124
# when DOSBox did not end within LIMIT seconds. Needs $work; DOSBox's own
# messages go to $work/dosbox.log.

dos_conf() {  # file
  cat >"$1" <<'CONF'
[sdl]
fullscreen=false
autolock=false
waitonerror=false
priority=normal,normal
[dosbox]
machine=svga_s3
memsize=16
[render]
frameskip=0
[cpu]
core=auto
cputype=auto
cycles=max
[mixer]
nosound=true
[midi]
mpu401=none
mididevice=none
[sblaster]
sbtype=none
oplmode=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[joystick]
joysticktype=none
[serial]
serial1=disabled
serial2=disabled
[dos]
xms=true
ems=true
umb=true
keyboardlayout=none
[ipx]
ipx=false
[autoexec]
CONF
}

dos_session() {  # limit dir command...
  local limit=$1 dir=$2
  shift 2
  local conf="$work/dosbox.conf"
  [ -f "$conf" ] || dos_conf "$conf"
  mkdir -p "$work/dosbox-home"
  {
    printf '@echo off\r\n'
    printf '%s\r\n' "$@"
    # A batch file started from another takes its place: DOSBox's start-up
    # batch file never goes on after RUN.BAT, so RUN.BAT ends DOSBox.
    printf 'exit\r\n'
  } >"$dir/RUN.BAT"
  HOME="$work/dosbox-home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout -s KILL "$limit" dosbox -conf "$conf" -noconsole -c "@echo off" \
    -c "mount c $dir > NUL" -c "c:" -c "RUN.BAT" </dev/null >>"$work/dosbox.log" 2>&1
  dos_status=$?
  [ "$dos_status" = 137 ] && dos_status=124
  return 0
}
