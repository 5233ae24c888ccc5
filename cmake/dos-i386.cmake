# Builds nameseek for DOS itself with Debian's clang and lld: 386 code in
# 16-bit real-mode segments (-m16), freestanding, with the C++ library's
# headers of the 32-bit multilib and the program's own runtime
# (src/dos_host/runtime). The linker script there makes NAMESEEK.EXE.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)

find_program(NAMESEEK_CLANGXX NAMES clang++ clang++-14 REQUIRED)
find_program(NAMESEEK_CLANG NAMES clang clang-14 REQUIRED)
set(CMAKE_CXX_COMPILER ${NAMESEEK_CLANGXX})
set(CMAKE_ASM_COMPILER ${NAMESEEK_CLANG})
# Nothing can be linked before the runtime is built.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(NAMESEEK_DOS ON CACHE BOOL "Build NAMESEEK.EXE for DOS" FORCE)
set(NAMESEEK_TESTS OFF CACHE BOOL "Build the tests" FORCE)

# Real mode on a 386; no exceptions or run-time type information (no
# unwinder exists for this target), no thread-safe statics (one thread),
# every function and object in a section of its own for the linker to
# drop what is not used.
set(NAMESEEK_DOS_FLAGS
    "-m16 -march=i386 -ffreestanding -fno-pic -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-asynchronous-unwind-tables -fno-unwind-tables -ffunction-sections -fdata-sections -fno-stack-protector")
set(CMAKE_CXX_FLAGS_INIT "${NAMESEEK_DOS_FLAGS}")
set(CMAKE_ASM_FLAGS_INIT "-m16 -march=i386")
# The size counts: the code has 64 KB.
set(CMAKE_CXX_FLAGS_RELEASE "-Oz -DNDEBUG" CACHE STRING "Flags of the release build" FORCE)
