# The libraries of zscheck, one per source directory, linked one way:
#
#   common  <-  platform  <-  detect, LxParameter, LxKonsole, winutil  <-  app
#
# A static library does not stop a call the wrong way: the program links
# every library, and the call resolves there. So each library is also linked
# whole, with only the libraries it names, into a small program of its own
# (<library>_alone); a call into a library it does not name fails that link,
# and with it the build.

# What every target of ours is compiled with. Warnings are ours only: the
# GoogleTest sources are built without them.
add_library(zscheck_options INTERFACE)
target_compile_options(zscheck_options INTERFACE -Wall -Wextra)
target_include_directories(zscheck_options INTERFACE
  ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
if(WIN32)
  target_compile_definitions(zscheck_options INTERFACE UNICODE _UNICODE)
endif()

# zscheck_library(<name> SOURCES <file>... [DEPENDS <library>...])
function(zscheck_library name)
  cmake_parse_arguments(arg "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${arg_SOURCES})
  target_link_libraries(${name} PUBLIC zscheck_options ${arg_DEPENDS})
  add_executable(${name}_alone ${PROJECT_SOURCE_DIR}/cmake/alone.cpp)
  target_link_libraries(${name}_alone PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
endfunction()
