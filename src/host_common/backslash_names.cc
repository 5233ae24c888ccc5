/*
 * Rebuilds `dos_name` from nothing; `name` must not view that same string, since it is cleared
 * before the reading starts.
 */
#include "host_common/backslash_names.h"

#include "code_page/code_page.h"

namespace nameseek {

void DosNameShowingBackslash(std::string_view name, std::string& dos_name) {
  dos_name.clear();
  for (const char c : name) {
    if (c == '\\') {
      dos_name.append(kBackslashStandIn);
    } else {
      dos_name.push_back(c);
    }
  }
  UpperCaseInPlace(dos_name);
}

}  // namespace nameseek
