# The library calls its own API functions directly, not through the PLT:
# no PLT slot of the shared object may name one of them. Run with cmake -P,
# READELF and LIBRARY set; readelf reads the objects of any machine.
execute_process(COMMAND ${READELF} --relocs --wide ${LIBRARY} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "_JUMP_SLOT[ \t]+[0-9a-f]+[ \t]+sy_[a-z0-9_]+" slots "${out}")
if(slots)
  list(TRANSFORM slots REPLACE ".*[ \t]" "")
  list(JOIN slots ", " names)
  message(FATAL_ERROR "called through the PLT: ${names}")
endif()
message(STATUS "no API function of the library is called through its PLT")
