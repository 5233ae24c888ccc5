#!/bin/bash
# The Debian package as a user meets it: cpack in the release build tree
# makes nameseek_<version>_amd64.deb, which holds the binary in /usr/bin,
# the manual compressed in /usr/share/man/man1 and a copyright file naming
# the MIT licence, with a description and the dependencies dpkg-shlibdeps
# finds for every library the binary needs; lintian (where installed)
# finds no error; and dpkg installs it into a throwaway root, where the
# program runs and man finds its page, and removes it leaving no file
# behind. Skips, saying why, where dpkg is missing.
#
#   tests/package/deb_test.sh build/release
set -u

build=$(realpath "${1:?usage: deb_test.sh RELEASE-BUILD-DIRECTORY}")
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

for tool in dpkg dpkg-deb dpkg-shlibdeps cpack; do
  if ! command -v "$tool" >/dev/null; then
    echo "skip: the Debian package ($tool is missing)"
    exit 0
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/nameseek-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT

version=$("$build/nameseek" --version | cut -d' ' -f2)
deb="$build/nameseek_${version}_amd64.deb"
rm -f "$deb"
if ! (cd "$build" && cpack) >"$work/cpack.log" 2>&1 || [ ! -f "$deb" ]; then
  fail "cpack made no $(basename "$deb")"
  cat "$work/cpack.log" >&2
  exit 1
fi
pass "cpack makes $(basename "$deb")"

# The files, with their modes and owners.
dpkg-deb --contents "$deb" | awk '$6 !~ /\/$/ {print $1, $2, $6}' >"$work/files"
cat >"$work/expected-files" <<'FILES'
-rwxr-xr-x root/root ./usr/bin/nameseek
-rw-r--r-- root/root ./usr/share/doc/nameseek/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/nameseek/copyright
-rw-r--r-- root/root ./usr/share/man/man1/nameseek.1.gz
FILES
if diff "$work/expected-files" <(sort -k3 "$work/files") >&2; then
  pass "the package holds the binary, the compressed manual, the copyright file and changelog"
else
  fail "the package's files"
fi

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = nameseek ] && [ "$(field Version)" = "$version" ] &&
  [ "$(field Architecture)" = amd64 ] && [ -n "$(field Maintainer)" ] &&
  pass "package nameseek, version $version, amd64" || fail "the package's name, version or architecture"
if field Description | head -n 1 | grep -qx 'find files by a piece of their path' &&
  [ "$(field Description | wc -l)" -gt 3 ]; then
  pass "the package has its description"
else
  fail "the description: $(field Description)"
fi

# Every library the binary needs is a dependency, by the package that
# holds it here.
depends=$(field Depends)
dpkg-deb --extract "$deb" "$work/unpacked"
missing=""
for library in $(objdump -p "$work/unpacked/usr/bin/nameseek" | awk '$1 == "NEEDED" {print $2}'); do
  path=$(ldconfig -p | awk -v l="$library" '$1 == l && /x86-64/ {print $NF; exit}')
  owner=$(dpkg -S "$(realpath "$path")" 2>/dev/null | head -n 1 | cut -d: -f1)
  [ -z "$owner" ] && owner=$(dpkg -S "$path" 2>/dev/null | head -n 1 | cut -d: -f1)
  case ", $depends," in
    *", $owner "* | *", $owner,"*) ;;
    *) missing="$missing $library($owner)" ;;
  esac
done
if [ -z "$missing" ] && [ -n "$depends" ]; then
  pass "the dependencies name the package of every library the binary needs: $depends"
else
  fail "dependencies '$depends' miss:$missing"
fi

copyright="$work/unpacked/usr/share/doc/nameseek/copyright"
if grep -qx 'License: Expat' "$copyright" && grep -q 'MIT License' "$copyright" &&
  grep -qx 'Copyright: 2026 The nameseek developers' "$copyright" &&
  grep -q 'Permission is hereby granted, free of charge' "$copyright"; then
  pass "the copyright file names the MIT licence and holds its text"
else
  fail "the copyright file"
  cat "$copyright" >&2
fi

if command -v man >/dev/null; then
  warnings=$(man --warnings -l "$work/unpacked/usr/share/man/man1/nameseek.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] && pass "the packaged manual reads without warnings" ||
    fail "the packaged manual: $warnings"
fi

if command -v lintian >/dev/null; then
  lintian --allow-root "$deb" >"$work/lintian" 2>&1
  if grep -q '^E:' "$work/lintian"; then
    fail "lintian finds errors"
    cat "$work/lintian" >&2
  else
    pass "lintian finds no error ($(grep -c '^[WI]:' "$work/lintian") warning(s) or note(s))"
  fi
else
  echo "skip: lintian (not installed)"
fi

# Installed into a root of its own (its dependencies are this machine's),
# then removed.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
as_root=()
if [ "$(id -u)" != 0 ] && command -v fakeroot >/dev/null; then as_root=(fakeroot); fi
if [ "$(id -u)" != 0 ] && [ ${#as_root[@]} = 0 ]; then
  echo "skip: the install into a root of its own (not root, and no fakeroot)"
elif "${as_root[@]}" dpkg --root="$root" --force-depends --force-not-root -i "$deb" >"$work/install" 2>&1; then
  if [ "$(PATH="$root/usr/bin" nameseek --version)" = "nameseek $version" ] &&
    [ "$(env -u MANPATH PATH="$root/usr/bin:/usr/bin:/bin" man -w nameseek)" = \
      "$root/usr/share/man/man1/nameseek.1.gz" ]; then
    pass "installed, nameseek is on the PATH and man finds its page"
  else
    fail "installed, nameseek or its manual is not found"
  fi
else
  fail "dpkg -i"
  cat "$work/install" >&2
fi
if [ -f "$root/usr/bin/nameseek" ]; then
  "${as_root[@]}" dpkg --root="$root" --force-not-root --remove nameseek >"$work/remove" 2>&1 ||
    { fail "dpkg --remove"; cat "$work/remove" >&2; }
  left=$(find "$root" -path "$root/var/lib/dpkg" -prune -o ! -type d -print)
  if [ -z "$left" ] && [ -z "$(find "$root" -mindepth 1 -maxdepth 1 ! -name var)" ]; then
    pass "removed, no file of it is left"
  else
    fail "removed, left behind: $left $(find "$root" -mindepth 1 -maxdepth 1 ! -name var)"
  fi
fi

# apt resolves the package's dependencies on this machine.
if command -v apt-get >/dev/null && [ "$(id -u)" = 0 ]; then
  if apt-get install --simulate --no-download -q "$deb" >"$work/apt" 2>&1 &&
    grep -q '^Inst nameseek ' "$work/apt"; then
    pass "apt-get would install it here"
  else
    fail "apt-get install --simulate"
    cat "$work/apt" >&2
  fi
fi

echo "deb: $failures failure(s)"
[ "$failures" = 0 ]
