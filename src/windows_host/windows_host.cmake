# The Windows host and nameseek.exe, built when the target is Windows
# (the windows preset): the host's own files (src/windows_host and the
# folders below it) beside the portable modules and what every host shares
# (src/host_common).
set(WINDOWS_HOST_DIR ${CMAKE_SOURCE_DIR}/src/windows_host)
file(GLOB_RECURSE windows_host_sources CONFIGURE_DEPENDS ${WINDOWS_HOST_DIR}/*.cc)
list(FILTER windows_host_sources EXCLUDE REGEX "(_test|_test_util|/main)\\.cc$")
add_library(nameseek_windows_host STATIC ${windows_host_sources})
target_include_directories(nameseek_windows_host PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(nameseek_windows_host PUBLIC nameseek_host_common nameseek_dos_services nameseek_code_page
                      nameseek_machine)

add_executable(nameseek ${WINDOWS_HOST_DIR}/main.cc)
target_link_libraries(nameseek PRIVATE nameseek_driver nameseek_windows_host)
# The zip's folder holds nameseek.exe beside its README and licence.
install(TARGETS nameseek RUNTIME DESTINATION .)
include(${CMAKE_SOURCE_DIR}/cmake/packaging.cmake)

if(NAMESEEK_TESTS)
  file(GLOB_RECURSE windows_host_tests CONFIGURE_DEPENDS ${WINDOWS_HOST_DIR}/*_test.cc
       ${WINDOWS_HOST_DIR}/*_test_util.cc)
  if(windows_host_tests)
    add_executable(windows_host_tests ${windows_host_tests})
    target_link_libraries(windows_host_tests PRIVATE nameseek_windows_host nameseek_driver
                          GTest::gtest_main)
  endif()
endif()
