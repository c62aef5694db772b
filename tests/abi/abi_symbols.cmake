# The ABI of a shared object as text: one line per dynamic symbol it defines
# and exports, sorted,
#   <name>@<version node> <type> [<size in bytes>]
# where the size is given for data only (a function's size changes with every
# compiler flag, a table's size is part of the ABI).
#
#   cmake -DREADELF=<readelf> -DLIBRARY=<lib.so> -DABI_FILE=<file> [-DUPDATE=ON] -P abi_symbols.cmake
#
# compares the library with the recorded file and fails, printing the
# difference, when they differ; with UPDATE=ON it writes the file instead.
foreach(var READELF LIBRARY ABI_FILE)
  if(NOT ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

execute_process(COMMAND ${READELF} --dyn-syms --wide ${LIBRARY}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${READELF} failed on ${LIBRARY}: ${err}")
endif()

string(REPLACE "\n" ";" lines "${out}")
set(actual "")
foreach(line IN LISTS lines)
  #   Num:    Value          Size Type    Bind   Vis      Ndx Name
  if(NOT line MATCHES "^ *[0-9]+: +[0-9a-fA-F]+ +([0-9]+|0x[0-9a-fA-F]+) +([A-Z_]+) +([A-Z_]+) +([A-Z_]+) +([A-Z0-9_]+) +([^ ]+)")
    continue()
  endif()
  set(size ${CMAKE_MATCH_1})
  set(type ${CMAKE_MATCH_2})
  set(bind ${CMAKE_MATCH_3})
  set(vis ${CMAKE_MATCH_4})
  set(ndx ${CMAKE_MATCH_5})
  set(name ${CMAKE_MATCH_6})
  # Undefined references, local and hidden symbols, and the absolute symbol
  # that names a version node are not part of what the library offers.
  if(ndx STREQUAL "UND" OR ndx STREQUAL "ABS" OR bind STREQUAL "LOCAL" OR vis STREQUAL "HIDDEN"
     OR vis STREQUAL "INTERNAL")
    continue()
  endif()
  # Default and only version: readelf writes name@@NODE (older binutils name@NODE).
  string(REPLACE "@@" "@" name "${name}")
  if(size MATCHES "^0x")
    math(EXPR size "${size}")
  endif()
  if(type STREQUAL "FUNC" OR type STREQUAL "IFUNC")
    list(APPEND actual "${name} ${type}")
  else()
    list(APPEND actual "${name} ${type} ${size}")
  endif()
endforeach()
list(SORT actual)

set(header "# Exported dynamic symbols of libsypolygon.so.0: name@version type [size of data in bytes].
# Written by scripts/update-abi; a difference from the built library fails the abi test.
")
if(UPDATE)
  list(JOIN actual "\n" body)
  file(WRITE ${ABI_FILE} "${header}${body}\n")
  list(LENGTH actual n)
  message(STATUS "wrote ${n} symbols to ${ABI_FILE}")
  return()
endif()

if(NOT EXISTS ${ABI_FILE})
  message(FATAL_ERROR "no recorded ABI at ${ABI_FILE}; record it with scripts/update-abi")
endif()
file(STRINGS ${ABI_FILE} recorded_lines)
set(recorded "")
foreach(line IN LISTS recorded_lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  string(REGEX REPLACE "[ \t]+" " " line "${line}")
  list(APPEND recorded "${line}")
endforeach()
list(SORT recorded)

if(NOT actual STREQUAL recorded)
  set(added ${actual})
  set(removed ${recorded})
  if(recorded)
    list(REMOVE_ITEM added ${recorded})
  endif()
  if(actual)
    list(REMOVE_ITEM removed ${actual})
  endif()
  set(report "")
  foreach(line IN LISTS removed)
    string(APPEND report "  - ${line}\n")
  endforeach()
  foreach(line IN LISTS added)
    string(APPEND report "  + ${line}\n")
  endforeach()
  message(FATAL_ERROR "the exported symbols of ${LIBRARY} differ from ${ABI_FILE}\n"
                      "(- recorded but not in the library, + in the library but not recorded):\n${report}"
                      "If the change of the ABI is deliberate, record it with scripts/update-abi "
                      "and commit abi/libsypolygon.abi with the change.")
endif()
list(LENGTH actual n)
message(STATUS "${n} exported symbols match ${ABI_FILE}")
