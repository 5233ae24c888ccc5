# shellcheck shell=bash
# Sourced by tests/windows/run: the zip that cpack makes from the Windows
# build, as a user meets it: nameseek-<version>-windows-x64.zip unpacks to
# a folder of that name holding nameseek.exe, README.txt and LICENSE.txt
# (Windows text, every line ended by CR LF), and the nameseek.exe from it
# runs a search.
#
#   check_windows_zip BUILD-DIRECTORY
# Needs pass, fail, $work, the prefix of wine_prefix.sh with the fixtures
# of nameseek_e2e.sh.

check_windows_zip() {  # build
  local build=$1 version folder zip
  version=$(wine_for 60 "$build/nameseek.exe" --version </dev/null 2>/dev/null | tr -d '\r' | cut -d' ' -f2)
  folder="nameseek-$version-windows-x64"
  zip="$build/$folder.zip"
  rm -f "$zip"
  if ! (cd "$build" && cpack) >"$work/cpack.log" 2>&1 || [ ! -f "$zip" ]; then
    fail "cpack made no $folder.zip"
    cat "$work/cpack.log" >&2
    return
  fi
  pass "cpack makes $folder.zip"

  local unpacked="$WINEPREFIX/drive_c/unpacked"
  if python3 - "$zip" "$folder" "$unpacked" <<'PYTHON'; then
import sys, zipfile
zip_path, folder, target = sys.argv[1:]
z = zipfile.ZipFile(zip_path)
names = sorted(n for n in z.namelist() if not n.endswith("/"))
want = sorted(f"{folder}/{n}" for n in ("nameseek.exe", "README.txt", "LICENSE.txt"))
ok = True
if names != want:
    print("the zip holds", names, "not", want); ok = False
for text in ("README.txt", "LICENSE.txt"):
    data = z.read(f"{folder}/{text}")
    if not data.endswith(b"\r\n") or data.count(b"\n") != data.count(b"\r\n"):
        print(text, "has a line not ended by CR LF"); ok = False
    try:
        data.decode("ascii")
    except UnicodeDecodeError:
        print(text, "is not plain ASCII text"); ok = False
readme = z.read(f"{folder}/README.txt").decode("ascii", "replace")
if "Installing and removing" not in readme or "LICENSE.txt" not in readme:
    print("README.txt does not tell how to install and remove nameseek"); ok = False
if "MIT License" not in z.read(f"{folder}/LICENSE.txt").decode("ascii", "replace"):
    print("LICENSE.txt is not the MIT licence"); ok = False
z.extractall(target)
sys.exit(0 if ok else 1)
PYTHON
    pass "the zip holds nameseek.exe, a README and the licence as Windows text"
  else
    fail "the zip's content"
  fi

  local out="$work/zip-out"
  wine_for 120 "$unpacked/$folder/nameseek.exe" zq-lower e: </dev/null >"$out" 2>/dev/null
  if grep -qaxF $'E:\\ZQ-LOWER.TXT a 03/14/2024 09:12          5\r' "$out"; then
    pass "the nameseek.exe of the zip runs a search"
  else
    fail "the nameseek.exe of the zip"
    cat -A "$out" >&2
  fi
}
