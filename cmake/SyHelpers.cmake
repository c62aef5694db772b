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
