# The library calls its own API functions directly, not through the PLT or
# the GOT (built with -fno-plt, it calls its siblings through the GOT): no
# PLT slot and no GOT entry of the shared object may name one of them. Run
# with cmake -P, READELF and LIBRARY set; readelf reads the objects of any
# machine.
execute_process(COMMAND ${READELF} --relocs --wide ${LIBRARY} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "_(JUMP_SLOT|GLOB_DAT)[ \t]+[0-9a-f]+[ \t]+sy_[a-z0-9_]+" slots "${out}")
if(slots)
  list(TRANSFORM slots REPLACE ".*[ \t]" "")
  list(JOIN slots ", " names)
  message(FATAL_ERROR "called through the PLT or the GOT: ${names}")
endif()
message(STATUS "no API function of the library is called through its PLT or GOT")
