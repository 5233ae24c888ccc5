# shellcheck shell=bash
# Names that would drive a terminal, and the exact hit lines the output
# stream must give for them on both hosts: each control character as the
# screen shows it, so that every hit is one line. Sourced; the caller
# gives `work`, `pass` and `fail`.
#
#   control_names_make ROOT HOST   the files below ROOT (HOST linux or windows)
#   control_names_check NAME OUT DRIVE HOST   the hit lines in OUT, run with
#                                             the search text $control_names_text
#
# Windows holds no name with a code from 1 to 31 and opens no path through
# one (Wine lists such a directory of the Unix file system but refuses
# every path below it): there these names are files only.

# The search text: every file of the table, and nothing else of a drive.
control_names_text=ctl-

# tag, the name (a printf format), the name as the stream shows it (upper
# case, each control character as the glyph the screen shows), and c0 for
# a name holding a code from 1 to 31.
control_names_table=(
  'lf|new\nline.txt|NEW◙LINE.TXT|c0'
  'cr|car\rriage.txt|CAR♪RIAGE.TXT|c0'
  'cr-lf|two\r\nlines|TWO♪◙LINES|c0'
  'csi|\033[31mred\033[0m|←[31MRED←[0M|c0'
  'osc-title|\033]0;title\a|←]0;TITLE•|c0'
  'bel|bell\a\a|BELL••|c0'
  'bs|back\b\b\bspace|BACK◘◘◘SPACE|c0'
  'tab|tab\tstop|TAB○STOP|c0'
  'del|del\177ete|DEL⌂ETE|'
  'c1-csi|c1-\302\23331m|C1-�31M|'
  'c1-nel|nel\302\205line|NEL�LINE|'
)

# True when the name of row kind $1 is a directory on host $2.
control_names_as_directory() {  # c0 host
  [ "$2" != windows ] || [ "$1" != c0 ]
}

# The bytes of printf format $1, trailing line feeds kept.
control_names_bytes() {
  local bytes
  # shellcheck disable=SC2059
  bytes=$(printf "$1"; printf x)
  printf '%s' "${bytes%x}"
}

# Each name as a file in a directory ctl-fN, and as a directory in ctl-dN
# holding a file "in"; modified 03/14/2024 09:12 UTC.
control_names_make() {  # root host
  local i=0 row tag format shown kind name
  for row in "${control_names_table[@]}"; do
    IFS='|' read -r tag format shown kind <<<"$row"
    i=$((i + 1))
    name=$(control_names_bytes "$format")
    mkdir -p "$1/ctl-f$i"
    printf 'x' >"$1/ctl-f$i/$name"
    touch -d @1710407550 "$1/ctl-f$i/$name"
    if control_names_as_directory "$kind" "$2"; then
      mkdir -p "$1/ctl-d$i/$name"
      printf 'xy' >"$1/ctl-d$i/$name/in"
      touch -d @1710407550 "$1/ctl-d$i/$name/in"
    fi
  done
}

# The hit lines of drive DRIVE on HOST, sorted, into $work/control-expected.
control_names_expected() {  # drive host
  local i=0 row tag format shown kind
  for row in "${control_names_table[@]}"; do
    IFS='|' read -r tag format shown kind <<<"$row"
    i=$((i + 1))
    printf '%s\r\n' "$1:\\CTL-F$i\\$shown  a 03/14/2024 09:12          1"
    if control_names_as_directory "$kind" "$2"; then
      printf '%s\r\n' "$1:\\CTL-D$i\\$shown\\IN  a 03/14/2024 09:12          2"
    fi
  done | LC_ALL=C sort >"$work/control-expected"
}

# Checks OUT, standard output of a run that searched drive DRIVE for
# $control_names_text: its hit lines are exactly the table's, byte for
# byte, and no byte of it but the CR LF of its line ends is a control.
control_names_check() {  # name out drive host
  local name=$1 out=$2 drive=$3
  control_names_expected "$drive" "$4"
  grep -a "^$drive:" "$out" | LC_ALL=C sort >"$work/control-got"
  if cmp -s "$work/control-expected" "$work/control-got"; then
    pass "$name: each hostile name gives one hit line, its controls as the screen's glyphs"
  else
    fail "$name: the hit lines of the hostile names differ"
    diff <(cat -A "$work/control-expected") <(cat -A "$work/control-got") >&2
  fi
  if python3 - "$out" <<'PYTHON'; then
import re, sys
data = open(sys.argv[1], "rb").read()
# A control byte other than the CR LF of a line end, or a C1 control.
bare = re.sub(rb"\r\n", b"", data)
sys.exit(1 if re.search(rb"[\x00-\x1f\x7f]|\xc2[\x80-\x9f]", bare) else 0)
PYTHON
    pass "$name: the stream holds no control character but its line ends"
  else
    fail "$name: a control character reaches standard output"
    grep -a "^$drive:" "$out" | cat -A >&2
  fi
}
