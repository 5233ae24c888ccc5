# The DOS host and NAMESEEK.EXE, built when the target is DOS itself (the
# dos preset): the program's libraries, the host, and the runtime of its
# own; linked by ld.lld with the linker script of the runtime into an ELF
# file, whose segments objcopy writes out as the flat EXE image.
if(NOT NAMESEEK_DOS)
  # Elsewhere only the host's plain C++ pieces are built, for their unit
  # tests: the heap, the 64-bit arithmetic and the display's bytes, into
  # the libraries of their folders, which link as the table of layers says.
  if(NAMESEEK_TESTS AND NOT WIN32)
    set(dir ${CMAKE_SOURCE_DIR}/src/dos_host)
    nameseek_folder_library(dos_host/runtime ${dir}/runtime/heap.cc
                            ${dir}/runtime/wide_arithmetic.cc)
    nameseek_folder_library(dos_host ${dir}/display_bytes.cc)
    add_executable(dos_host_tests ${dir}/runtime/heap_test.cc ${dir}/runtime/wide_arithmetic_test.cc
                   ${dir}/display_bytes_test.cc)
    target_link_libraries(dos_host_tests PRIVATE nameseek_dos_host GTest::gtest_main)
    gtest_discover_tests(dos_host_tests TEST_PREFIX dos_host. DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                         PROPERTIES LABELS unit)
  endif()
  return()
endif()

enable_language(ASM)

set(runtime_dir ${CMAKE_SOURCE_DIR}/src/dos_host/runtime)
nameseek_sources(runtime_sources dos_host/runtime)
nameseek_folder_library(dos_host/runtime ${runtime_sources})
# The memory functions must not be compiled into calls of themselves.
set_source_files_properties(${runtime_dir}/memory_functions.cc PROPERTIES COMPILE_OPTIONS
                            -fno-builtin)

nameseek_sources(host_sources dos_host)
nameseek_folder_library(dos_host ${host_sources} ${CMAKE_SOURCE_DIR}/src/dos_host/real_mode.S)

find_program(NAMESEEK_LLD NAMES ld.lld ld.lld-14 REQUIRED)
find_program(NAMESEEK_OBJCOPY NAMES objcopy REQUIRED)
find_program(NAMESEEK_NM NAMES nm REQUIRED)
set(CMAKE_CXX_LINK_EXECUTABLE
    "${NAMESEEK_LLD} <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")

# The program's end without exceptions (machine/no_unwind), in place of
# the one that throws.
if(TARGET nameseek_machine_no_unwind)
  set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/machine/program_end.cc PROPERTY HEADER_FILE_ONLY ON)
  target_link_libraries(nameseek_machine PUBLIC nameseek_machine_no_unwind)
endif()

add_executable(nameseek ${CMAKE_SOURCE_DIR}/src/dos_host/main.cc ${runtime_dir}/start.S)
set_target_properties(nameseek PROPERTIES SUFFIX .elf LINK_DEPENDS ${runtime_dir}/dos_exe.ld)
nameseek_layer_libraries(entry_point dos_host:main)
target_link_libraries(nameseek PRIVATE ${entry_point})
# The two segments both start at offset 0, so their addresses overlap by
# design; what is not used is dropped, and equal functions are folded.
target_link_options(nameseek PRIVATE -m elf_i386 --no-check-sections -T ${runtime_dir}/dos_exe.ld
                    --gc-sections --icf=all -Map=${CMAKE_BINARY_DIR}/nameseek.map)

set(exe ${CMAKE_BINARY_DIR}/NAMESEEK.EXE)
add_custom_command(
  TARGET nameseek POST_BUILD
  COMMAND ${NAMESEEK_OBJCOPY} -O binary $<TARGET_FILE:nameseek> ${exe}
  COMMAND ${CMAKE_COMMAND} -DNM=${NAMESEEK_NM} -DELF=$<TARGET_FILE:nameseek> -DEXE=${exe} -P
          ${CMAKE_SOURCE_DIR}/cmake/dos-size-report.cmake
  VERBATIM)

install(PROGRAMS ${exe} DESTINATION .)
include(${CMAKE_SOURCE_DIR}/cmake/packaging.cmake)
