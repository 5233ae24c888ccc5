// The end of the program when the runtime cannot go on (memory run out, a
// library limit met): the host writes `what`, gives back what it took and
// leaves to DOS. The DOS host defines it.
#pragma once

namespace nameseek::runtime {

[[noreturn]] void EndOnRuntimeFailure(const char* what);

}  // namespace nameseek::runtime
