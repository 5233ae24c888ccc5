#!/bin/bash
# Hostile names, searched by the installed binary with standard output to
# a file and no terminal: every byte a Linux name can hold, invalid UTF-8,
# names of 255 bytes, a path of 4000 bytes and 100 levels (and one beyond
# PATH_MAX, and one beyond 32 KiB), names that differ only in case (at 253
# to 255 bytes too), names holding "*", "?", "\" and ":", and a name "\"
# beside the path it spells. Every file must be listed exactly once, with
# its own hit line: each file has a size of its own, so a hit line that
# shows another file's details is seen. A host name's "\" shows in its DOS
# name as "＼" (U+FF3C), so that a DOS path names one entry; in standard
# output a control character of a name shows as on the screen (code page
# 437 glyphs, "�" for a C1 control), so that each hit is one line. The
# files of a group named "...-in-order" are listed in their directory's
# order.
#
#   hostile_names_test.sh /path/to/installed/nameseek
set -u

here=$(dirname "$(realpath "$0")")
. "$here/e2e_common.sh"
e2e_start hostile-names "$@"
trap 'rm -rf "$work"' EXIT

# The fixture and the checks: "make DIR" builds the drive and writes the
# expected hit lines, group by group; "check OUT" compares standard output
# with them and prints one line per group: "ok GROUP" or "bad GROUP ...".
cat >"$work/names.py" <<'PYTHON'
import os, sys

STAMP = 1710407550          # 03/14/2024 09:12 in UTC
DATE_TIME = b"03/14/2024 09:12"
SEVEN = dict(zip("üéäåçöñ", "ÜÉÄÅÇÖÑ"))

def character_length(name, i):
    """Bytes of the valid UTF-8 character at i, 0 for a byte that starts none."""
    for n in range(1, 5):
        try:
            if len(name[i:i + n].decode("utf-8")) == 1 and i + n <= len(name):
                return n
        except UnicodeDecodeError:
            pass
    return 0

BACKSLASH_STAND_IN = "\uff3c"

def dos_upper(name):
    """The shared upper-casing rule, character by character, with "\\" as
    its stand-in."""
    out, i = bytearray(), 0
    while i < len(name):
        n = character_length(name, i)
        if n == 0:
            out.append(name[i]); i += 1; continue
        ch = name[i:i + n].decode("utf-8")
        if "a" <= ch <= "z":
            ch = ch.upper()
        ch = SEVEN.get(ch, ch)
        if ch == "\\":
            ch = BACKSLASH_STAND_IN
        out += ch.encode("utf-8"); i += n
    return bytes(out)

# The code page 437 glyphs of codes 0 to 31.
GLYPHS = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"

def on_stream(text):
    """A text as the output stream writes it: each control character (codes
    0 to 31 and 127, the C1 controls U+0080 to U+009F) as the screen shows
    it, every other byte as it is."""
    out, i = bytearray(), 0
    while i < len(text):
        n = character_length(text, i)
        if n == 0:
            out.append(text[i]); i += 1; continue
        ch = text[i:i + n].decode("utf-8")
        if ord(ch) < 0x20:
            ch = GLYPHS[ord(ch)]
        elif ch == "\x7f":
            ch = "⌂"
        elif 0x80 <= ord(ch) <= 0x9f:
            ch = "\ufffd"
        out += ch.encode("utf-8"); i += n
    return bytes(out)

def size_field(n):
    text = f"{n:,}".encode()
    return b" " * (10 - len(text)) + text if len(text) <= 10 else b"%" + text

class Drive:
    def __init__(self, root):
        self.root = root.encode()
        self.groups = {}
        self.next_size = 1

    def file(self, group, host_dirs, name):
        """A file below the root: host_dirs a list of names, as is name."""
        size = self.made_file(os.path.join(self.root, *host_dirs), name)
        self.groups.setdefault(group, []).append(lambda: self.line(host_dirs, name, size))

    def dos_name(self, host_dirs, name):
        """The DOS name of entry `name`: its upper case, and for each later
        entry (in directory order) that upper-cases alike, "~2", "~3"..."""
        taken, own = set(), {}
        listed = os.listdir(os.path.join(self.root, *host_dirs))
        for host in listed:
            if dos_upper(host) not in taken:
                taken.add(dos_upper(host)); own[host] = dos_upper(host)
        for host in listed:
            if host in own:
                continue
            n = 2
            while dos_upper(host) + b"~%d" % n in taken:
                n += 1
            own[host] = dos_upper(host) + b"~%d" % n
            taken.add(own[host])
        return own[name]

    def line(self, host_dirs, name, size):
        parts = host_dirs + [name]
        dos = b"C:" + b"".join(b"\\" + self.dos_name(parts[:i], parts[i]) for i in range(len(parts)))
        separator = b"  " if host_dirs else b" "
        return on_stream(dos) + separator + b"a " + DATE_TIME + b" " + size_field(size)

    def files_in_order(self, group, host_dirs, names, not_first):
        """Files made in the order of `names`, expected in the order their
        directory gives; more are made while `not_first` comes first there."""
        d = os.path.join(self.root, *host_dirs)
        made, sizes = list(names), {}
        for name in names:
            sizes[name] = self.made_file(d, name)
        while os.listdir(d)[0] == not_first:
            extra = b"zq-more-%d" % len(made)
            made.append(extra)
            sizes[extra] = self.made_file(d, extra)
        for name in os.listdir(d):
            self.groups.setdefault(group, []).append(
                lambda name=name: self.line(host_dirs, name, sizes[name]))

    def made_file(self, d, name):
        """A file of the next size in directory d; its size."""
        size = self.next_size
        self.next_size += 1
        os.makedirs(d, exist_ok=True)
        path = os.path.join(d, name)
        with open(path, "wb") as f:
            f.write(b"x" * size)
        os.utime(path, (STAMP, STAMP))
        return size

    def deep(self, group, top, levels, width, name, below=None):
        """A file at the bottom of `levels` directories of `width`-byte names,
        made one level at a time (the host path may pass PATH_MAX), and with
        `below`, a subdirectory of that name beside it holding the same
        file; the length of the file's DOS path."""
        dirs = [(b"%s%03d-" % (top, i)).ljust(width, b"x") for i in range(levels)]
        fd = os.open(self.root, os.O_RDONLY | os.O_DIRECTORY)
        for d in dirs:
            os.mkdir(d, dir_fd=fd)
            nfd = os.open(d, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd); fd = nfd
        length = self.deep_file(group, fd, dirs, name)
        if below is not None:
            os.mkdir(below, dir_fd=fd)
            nfd = os.open(below, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd); fd = nfd
            self.deep_file(group, fd, dirs + [below], name)
        os.close(fd)
        return length

    def deep_file(self, group, fd, dirs, name):
        """File `name` in directory fd, whose host names are `dirs`; the
        length of its DOS path."""
        size = self.next_size
        self.next_size += 1
        f = os.open(name, os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd)
        os.write(f, b"x" * size); os.close(f)
        os.utime(name, (STAMP, STAMP), dir_fd=fd)
        dos = b"C:" + b"".join(b"\\" + dos_upper(p) for p in dirs + [name])
        line = on_stream(dos) + b"  a " + DATE_TIME + b" " + size_field(size)
        self.groups.setdefault(group, []).append(lambda: line)
        return len(dos)

def make(root, expected):
    drive = Drive(root)
    os.makedirs(root, exist_ok=True)
    # Every byte but NUL and "/", between two ordinary parts of the name.
    for b in range(1, 256):
        if b != 0x2F:
            drive.file("every-byte", [b"bytes"], b"zq-%02x-" % b + bytes([b]) + b"-end")
    # Invalid UTF-8 of every kind, and valid letters beside it.
    for name in [b"zq-\x80-lone-continuation", b"zq-\xc3-cut-two", b"zq-\xe6\x97-cut-three",
                 b"zq-\xf0\x9f\x98-cut-four", b"zq-\xc0\xaf-overlong", b"zq-\xe0\x80\xaf-overlong3",
                 b"zq-\xed\xa0\x80-surrogate", b"zq-\xf4\x90\x80\x80-above", b"zq-\xf5\xff\xfe",
                 b"zq-\xc3z-raw-then-letter", b"zq-\xc3\xc3\xbc-raw-then-u-umlaut",
                 "zq-üéäåçöñ-ÿàß".encode(), "zq-日本語-Ελληνικά".encode()]:
        drive.file("invalid-utf8", [b"utf8"], name)
    # Names of the longest length a Linux name may have.
    for name in [b"zq" + b"a" * 253, ("zq" + "日" * 84 + "a").encode(), ("zq-" + "é" * 126).encode()]:
        assert len(name) == 255, len(name)
        drive.file("255-bytes", [b"long"], name)
    # A path of about 4000 bytes in 100 levels, and one past PATH_MAX.
    length = drive.deep("100-levels", b"zd", 100, 39, b"zq-deep.txt")
    assert 3900 <= length <= 4100, length
    drive.deep("past-path-max", b"ze", 120, 56, b"zq-far.txt")
    # A DOS path past 32 KiB, and a subdirectory whose own path passes it.
    length = drive.deep("past-32-kib", b"zf", 130, 250, b"zq-".ljust(250, b"f"),
                        below=b"zq-below-".ljust(250, b"b"))
    assert length > 32 * 1024, length
    # "*", "?", "\" and ":" inside names, with no name that they could be
    # taken for beside them.
    for name in [b"zq*", b"zq?", b"a*b?c", b"zq:x", b"x\\y", b"zq\\x\\y", b"*", b"?", b":", b"\\", b"\\\\"]:
        drive.file("wild-alone", [b"wild"], name)
    # The same, with names beside them that they match as wildcards.
    for name in [b"zq*", b"zqaaa", b"zq?", b"zqb", b"zq*.*", b"zqc.d"]:
        drive.file("wild-beside-matches", [b"match"], name)
    # A file named "*.*" beside other files, and in its directory's order
    # between two of them.
    for name in [b"*.*", b"zq1", b"zq2"]:
        drive.file("named-star-dot-star", [b"stardot"], name)
    drive.files_in_order("star-dot-star-in-order", [b"starorder"], [b"a", b"*.*", b"b"], b"*.*")
    # Names ending in "\" or ":" beside names that such a pattern finds.
    for name in [b"zq\\", b"zq\\x", b"zq:", b"zq:x", b"zqy"]:
        drive.file("ends-in-separator", [b"ending"], name)
    # A name holding "\" beside a directory that the name's first part names.
    drive.file("backslash-beside-directory", [b"bs", b"zq"], b"inner")
    drive.file("backslash-beside-directory", [b"bs"], b"zq\\inner")
    # Names holding "\" beside the paths they spell: a directory a\b beside
    # a directory a holding b, and a file a\c beside a file c in a.
    drive.file("backslash-beside-path", [b"bsp", b"a\\b"], b"f1")
    drive.file("backslash-beside-path", [b"bsp", b"a", b"b"], b"f2")
    drive.file("backslash-beside-path", [b"bsp"], b"a\\c")
    drive.file("backslash-beside-path", [b"bsp", b"a"], b"c")
    # A directory whose name holds "\" and "*".
    drive.file("wild-directory", [b"wdir", b"zq\\*.*"], b"inside")
    drive.file("wild-directory", [b"wdir", b"zq\\*.*", b"x:y?"], b"deeper")
    # Files and directories that differ only in case.
    for name in [b"zqcase.txt", b"ZQCASE.TXT", b"Zqcase.Txt"]:
        drive.file("case-files", [b"case"], name)
    for d, name in [(b"zqdir", b"one"), (b"ZQDIR", b"two"), (b"ZqDir", b"three")]:
        drive.file("case-directories", [b"casedir", d], name)
    # The same at 253 to 255 bytes, where the later twin's DOS name, with
    # its "~2", is longer than any host name; a directory twin holds a
    # subtree.
    for length in (253, 254, 255):
        low = (b"zq%d-" % length).ljust(length, b"t")
        for name in (low, low.upper()):
            drive.file("long-case-files", [b"longcase"], name)
            drive.file("long-case-directories", [b"longcasedir", name], b"inside")
            drive.file("long-case-directories", [b"longcasedir", name, b"sub"], b"deeper")
    with open(expected, "wb") as f:
        for group, lines in drive.groups.items():
            for line in lines:
                f.write(b"%s %s\n" % (group.encode(), line().hex().encode()))

def shown(lines):
    """Lines for a message, each long one cut in its middle."""
    return b" | ".join(l if len(l) <= 200 else l[:100] + b"..." + l[-80:] for l in lines)[:1400]

def first_directory(line):
    return line.split(b"\\")[1]

def check(expected_file, out_file):
    expected, group_of = {}, {}
    with open(expected_file, "rb") as f:
        for row in f.read().split(b"\n"):
            if row:
                group, hex_line = row.split(b" ")
                line = bytes.fromhex(hex_line.decode())
                expected.setdefault(group.decode(), []).append(line)
                group_of[first_directory(line)] = group.decode()
    lines = open(out_file, "rb").read().split(b"\r\n")
    if len(lines) < 3 or lines[-1] != b"" or lines[-3] != b"" or not lines[-2].startswith(b"Complete in "):
        print("bad end-of-output the last lines are %r" % lines[-3:])
    got, unclaimed = {}, []
    for line in lines[:-3]:
        group = group_of.get(first_directory(line)) if line.count(b"\\") > 1 else None
        if group:
            got.setdefault(group, []).append(line)
        else:
            unclaimed.append(line)
    for group, want in expected.items():
        have = got.get(group, [])
        missing = sorted(set(l for l in want if want.count(l) > have.count(l)))
        extra = sorted(set(l for l in have if have.count(l) > want.count(l)))
        if not missing and not extra and group.endswith("-in-order") and have != want:
            print("bad", group, "out of their directory's order:", shown(have),
                  "expected:", shown(want))
        elif not missing and not extra:
            print("ok", group, len(want))
        else:
            print("bad", group, "missing:", shown(missing), "unexpected:", shown(extra))
    if unclaimed:
        print("bad unclaimed-lines", shown(unclaimed))

if sys.argv[1] == "make":
    make(sys.argv[2], sys.argv[3])
else:
    check(sys.argv[2], sys.argv[3])
PYTHON

python3 "$work/names.py" make "$work/c" "$work/expected" || { fail "the fixture could not be made"; exit 1; }

# "\" is in every path: every file of the drive is a hit.
NAMESEEK_DRIVES="C=$work/c" timeout 120 setsid -w "$bin" '\' c: </dev/null >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 0 ] || fail "exit status $status"

python3 "$work/names.py" check "$work/expected" "$work/out" >"$work/result" ||
  fail "the check of standard output did not run"
while read -r verdict group rest; do
  if [ "$verdict" = ok ]; then
    pass "$group: each of $rest files listed exactly once with its own hit line"
  else
    fail "$group: $rest"
  fi
done <"$work/result"

# The alert: the nine names holding a code from 1 to 9 are each written
# once to the screen's lines (standard error, no terminal), with the codes
# as glyphs.
alerts=$(grep -ac '^C:\\BYTES\\ZQ-0[1-9]-' "$work/err")
if [ "$alerts" = 9 ]; then pass "the nine control-character names raise their alert once each"; else
  fail "alerts for control-character names: $alerts, expected 9"; fi
if LC_ALL=C grep -aq $'[\x01-\x09\x0b-\x1f\x7f]' "$work/err"; then
  fail "raw control codes in the screen's lines on standard error"
else
  pass "the screen's lines hold no raw control code"
fi

e2e_finish "names"
