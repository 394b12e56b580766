# Installation, the resources of the Windows executable and the release
# packages:
#
#   cmake --install build      bin/zscheck, man1/zscheck.1.gz, doc/zscheck/README.md and LICENSE
#   Linux build, cpack         zscheck_<version>_<arch>.deb and zscheck-<version>-linux-<cpu>.tar.gz
#   Windows build, cpack       zscheck-<version>-win64.zip: zscheck.exe, README.txt, LICENSE.txt
#
# scripts/package.sh builds all of them into dist/. Every version number comes
# from PROJECT_VERSION and the copyright line from LICENSE, so neither is
# written down a second time.

include(GNUInstallDirs)

set(ZSCHECK_AUTHORS "die zscheck-Entwickler")
set(ZSCHECK_MAINTAINER "${ZSCHECK_AUTHORS} <zscheck@example.org>")
set(ZSCHECK_DESCRIPTION_DE "Prüft, in welchem Zeichensatz Dateien gespeichert sind")
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE ZSCHECK_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT ZSCHECK_COPYRIGHT)
  message(FATAL_ERROR "LICENSE has no line that begins with \"Copyright \"")
endif()
string(REGEX REPLACE "^Copyright \\(c\\) " "" ZSCHECK_COPYRIGHT_HOLDERS "${ZSCHECK_COPYRIGHT}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md)

# The values scripts/package.sh puts into the manifests of the Windows
# package managers.
configure_file(${PROJECT_SOURCE_DIR}/packaging/package_info.sh.in
  ${CMAKE_CURRENT_BINARY_DIR}/package_info.sh @ONLY)

if(WIN32)
  # The version resource and the embedded manifest.
  enable_language(RC)
  # FILEVERSION takes four numbers: 1.03 is 1,3,0,0. math() reads the parts
  # as decimal; rc would read "03" as octal and reject "08".
  set(ZSCHECK_VERSION_COMMAS "")
  foreach(part MAJOR MINOR PATCH TWEAK)
    set(number 0)
    if(NOT "${PROJECT_VERSION_${part}}" STREQUAL "")
      math(EXPR number "${PROJECT_VERSION_${part}}")
    endif()
    list(APPEND ZSCHECK_VERSION_COMMAS ${number})
  endforeach()
  string(REPLACE ";" "," ZSCHECK_VERSION_COMMAS "${ZSCHECK_VERSION_COMMAS}")
  set(ZSCHECK_MANIFEST_FILE ${PROJECT_SOURCE_DIR}/packaging/windows/zscheck.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/zscheck.rc.in
    ${CMAKE_CURRENT_BINARY_DIR}/zscheck.rc @ONLY)
  target_sources(zscheck PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/zscheck.rc)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/zscheck.rc PROPERTIES
    OBJECT_DEPENDS ${ZSCHECK_MANIFEST_FILE})

  # Everything at the top of the ZIP's folder. The texts get CR LF, without
  # which Notepad before Windows 10 shows no line ends, and a UTF-8
  # byte-order mark, without which Notepad of Windows 7 takes README.txt's
  # umlauts for the ANSI code page.
  string(ASCII 239 187 191 utf8_bom)
  foreach(text README.md:README.txt LICENSE:LICENSE.txt)
    string(REPLACE ":" ";" text "${text}")
    list(GET text 0 source)
    list(GET text 1 target)
    file(READ ${PROJECT_SOURCE_DIR}/${source} content)
    string(REPLACE "\r\n" "\n" content "${content}")
    string(REPLACE "\n" "\r\n" content "${content}")
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${target} "${utf8_bom}${content}")
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${target} DESTINATION . COMPONENT zscheck)
  endforeach()
  install(TARGETS zscheck RUNTIME DESTINATION . COMPONENT zscheck)
else()
  install(TARGETS zscheck RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT zscheck)

  # The manual page, compressed as Debian wants it (gzip -9n: no name, no
  # time stamp, so the same page gives the same bytes).
  configure_file(${PROJECT_SOURCE_DIR}/doc/zscheck.1.in ${CMAKE_CURRENT_BINARY_DIR}/zscheck.1 @ONLY)
  execute_process(COMMAND gzip -9n -c ${CMAKE_CURRENT_BINARY_DIR}/zscheck.1
    OUTPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/zscheck.1.gz RESULT_VARIABLE gzip_result)
  if(NOT gzip_result EQUAL 0)
    message(FATAL_ERROR "gzip of the manual page failed: ${gzip_result}")
  endif()
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zscheck.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT zscheck)
  install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT zscheck)
  # The .deb carries the licence in Debian's copyright file instead.
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT licence)

  # Files that Debian requires in every package: the copyright file (the
  # licence in the machine-readable format) and the changelog. Installed
  # only into the .deb, never by a plain cmake --install.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  string(FIND "${licence}" "Permission is hereby granted" start)
  string(SUBSTRING "${licence}" ${start} -1 licence)
  string(STRIP "${licence}" licence)
  string(REPLACE "\n\n" "\n.\n" licence "${licence}")
  string(REPLACE "\n" "\n " ZSCHECK_LICENCE_TEXT " ${licence}")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in
    ${CMAKE_CURRENT_BINARY_DIR}/debian/copyright @ONLY)
  # SOURCE_DATE_EPOCH, when set, fixes the date (scripts/package.sh takes the
  # time of the last commit).
  string(TIMESTAMP ZSCHECK_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in
    ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog @ONLY)
  execute_process(COMMAND gzip -9n -c ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog
    OUTPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz RESULT_VARIABLE gzip_result)
  if(NOT gzip_result EQUAL 0)
    message(FATAL_ERROR "gzip of the Debian changelog failed: ${gzip_result}")
  endif()
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/copyright ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
endif()

# CPack. Which components go into which package is decided per generator in
# packaging/cpack_generators.cmake.
set(CPACK_PACKAGE_NAME zscheck)
set(CPACK_PACKAGE_VENDOR "${ZSCHECK_AUTHORS}")
set(CPACK_PACKAGE_CONTACT "${ZSCHECK_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${ZSCHECK_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tell in which character set text files are stored")
set(CPACK_PACKAGE_DESCRIPTION
"zscheck finds every file that matches one or more wildcard masks (default
*.txt), optionally in all subdirectories, and decides from its raw bytes
whether it is plain single-byte text, UTF-16 with a byte-order mark, RTF,
UTF-8, or UTF-8 with a byte-order mark. It writes a result log with one
line per file and offers to open the log in an editor.

The program's messages are in German. Its command line follows the
Windows console, where it comes from: switches begin with a slash
(/V, /E:Logdatei, /F:Format).")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_ZSCHECK_PROCESSOR ${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack_generators.cmake)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB TGZ)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# xdg-open opens the log when the user answers J.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
