# Read by cpack once for each generator: the file name of that package and
# the install components it holds. The .deb has Debian's copyright file in
# place of LICENSE; the archives have LICENSE itself.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_COMPONENTS_ALL zscheck debian)
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  # One folder named like the archive, as for the ZIP.
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_COMPONENTS_ALL zscheck licence)
  set(CPACK_PACKAGE_FILE_NAME "zscheck-${CPACK_PACKAGE_VERSION}-linux-${CPACK_ZSCHECK_PROCESSOR}")
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_COMPONENTS_ALL zscheck)
  set(CPACK_PACKAGE_FILE_NAME "zscheck-${CPACK_PACKAGE_VERSION}-win64")
endif()
