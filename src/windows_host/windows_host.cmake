# The Windows host and nameseek.exe, built when the target is Windows (the
# windows preset) as the Linux host is built: a library for each folder,
# each with its test program, and the entry point beside the host.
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
nameseek_module(windows_host/io DEPS nameseek_code_page)
nameseek_module(windows_host/console
                DEPS nameseek_windows_host_io nameseek_host_common nameseek_code_page nameseek_machine)
nameseek_module(windows_host/files
                DEPS nameseek_windows_host_io nameseek_host_common nameseek_dos_services
                nameseek_machine TEST_DEPS nameseek_windows_host_test_util)
nameseek_module(windows_host
                DEPS nameseek_windows_host_io nameseek_windows_host_console nameseek_windows_host_files
                nameseek_host_common nameseek_dos_services nameseek_machine
                TEST_DEPS nameseek_windows_host_test_util)

add_executable(nameseek ${CMAKE_SOURCE_DIR}/src/windows_host/main.cc)
target_link_libraries(nameseek PRIVATE nameseek_driver nameseek_windows_host)
# The zip's folder holds nameseek.exe beside its README and licence.
install(TARGETS nameseek RUNTIME DESTINATION .)
include(${CMAKE_SOURCE_DIR}/cmake/packaging.cmake)
