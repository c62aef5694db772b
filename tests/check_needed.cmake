# The shared object reaches every sibling library through the dynamic
# loader, by its SONAME, so a real platform library can take a stand-in's
# place without a rebuild. Run with cmake -P, READELF, LIBRARY and SIBLINGS
# (the stand-ins' names, separated by commas) set.
execute_process(COMMAND ${READELF} -d ${LIBRARY} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${LIBRARY}")
endif()
if(NOT out MATCHES "Library soname: \\[libsypolygon\\.so\\.0\\]")
  message(FATAL_ERROR "SONAME is not libsypolygon.so.0")
endif()
if(NOT SIBLINGS)
  message(FATAL_ERROR "SIBLINGS is not set")
endif()
string(REPLACE "," ";" siblings "${SIBLINGS}")
foreach(lib IN LISTS siblings)
  if(NOT out MATCHES "Shared library: \\[lib${lib}\\.so\\.0\\]")
    message(FATAL_ERROR "lib${lib}.so.0 is not among the needed libraries")
  endif()
endforeach()
message(STATUS "libsypolygon.so.0 needs every sibling library by its SONAME")
