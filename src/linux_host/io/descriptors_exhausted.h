// The run could not go on because the process may not open even one more
// descriptor: it ends with this message rather than report a part of a
// drive as all of it, or take a drive for one that does not answer.
#pragma once

#include <stdexcept>

namespace nameseek {

class DescriptorsExhausted : public std::runtime_error {
 public:
  DescriptorsExhausted()
      : std::runtime_error(
            "too few file descriptors to walk the directories; raise the limit (ulimit -n)") {}
};

}  // namespace nameseek
