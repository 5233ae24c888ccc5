# What cpack makes in a build tree for handing out nameseek: from the
# release preset a Debian package, nameseek_<version>_amd64.deb, from the
# windows preset a zip, nameseek-<version>-windows-x64.zip, and from the
# dos preset a zip, nameseek-<version>-dos.zip. All carry the licence; the
# package its copyright file, changelog and the manual, the Windows zip
# nameseek.exe, a README and the licence as Windows text, the DOS zip
# NAMESEEK.EXE, README.TXT and LICENSE.TXT as DOS text.

# The version is the program's own, as --version writes it.
file(STRINGS ${CMAKE_SOURCE_DIR}/src/driver/banner_texts.h version_line REGEX "kVersion = \"")
string(REGEX REPLACE ".*\"(.+)\".*" "\\1" NAMESEEK_VERSION "${version_line}")

set(CPACK_PACKAGE_NAME nameseek)
set(CPACK_PACKAGE_VERSION ${NAMESEEK_VERSION})
set(CPACK_PACKAGE_VENDOR "The nameseek developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find files by a piece of their path")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# Only the finished package in the build tree's top.
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME nameseek-${NAMESEEK_VERSION}-windows-x64)
  # The zip unpacks into a folder of its own name.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/README-windows.txt ${CMAKE_BINARY_DIR}/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  configure_file(${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_BINARY_DIR}/LICENSE.txt DESTINATION .)
elseif(NAMESEEK_DOS)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME nameseek-${NAMESEEK_VERSION}-dos)
  # The files at the zip's top, with 8.3 names: a folder named after the
  # zip would be no DOS name, and DOS unzippers would refuse it.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  # The DOS build strips its own executable; cpack's host strip cannot.
  set(CPACK_STRIP_FILES OFF)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/README-dos.txt ${CMAKE_BINARY_DIR}/README.TXT
                 @ONLY NEWLINE_STYLE CRLF)
  configure_file(${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/LICENSE.TXT @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/README.TXT ${CMAKE_BINARY_DIR}/LICENSE.TXT DESTINATION .)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The nameseek developers <nameseek@example.org>")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The libraries the binary links, as dpkg-shlibdeps finds them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # The summary is its first line.
  set(CPACK_PACKAGE_DESCRIPTION_FILE ${CMAKE_SOURCE_DIR}/packaging/description.txt)

  # The copyright file names the licence and holds its text, as Debian's
  # machine-readable format has it.
  file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
  string(REGEX REPLACE "^MIT License\n\nCopyright[^\n]*\n\n" "" licence "${licence}")
  string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")
  string(REGEX REPLACE "\n([^\n])" "\n \\1" licence "${licence}")
  configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${CMAKE_BINARY_DIR}/copyright @ONLY)
  # A native package's changelog, compressed as Debian keeps it.
  configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/changelog @ONLY)
  set(changelog ${CMAKE_BINARY_DIR}/changelog.gz)
  add_custom_command(
    OUTPUT ${changelog}
    COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${CMAKE_BINARY_DIR}/changelog ${changelog}
    DEPENDS ${CMAKE_BINARY_DIR}/changelog
    VERBATIM)
  add_custom_target(debian_changelog ALL DEPENDS ${changelog})
  install(FILES ${CMAKE_BINARY_DIR}/copyright ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

include(CPack)
