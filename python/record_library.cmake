# Run by cmake --install (see CMakeLists.txt): writes _libpath.py beside the
# installed package with the path of the installed library, so that the
# package loads that library without any help from the environment.
#   SY_LIBRARY_FILE  the library's installed path, without DESTDIR
#   SY_RECORD        the file to write, without DESTDIR
#   SY_RENDER_FILE   render()'s private library, installed path, or empty
get_filename_component(sy_library "${SY_LIBRARY_FILE}" ABSOLUTE)
# As a Python string literal.
string(REPLACE "\\" "\\\\" sy_library "${sy_library}")
string(REPLACE "\"" "\\\"" sy_library "${sy_library}")
set(sy_record "$ENV{DESTDIR}${SY_RECORD}")
message(STATUS "Installing: ${sy_record}")
if(SY_RENDER_FILE)
  get_filename_component(sy_render "${SY_RENDER_FILE}" ABSOLUTE)
  string(REPLACE "\\" "\\\\" sy_render "${sy_render}")
  string(REPLACE "\"" "\\\"" sy_render "${sy_render}")
  set(sy_render_line "RENDER_LIBRARY = \"${sy_render}\"\n")
else()
  set(sy_render_line "RENDER_LIBRARY = None\n")
endif()
file(WRITE "${sy_record}"
     "# Written by cmake --install: the library this package loads.\nLIBRARY = \"${sy_library}\"\n${sy_render_line}")
