/*
 * Joins program arguments into one text, each after a blank, and cuts the first word back out,
 * upper-cased.
 */
#include "linux_host/command_tail.h"

#include "code_page/code_page.h"

namespace nameseek {

std::string CommandTailOf(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    tail.push_back(' ');
    tail.append(argv[i]);
  }
  return tail;
}

std::string SearchTextOf(std::string_view tail) {
  const size_t begin = tail.find_first_not_of(' ');
  if (begin == std::string_view::npos) return "";
  const size_t end = tail.find(' ', begin);
  // With no blank after the word, npos serves as the count.
  return UpperCase(tail.substr(begin, end == std::string_view::npos ? end : end - begin));
}

}  // namespace nameseek
