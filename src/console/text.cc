/*
 * Trims blanks from both ends by narrowing the view, so the result shares the caller's bytes.
 */
#include "console/text.h"

namespace nameseek {

std::string_view TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(kBlank);
  return text.substr(first, last - first + 1);
}

}  // namespace nameseek
