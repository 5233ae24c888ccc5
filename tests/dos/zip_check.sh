# shellcheck shell=bash
# Sourced by tests/dos/run: the zip that cpack makes from the DOS build, as
# a user meets it: nameseek-<version>-dos.zip holds, at its top, the 8.3
# names NAMESEEK.EXE, README.TXT and LICENSE.TXT (DOS text, every line
# ended by CR LF, plain ASCII), the README telling what the program needs
# and how to run it in DOSBox and on FreeDOS or MS-DOS; and the NAMESEEK.EXE
# from it runs a search in DOSBox.
#
#   check_dos_zip BUILD-DIRECTORY EXECUTABLE
# Needs pass, fail, $work and dos_session.

check_dos_zip() {  # build executable
  local build=$1 exe=$2 version zip
  version=$(sed -n 's/.*kVersion = "\(.*\)".*/\1/p' "$checkout/src/driver/banner_texts.h")
  zip="$build/nameseek-$version-dos.zip"
  rm -f "$zip"
  if ! (cd "$build" && cpack) >"$work/cpack.log" 2>&1 || [ ! -f "$zip" ]; then
    fail "cpack made no nameseek-$version-dos.zip"
    cat "$work/cpack.log" >&2
    return
  fi
  pass "cpack makes nameseek-$version-dos.zip"

  local unpacked="$work/unpacked"
  if python3 - "$zip" "$exe" "$unpacked" "$(basename "$exe")" <<'PYTHON'; then
import re, sys, zipfile
zip_path, exe, target, exe_name = sys.argv[1:]
z = zipfile.ZipFile(zip_path)
names = sorted(z.namelist())
want = sorted([exe_name, "README.TXT", "LICENSE.TXT"])
ok = True
if names != want:
    print("the zip holds", names, "not", want); ok = False
for name in names:
    if not re.fullmatch(r"[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?", name):
        print(name, "is not a DOS name"); ok = False
if z.testzip() is not None:
    print("the zip is damaged"); ok = False
for text in ("README.TXT", "LICENSE.TXT"):
    data = z.read(text) if text in names else b""
    if not data.endswith(b"\r\n") or data.count(b"\n") != data.count(b"\r\n"):
        print(text, "has a line not ended by CR LF"); ok = False
    try:
        data.decode("ascii")
    except UnicodeDecodeError:
        print(text, "is not plain ASCII text"); ok = False
readme = z.read("README.TXT").decode("ascii", "replace") if "README.TXT" in names else ""
for needed in ("386", "DOSBox", "FreeDOS", "MS-DOS", "MSCDEX", "Program too big", "LICENSE.TXT"):
    if needed not in readme:
        print("README.TXT does not mention", needed); ok = False
licence = z.read("LICENSE.TXT").decode("ascii", "replace") if "LICENSE.TXT" in names else ""
if "MIT License" not in licence:
    print("LICENSE.TXT is not the MIT licence"); ok = False
if exe_name in names and z.read(exe_name) != open(exe, "rb").read():
    print(exe_name, "in the zip is not the build's"); ok = False
z.extractall(target)
sys.exit(0 if ok else 1)
PYTHON
    pass "the zip holds the program, a README and the licence as DOS text"
  else
    fail "the zip's content"
    return
  fi

  local tree="$work/zip-tree"
  mkdir -p "$tree"
  dated "$tree/ZQZIP.TXT" "2024-03-14 09:12" 5
  dos_session 60 "$unpacked" "mount d $tree" "NAMESEEK ZQZIP D: > OUT.TXT"
  if [ -f "$unpacked/OUT.TXT" ] &&
    grep -qaxF $'D:\\ZQZIP.TXT a 03/14/2024 09:12          5\r' "$unpacked/OUT.TXT"; then
    pass "the NAMESEEK.EXE of the zip runs a search in DOSBox"
  else
    fail "the NAMESEEK.EXE of the zip (DOSBox status $dos_status)"
    cat -A "$unpacked/OUT.TXT" >&2 2>/dev/null
  fi
}
