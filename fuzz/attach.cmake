# Adds the fuzz targets to a configure of the whole project whose top-level
# CMakeLists.txt does not (yet) add them itself: fuzz/run passes this file
# as CMAKE_PROJECT_INCLUDE, and the fuzz folder's CMakeLists.txt is read
# once the top-level one has defined every library.
if(PROJECT_NAME STREQUAL "nameseek" AND NOT NAMESEEK_FUZZ_ATTACHED)
  set(NAMESEEK_FUZZ_ATTACHED ON)
  # The deferred call reads its variables when it runs.
  set(NAMESEEK_FUZZ_LISTS ${CMAKE_CURRENT_LIST_DIR}/CMakeLists.txt)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL include ${NAMESEEK_FUZZ_LISTS})
endif()
