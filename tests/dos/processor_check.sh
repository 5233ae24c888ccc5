# shellcheck shell=bash
# Sourced by tests/dos/run: what the DOS build's code asks of the processor,
# read from its disassembly (objdump, as 16-bit code): no coprocessor
# instruction at all (the elapsed time is worked out in integers), so
# that it runs on a 386 without a 387. DOSBox always has a coprocessor, so
# a run there would not show it.
#
#   check_no_coprocessor ELF
# Needs pass, fail and skip.

check_no_coprocessor() {  # elf
  if [ ! -f "$1" ]; then
    skip "no coprocessor instruction: the build left no $(basename "$1") to read"
    return
  fi
  local mnemonics
  mnemonics=$(objdump -d -M i8086 "$1" | awk -F'\t' 'NF >= 3 { split($3, m, " "); print m[1] }')
  local count x87
  count=$(printf '%s\n' "$mnemonics" | grep -c .)
  # The x87 instructions are f... (fld, fstp, fild, fwait...) and wait.
  x87=$(printf '%s\n' "$mnemonics" | grep -E '^(f[a-z0-9]+|wait)$' | sort | uniq -c | tr -s ' ' | tr '\n' ',')
  if [ "$count" -gt 1000 ] && [ -z "$x87" ]; then
    pass "no coprocessor instruction among the code's $count instructions"
  else
    fail "coprocessor instructions in the code ($count instructions read): ${x87:-none}"
  fi
}
