# Run by cmake --install (see CMakeLists.txt): writes _libpath.py beside the
# installed package with the path of the installed library, so that the
# package loads that library without any help from the environment.
#   SY_LIBRARY_FILE  the library's installed path, without DESTDIR
#   SY_RECORD        the file to write, without DESTDIR
get_filename_component(sy_library "${SY_LIBRARY_FILE}" ABSOLUTE)
# As a Python string literal.
string(REPLACE "\\" "\\\\" sy_library "${sy_library}")
string(REPLACE "\"" "\\\"" sy_library "${sy_library}")
set(sy_record "$ENV{DESTDIR}${SY_RECORD}")
message(STATUS "Installing: ${sy_record}")
file(WRITE "${sy_record}" "# Written by cmake --install: the library this package loads.\nLIBRARY = \"${sy_library}\"\n")
