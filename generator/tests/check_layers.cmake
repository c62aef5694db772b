# The core's folders are its layers, from the bottom up: a file of one layer
# includes the core's headers of its own layer and of the layers below it,
# never of one above, so that a lower layer builds and is understood without
# the ones over it. Every source and header lies in a layer's folder (the
# umbrella generator.h alone stands above them). Run with cmake -P and
# GENERATOR_DIR set.
set(layers scene frames truth formats datasets)
set(errors "")
file(GLOB_RECURSE files RELATIVE ${GENERATOR_DIR} ${GENERATOR_DIR}/src/* ${GENERATOR_DIR}/include/generator/*)
foreach(file IN LISTS files)
  if(file STREQUAL "include/generator/generator.h")
    continue()
  endif()
  string(REGEX MATCH "^(src|include/generator)/([a-z_]+)/[^/]+$" matched "${file}")
  list(FIND layers "${CMAKE_MATCH_2}" own)
  if(NOT matched OR own LESS 0)
    string(APPEND errors "\n  ${file}: not in a layer's folder (${layers})")
    continue()
  endif()
  file(STRINGS ${GENERATOR_DIR}/${file} includes REGEX "^#include \"")
  foreach(line IN LISTS includes)
    # "generator/<layer>/x.h" for the public headers, "<layer>/x.h" for the
    # private ones under src/.
    if(line MATCHES "^#include \"(generator/)?([a-z_]+)/[^\"]+\"")
      list(FIND layers "${CMAKE_MATCH_2}" other)
      if(other GREATER own)
        list(GET layers ${own} own_name)
        string(APPEND errors "\n  ${file} (${own_name}) includes from a layer above it: ${line}")
      endif()
    endif()
  endforeach()
endforeach()
if(errors)
  message(FATAL_ERROR "the core's layering is broken:${errors}")
endif()
list(LENGTH files count)
message(STATUS "${count} files of the core include only from their own layer and the layers below")
