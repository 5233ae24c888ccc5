# shellcheck shell=bash
# Sourced by tests/dos/run: the tests' own DOS tools, tried on PROBE.COM,
# which shows what they did to it, so that a fault of a tool is never taken
# for one of NAMESEEK.EXE: the keys that KEYS.COM stuffs are waiting for the
# program run after it, in order; SCREEN.COM reads the cells, the cursor and
# its shape that the program left; HOLDMEM.COM leaves the program the
# memory it was asked to (less the copy of the environment); VECTORS.COM
# writes the same vector table twice in a row; CTRLBRK.COM says so when the
# program ends before its break, and gives the tick's vector back.
#
#   check_dos_tools
# Needs pass, fail, $work, $tools and dos_session.

check_dos_tools() {
  local dir="$work/tools-check"
  mkdir -p "$dir"
  cp "$tools"/*.COM "$dir/"
  dos_session 60 "$dir" "KEYS 1579 1C0D 3B00 011B" "PROBE > KEYS.TXT" \
    "if errorlevel 1 echo nonzero> KEYS.ST" "SCREEN KEYS.SCR" \
    "HOLDMEM 6000 PROBE.COM > HELD.TXT" "KEYS 15" "if errorlevel 1 echo nonzero> BADKEY.ST" \
    "PROBE > BADKEY.TXT" "VECTORS V1.VEC" "VECTORS V2.VEC" \
    "CTRLBRK 200 ON PROBE.COM > LATE.TXT" "if errorlevel 3 echo late> LATE.ST" "VECTORS V3.VEC"
  if [ "$dos_status" != 0 ]; then
    fail "DOSBox ran the tools' check (status $dos_status)"
    return
  fi

  local out
  out=$(tr -d '\r' <"$dir/KEYS.TXT" 2>/dev/null)
  if [[ "$out" =~ ^[0-9A-F]{4}\ 1579\ 1C0D\ 3B00\ 011B\ $ ]]; then
    pass "KEYS.COM stuffs keys in order for the program run next"
  else
    fail "KEYS.COM: the program read '$out'"
  fi
  out=$(tr -d '\r' <"$dir/BADKEY.TXT" 2>/dev/null)
  if [[ "$out" =~ ^[0-9A-F]{4}\ $ ]] && [ -s "$dir/BADKEY.ST" ] && [ ! -s "$dir/KEYS.ST" ]; then
    pass "KEYS.COM stuffs nothing from a word that is not a key, and says so by its exit status"
  else
    fail "KEYS.COM with a short word: the program read '$out'"
  fi

  local rows attributes cursor
  rows=$(python3 "$dos_tests/screen_cells.py" rows "$dir/KEYS.SCR" | sed -n 1p)
  attributes=$(python3 "$dos_tests/screen_cells.py" attributes "$dir/KEYS.SCR" | sed -n 1p)
  cursor=$(python3 "$dos_tests/screen_cells.py" cursor "$dir/KEYS.SCR")
  if [ "$rows" = "y♪ ←" ] && [[ "$attributes" == "1E*4 "* ]] && [ "$cursor" = "3 5 hidden" ]; then
    pass "SCREEN.COM reads the cells, the cursor and its shape"
  else
    fail "SCREEN.COM: row 1 '$rows', attributes '$attributes', cursor '$cursor'"
  fi

  local held
  held=$(cut -c1-4 "$dir/HELD.TXT" 2>/dev/null)
  if [ -n "$held" ] && [ $((16#$held)) -le 6000 ] && [ $((16#$held)) -gt 5950 ]; then
    pass "HOLDMEM.COM leaves the program the memory asked for ($((16#$held)) of 6000 paragraphs)"
  else
    fail "HOLDMEM.COM: the program had '$held' paragraphs (hex), not about 6000"
  fi

  if [ "$(stat -c %s "$dir/V1.VEC" 2>/dev/null)" = 1024 ] && cmp -s "$dir/V1.VEC" "$dir/V2.VEC"; then
    pass "VECTORS.COM writes the 256 interrupt vectors, the same twice in a row"
  else
    fail "VECTORS.COM: the tables of two runs in a row differ or are not 1024 bytes"
  fi

  if [ -s "$dir/LATE.ST" ] && grep -qa 'the program ended before the break' "$dir/LATE.TXT" &&
    cmp -s "$dir/V2.VEC" "$dir/V3.VEC"; then
    pass "CTRLBRK.COM says when the program ended before the break, and gives the vectors back"
  else
    fail "CTRLBRK.COM on a program that ends at once: '$(tr -d '\r' <"$dir/LATE.TXT")'"
  fi
}
