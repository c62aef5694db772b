# sy_add_gtest(<name> SOURCES <files...> LIBS <targets...>)
# A GoogleTest executable whose cases CTest discovers when it runs (so a
# cross build discovers them through the emulator, not at build time).
function(sy_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock ${CMAKE_DL_LIBS})
  # Exported, so that a test may interpose a sibling library's function
  # (and forward to it through dlsym(RTLD_NEXT)) to watch what the library calls.
  set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       PROPERTIES TIMEOUT 600)
endfunction()

# sy_add_platform_library(<name> SOURCES <files...> [LIBS <libs...>])
# A stand-in for a sibling library: lib<name>.so.0, linked dynamically.
function(sy_add_platform_library name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_library(platform_${name} SHARED ${P_SOURCES})
  set_target_properties(platform_${name} PROPERTIES
    OUTPUT_NAME ${name} VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
    EXPORT_NAME ${name})
  target_link_libraries(platform_${name} PUBLIC sypolygon_headers PRIVATE ${P_LIBS})
  add_library(sypolygon::${name} ALIAS platform_${name})
  set_property(GLOBAL APPEND PROPERTY SY_PLATFORM_TARGETS platform_${name})
endfunction()

# sy_listed_files(<var> DIR <dir> MATCHING <glob> FILES <names...> [EXCEPT <names...>])
# The files of a set that is listed by hand rather than globbed (a glob that
# is checked on every build makes a dry run of ninja re-run CMake, so that
# it cannot show what a change rebuilds). The list must name exactly the
# files of <dir> that match <glob>, but for those of EXCEPT: one added without its entry, or an
# entry whose file is gone, fails the configure and is named. <var> gets
# the listed files' full paths.
function(sy_listed_files var)
  cmake_parse_arguments(L "" "DIR;MATCHING" "FILES;EXCEPT" ${ARGN})
  file(GLOB found RELATIVE ${L_DIR} ${L_DIR}/${L_MATCHING})
  if(found AND L_EXCEPT)
    list(REMOVE_ITEM found ${L_EXCEPT})
  endif()
  set(unlisted ${found})
  set(missing ${L_FILES})
  if(L_FILES)
    list(REMOVE_ITEM unlisted ${L_FILES})
  endif()
  if(found)
    list(REMOVE_ITEM missing ${found})
  endif()
  if(unlisted OR missing)
    file(RELATIVE_PATH where ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_LIST_FILE})
    message(FATAL_ERROR "${where}: the list of ${L_MATCHING} in ${L_DIR} is not the directory's: "
                        "not listed: [${unlisted}], listed but absent: [${missing}]")
  endif()
  list(TRANSFORM L_FILES PREPEND ${L_DIR}/)
  set(${var} ${L_FILES} PARENT_SCOPE)
endfunction()
