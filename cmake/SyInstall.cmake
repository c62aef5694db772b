# cmake --install: the library and the stand-ins, the public headers under
# include/sypolygon/ (the sibling declarations under platform/), a
# pkg-config file and a package config for find_package(sypolygon).
include(CMakePackageConfigHelpers)

get_property(sy_platform_targets GLOBAL PROPERTY SY_PLATFORM_TARGETS)
install(TARGETS sypolygon sypolygon_headers ${sy_platform_targets} EXPORT sypolygonTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES src/sy_types.h src/sy_polygon.h src/sy_noise.h src/sy_color.h src/sy_saver.h
              src/sypolygon.hpp
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/sypolygon)
install(DIRECTORY src/platform/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/sypolygon/platform
        FILES_MATCHING PATTERN "*.h")
install(EXPORT sypolygonTargets NAMESPACE sypolygon:: FILE sypolygonTargets.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/sypolygon)
configure_package_config_file(cmake/sypolygonConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/sypolygonConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/sypolygon)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/sypolygonConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/sypolygonConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/sypolygonConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/sypolygon)
configure_file(cmake/sypolygon.pc.in ${CMAKE_CURRENT_BINARY_DIR}/sypolygon.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/sypolygon.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
