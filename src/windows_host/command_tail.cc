/*
 * Cuts the program's name off a Windows command line, resolves quotes and backslashes in the rest,
 * and returns it as UTF-8.
 */
#include "windows_host/command_tail.h"

#include "windows_host/io/utf16.h"

namespace nameseek {
namespace {

// Where the program's name ends.
size_t EndOfProgramName(std::wstring_view line) {
  if (!line.empty() && line[0] == L'"') {
    // The search starts after the opening quote, which would otherwise match itself.
    const size_t close = line.find(L'"', 1);
    return close == std::wstring_view::npos ? line.size() : close + 1;
  }
  const size_t blank = line.find_first_of(L" \t");
  return blank == std::wstring_view::npos ? line.size() : blank;
}

}  // namespace

std::string CommandTailOf(std::wstring_view command_line) {
  const std::wstring_view rest = command_line.substr(EndOfProgramName(command_line));
  std::wstring tail;
  tail.reserve(rest.size());
  for (size_t i = 0; i < rest.size();) {
    if (rest[i] != L'\\' && rest[i] != L'"') {
      tail.push_back(rest[i++]);
      continue;
    }
    size_t backslashes = 0;
    while (i < rest.size() && rest[i] == L'\\') ++backslashes, ++i;
    if (i == rest.size() || rest[i] != L'"') {
      tail.append(backslashes, L'\\');
      continue;
    }
    // Three backslashes and a quote give one backslash and a quote character. Two give one
    // backslash, and the quote is dropped.
    tail.append(backslashes / 2, L'\\');
    if (backslashes % 2 == 1) tail.push_back(L'"');
    ++i;  // the quote: a character of the tail, or a grouping mark
  }
  return Utf8Of(tail);
}

}  // namespace nameseek
