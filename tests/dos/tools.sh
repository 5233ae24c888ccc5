# shellcheck shell=bash
# Sourced by the DOS tests: builds the tests' own DOS tools (tools/*.S) into
# .COM programs with clang's integrated assembler and ld.lld: KEYS.COM puts
# keys into the BIOS keyboard buffer, SCREEN.COM writes the text screen to
# a file, HOLDMEM.COM runs a program with little memory left, VECTORS.COM
# writes the interrupt vector table to a file, CTRLBRK.COM runs a program
# and presses Ctrl+Break in its midst, PROBE.COM shows what the others did.
#
#   build_dos_tools DIRECTORY
# puts them into DIRECTORY; fails, naming the tool, when one does not
# build.

build_dos_tools() {  # directory
  local into=$1 source name
  mkdir -p "$into"
  for source in "$dos_tests/tools"/*.S; do
    name=$(basename "$source" .S)
    if ! clang -m16 -c "$source" -o "$into/$name.o" ||
      ! ld.lld --oformat binary -Ttext=0x100 -e _start "$into/$name.o" \
        -o "$into/$(printf '%s' "$name" | tr a-z A-Z).COM"; then
      echo "dos: the tool $name does not build" >&2
      return 1
    fi
    rm -f "$into/$name.o"
  done
}
