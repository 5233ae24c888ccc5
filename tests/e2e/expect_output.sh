# shellcheck shell=bash
# The check of a run's standard output that the end-to-end tests of both
# hosts share. Sourced; the caller gives `work` (a directory of its own)
# and the functions `pass` and `fail`.

# expect_output NAME FILE LINE...: FILE holds exactly the lines given (each
# ended by CR LF) and then a completion line.
expect_output() {
  local name=$1 file=$2
  shift 2
  local expected="$work/expected" body="$work/body"
  : >"$expected"
  local line
  for line in "$@"; do printf '%s\r\n' "$line" >>"$expected"; done
  local lines
  lines=$(wc -l <"$file")
  head -n $((lines - 1)) "$file" >"$body"
  if ! cmp -s "$expected" "$body"; then
    fail "$name: standard output differs"
    diff <(cat -A "$expected") <(cat -A "$body") >&2
    return
  fi
  if ! tail -n 1 "$file" | grep -qaE $'^Complete in [ 0-9]{2}:[0-9]{2}\r$'; then
    fail "$name: the last line is not the completion line"
    tail -n 1 "$file" | cat -A >&2
    return
  fi
  pass "$name"
}
