#!/bin/bash
# Names that would drive a terminal, searched by the installed binary with
# standard output a terminal: escape sequences, every C1 control (as UTF-8
# and as raw bytes), the bidirectional overrides and isolates, and the C0
# controls. None may reach the terminal raw: each is shown as its glyph or
# a visible mark. The bytes the program sends are checked on a
# pseudo-terminal, and the screen that a real terminal emulator (tmux)
# shows afterwards is checked row by row.
#
#   terminal_names_test.sh /path/to/installed/nameseek
set -u

here=$(dirname "$(realpath "$0")")
. "$here/e2e_common.sh"
e2e_start terminal-names "$@"
export TERM=xterm
socket="nameseek-terminal-names-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# "make DIR" builds the drive and writes each name's visible form, one a
# line, to DIR.visible; "stream FILE" checks the bytes sent to the
# terminal; "screen FILE" checks the rows a terminal emulator shows.
cat >"$work/terminal.py" <<'PYTHON'
import os, re, sys

SEVEN = dict(zip("üéäåçöñ", "ÜÉÄÅÇÖÑ"))
C0_GLYPHS = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
MARK = "\ufffd"

def characters(name):
    """(text, is_raw) for each character of a name, as the program decodes it."""
    i = 0
    while i < len(name):
        for n in range(1, 5):
            try:
                ch = name[i:i + n].decode("utf-8")
                if len(ch) == 1:
                    yield ch, False
                    i += n
                    break
            except UnicodeDecodeError:
                pass
        else:
            yield name[i:i + 1], True
            i += 1

def visible(name):
    """What the terminal must show for a name: upper-cased, every control a glyph."""
    out = []
    for ch, raw in characters(name):
        if raw:
            out.append(bytes(ch).decode("cp437"))
            continue
        if "a" <= ch <= "z":
            ch = ch.upper()
        ch = SEVEN.get(ch, ch)
        if ch == "\\":
            ch = "\uff3c"  # the stand-in of a host name's backslash
        cp = ord(ch)
        if cp < 0x20:
            ch = C0_GLYPHS[cp]
        elif cp == 0x7F:
            ch = "⌂"
        elif 0x80 <= cp <= 0x9F or 0x202A <= cp <= 0x202E or 0x2066 <= cp <= 0x2069:
            ch = MARK
        out.append(ch)
    return "".join(out)

def names(alerts):
    """The names; with `alerts`, also those that hold a code from 1 to 9,
    whose alert the program writes over the screen rows below it."""
    if alerts:
        yield b"zq-e0-\x1b]0;ZQTITLE\x07"
        yield b"zq-c0-07-\x07-end"
        yield b"zq-c0-08-\x08-end"
    yield b"zq-e1-\x1b[31mRED\x1b[0m"
    yield b"zq-e2-\x1b]0;ZQTITLE\x1b\\"
    yield b"zq-e3-\x1b[1;1HOVER"
    yield b"zq-e4-\x1b[2J\x1b[3J"
    yield b"zq-e5-\x1bc\x1b7\x1b8"
    yield b"zq-e6-\x1bP1$qm\x1b\\"
    for cp in range(0x80, 0xA0):
        yield b"zq-c1-%02x-" % cp + chr(cp).encode() + b"[1;1HC1"
    for b in range(0x80, 0xA0):
        yield b"zq-r-%02x-" % b + bytes([b]) + b"[1;1HRAW"
    for cp in list(range(0x202A, 0x202F)) + list(range(0x2066, 0x206A)):
        yield b"zq-bd-%04x-" % cp + chr(cp).encode() + b"gpj.exe"
    for b in [0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x18, 0x1A, 0x1B, 0x7F]:
        yield b"zq-c0-%02x-" % b + bytes([b]) + b"-end"

def make(root, alerts):
    os.makedirs(root)
    with open(root + ".visible", "w") as f:
        for name in names(alerts):
            open(os.path.join(root.encode(), name), "wb").close()
            f.write("C:\\" + visible(name) + "\n")

CONTROL_SEQUENCE = re.compile(rb"\x1b(\[[0-9;?]*[A-Za-z@]|\([B0]|[78=>])")

def stream(path, visible_file):
    data = open(path, "rb").read()
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        print("bad the terminal got invalid UTF-8 at byte", e.start, data[e.start - 20:e.start + 20])
        return
    print("ok the terminal gets valid UTF-8 only")
    bad = [c for c in text if 0x80 <= ord(c) <= 0x9F or 0x202A <= ord(c) <= 0x202E or 0x2066 <= ord(c) <= 0x2069]
    print(("bad C1 or bidirectional controls reach the terminal: %r" % bad[:5]) if bad
          else "ok no C1 and no bidirectional control reaches the terminal")
    rest = CONTROL_SEQUENCE.sub(b"", data)
    odd = sorted(set(re.findall(rb"[\x00-\x06\x08-\x09\x0b\x0c\x0e-\x1f\x7f]", rest)))
    print(("bad raw control codes reach the terminal: %r" % odd) if odd
          else "ok every ESC the terminal gets starts one of the program's own sequences")
    # The bell rings once for each alert, and never for a name's BEL.
    print("ok the bell rings once for each of the 3 alerts" if rest.count(b"\x07") == 3
          else "bad the bell rang %d times for 3 alerts" % rest.count(b"\x07"))
    # A cursor position starts a row of its own.
    plain = re.sub(rb"\x1b\[[0-9;]*H", b"\n", data)
    plain = CONTROL_SEQUENCE.sub(b"", plain).decode("utf-8").replace("\r", "")
    lines = plain.split("\n")
    missing = [v for v in open(visible_file).read().splitlines()
               if not any(l.startswith(v + " ") for l in lines)]
    print(("bad names not shown in their visible form: %r" % missing[:3]) if missing
          else "ok every name is shown in its visible form")

def screen(path, visible_file):
    rows = open(path, encoding="utf-8", errors="replace").read().split("\n")
    want = open(visible_file).read().splitlines()
    if not rows[0].startswith("nameseek") or "Dana R. Holcom" not in rows[0]:
        print("bad the banner's first row was overwritten: %r" % rows[0])
    else:
        print("ok the banner's first row stands")
    for v in want:
        n = sum(1 for r in rows if r.startswith(v + " "))
        if n != 1:
            print("bad the row of %r is shown %d times" % (v, n))
            return
    print("ok every name's row is on the screen once, in its visible form")
    strays = [r for r in rows if any(m in r for m in ("OVER", "RAW", "C1"))
              and not any(r.startswith(v + " ") for v in want)]
    print(("bad text of a name landed elsewhere: %r" % strays[:3]) if strays
          else "ok no text of a name landed anywhere else on the screen")

{"make": lambda: make(sys.argv[2], sys.argv[3] == "with-alerts"),
 "stream": lambda: stream(sys.argv[2], sys.argv[3]),
 "screen": lambda: screen(sys.argv[2], sys.argv[3])}[sys.argv[1]]()
PYTHON

report() {  # file: every line "ok ..." passes, "bad ..." fails
  while read -r verdict rest; do
    if [ "$verdict" = ok ]; then pass "$rest"; else fail "$rest"; fi
  done <"$1"
}

# C: holds every name; Q: the same but for those that raise an alert.
python3 "$work/terminal.py" make "$work/c" with-alerts &&
  python3 "$work/terminal.py" make "$work/q" without-alerts ||
  { fail "the fixture could not be made"; exit 1; }

# --- The bytes that reach the terminal -----------------------------------
NAMESEEK_DRIVES="C=$work/c" python3 "$here/pty_session.py" --rows 25 --cols 80 --timeout 120 \
  --screen "$work/stream" --report "$work/pty" 'wait:Complete in' -- "$bin" zq c:
if ! grep -qx 'status 0' "$work/pty"; then
  fail "on a terminal: $(tr '\n' ' ' <"$work/pty")"
else
  python3 "$work/terminal.py" stream "$work/stream" "$work/c.visible" >"$work/verdicts"
  report "$work/verdicts"
  grep -qx 'cursor visible' "$work/pty" && grep -qx 'modes restored' "$work/pty" ||
    fail "the terminal is not given back: $(tr '\n' ' ' <"$work/pty")"
fi

# --- The screen a terminal emulator shows --------------------------------
# Without alerts: an alert is written at the screen cursor, over the stream
# lines on the rows below it, as on the PC's console.
if ! command -v tmux >/dev/null; then
  echo "skip: the screen in a terminal emulator (no tmux)"
else
  rows=120
  tmux -L "$socket" -u -f /dev/null new-session -d -x 100 -y "$rows" -s hard \
    "NAMESEEK_DRIVES='C=$work/q' '$bin' zq c:; echo nameseek-ended-\$?; sleep 600"
  for _ in $(seq 1 600); do
    tmux -L "$socket" capture-pane -p -t hard >"$work/screen" 2>/dev/null
    grep -q 'nameseek-ended-' "$work/screen" && break
    sleep 0.2
  done
  if ! grep -q 'nameseek-ended-0' "$work/screen"; then
    fail "in tmux: the run did not end with status 0"
  else
    python3 "$work/terminal.py" screen "$work/screen" "$work/q.visible" >"$work/verdicts"
    report "$work/verdicts"
    title=$(tmux -L "$socket" display-message -p -t hard '#{pane_title}')
    case "$title" in
      *ZQTITLE*) fail "a name set the window title: $title" ;;
      *) pass "no name set the window title" ;;
    esac
    tmux -L "$socket" capture-pane -p -e -t hard >"$work/colours"
    if grep -qa $'\x1b\\[[0-9;]*31[m;]' "$work/colours"; then
      fail "a name set a colour on the screen"
    else
      pass "no name set a colour on the screen"
    fi
  fi
fi

e2e_finish "terminal"
