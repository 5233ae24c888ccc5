# The Windows host and nameseek.exe, built when the target is Windows (the
# windows preset) as the Linux host is built: a library for each folder,
# each with its test program, and the entry point beside the host.

# nameseek.exe needs Windows 8 or later (WaitOnAddress, for the read-ahead's
# waits): the headers offer nothing newer, and the executable's header says
# so, so that an older Windows refuses to start it rather than fail later.
set(NAMESEEK_WINDOWS_VERSION 0x0602)
add_compile_definitions(_WIN32_WINNT=${NAMESEEK_WINDOWS_VERSION} WINVER=${NAMESEEK_WINDOWS_VERSION})
set(NAMESEEK_WINDOWS_VERSION_FLAGS
    -Wl,--major-subsystem-version,6,--minor-subsystem-version,2
    -Wl,--major-os-version,6,--minor-os-version,2)
if(NAMESEEK_TESTS)
  # A temporary tree on a real drive, for the tests of the host's files and
  # of its standard output.
  add_library(nameseek_windows_host_test_util STATIC
              ${CMAKE_SOURCE_DIR}/src/windows_host/files/windows_test_util.cc)
  target_include_directories(nameseek_windows_host_test_util PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(nameseek_windows_host_test_util PUBLIC nameseek_windows_host_io
                        nameseek_machine GTest::gtest)
endif()

# Its UTF-16 conversions, its console side, its files side, and the machine
# that joins them.
nameseek_module(windows_host/io)
nameseek_module(windows_host/console)
nameseek_module(windows_host/files TEST_DEPS nameseek_windows_host_test_util)
nameseek_module(windows_host TEST_DEPS nameseek_windows_host_test_util)

add_executable(nameseek ${CMAKE_SOURCE_DIR}/src/windows_host/main.cc)
nameseek_layer_libraries(entry_point windows_host:main)
target_link_libraries(nameseek PRIVATE ${entry_point})
target_link_options(nameseek PRIVATE ${NAMESEEK_WINDOWS_VERSION_FLAGS})
# The zip's folder holds nameseek.exe beside its README and licence.
install(TARGETS nameseek RUNTIME DESTINATION .)
include(${CMAKE_SOURCE_DIR}/cmake/packaging.cmake)
