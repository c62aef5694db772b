# Run by cmake --install (see CMakeLists.txt): writes _libpath.py beside the
# installed package with the paths of the installed libraries, so that the
# package loads them without any help from the environment.
#   SY_LIBRARY_FILE  the library's installed path, without DESTDIR
#   SY_RECORD        the file to write, without DESTDIR
#   SY_RENDER_FILE   render()'s private library, installed path, or empty
#   SY_EVAL_FILE     evaluate()'s private library, installed path
#   SY_PREFIX        the install prefix
# A library under the prefix, beside a package under the prefix, is recorded
# relative to the package's folder (the loader resolves it there), as the
# programs' RUNPATH uses $ORIGIN: the installed tree may then be moved as a
# whole. Anything else is recorded as the absolute path it is.
get_filename_component(sy_prefix "${SY_PREFIX}" ABSOLUTE)
get_filename_component(sy_package_dir "${SY_RECORD}" DIRECTORY)
get_filename_component(sy_package_dir "${sy_package_dir}" ABSOLUTE)

function(sy_recorded_path variable file)
  get_filename_component(path "${file}" ABSOLUTE)
  cmake_path(IS_PREFIX sy_prefix "${path}" NORMALIZE path_in_prefix)
  cmake_path(IS_PREFIX sy_prefix "${sy_package_dir}" NORMALIZE package_in_prefix)
  if(path_in_prefix AND package_in_prefix)
    file(RELATIVE_PATH path "${sy_package_dir}" "${path}")
  endif()
  # As a Python string literal.
  string(REPLACE "\\" "\\\\" path "${path}")
  string(REPLACE "\"" "\\\"" path "${path}")
  set(${variable} "\"${path}\"" PARENT_SCOPE)
endfunction()

sy_recorded_path(sy_library "${SY_LIBRARY_FILE}")
if(SY_RENDER_FILE)
  sy_recorded_path(sy_render "${SY_RENDER_FILE}")
else()
  set(sy_render None)
endif()
sy_recorded_path(sy_eval "${SY_EVAL_FILE}")
set(sy_record "$ENV{DESTDIR}${SY_RECORD}")
message(STATUS "Installing: ${sy_record}")
file(WRITE "${sy_record}"
     "# Written by cmake --install: the libraries this package loads, relative to its folder\n"
     "# unless absolute.\nLIBRARY = ${sy_library}\nRENDER_LIBRARY = ${sy_render}\nEVAL_LIBRARY = ${sy_eval}\n")
