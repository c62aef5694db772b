# cmake -DLOG=<CTest's log> -P print_skipped_tests.cmake
# Prints each skipped test of a CTest run with the reason that GoogleTest
# gave for it (the lines after "<file>:<line>: Skipped"), or that a script's
# test gave on a line "Skipped: <reason>" (its skip regular expression). CTest names the
# skipped tests but shows their output nowhere, not even with
# --output-on-failure, so a test that could not run where it was run (no
# tmpfs mount in a chroot, say) would otherwise keep its reason in the log.
# CTestCustom.cmake runs it after every ctest run, on the log being written;
# it never fails the run.
if(NOT DEFINED LOG)
  set(LOG Testing/Temporary/LastTest.log.tmp)
endif()
if(NOT EXISTS "${LOG}")
  return()
endif()
file(STRINGS "${LOG}" lines)
set(name "")
set(reason "")
set(in_reason FALSE)
# The report is one string, not a list: a reason may hold a semicolon.
set(report "")
set(count 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9]+/[0-9]+ Test: (.*)$")
    set(name "${CMAKE_MATCH_1}")
    set(reason "")
    set(in_reason FALSE)
  elseif(line MATCHES ": Skipped$")
    set(in_reason TRUE)
  elseif(line MATCHES "^Skipped: (.*)$")
    # A test of a script's own, whose skip regular expression is this line.
    set(reason "${CMAKE_MATCH_1}")
  elseif(in_reason)
    if(line STREQUAL "" OR line MATCHES "^\\[  SKIPPED \\]" OR line STREQUAL "<end of output>")
      set(in_reason FALSE)
    else()
      string(APPEND reason "${reason_space}${line}")
      set(reason_space " ")
    endif()
  elseif(line MATCHES "^Skip regular expression found in output")
    if(reason STREQUAL "")
      set(reason "(no reason given)")
    endif()
    string(APPEND report "  ${name}: ${reason}\n")
    math(EXPR count "${count} + 1")
    set(reason_space "")
  endif()
  if(line MATCHES "^[0-9]+/[0-9]+ Test: ")
    set(reason_space "")
  endif()
endforeach()
if(count GREATER 0)
  string(STRIP "${report}" report)
  message("${count} skipped, and why:\n  ${report}")
endif()
