# cmake --install: the library in <libdir>, the stand-ins (unless
# SY_INSTALL_PLATFORM is off) in <libdir>/sypolygon/platform, the public
# headers under include/sypolygon/ (the sibling declarations a user calls
# under platform/), a pkg-config file and a package config for
# find_package(sypolygon). Every path in them is relative to where they lie,
# so the installed tree may be moved as a whole.
include(CMakePackageConfigHelpers)

install(TARGETS sypolygon sypolygon_headers EXPORT sypolygonTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        # The public headers and the sibling declarations a user calls, as
        # they lie under include/sypolygon/ (sypolygon_headers' file set).
        FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/sypolygon)
if(SY_INSTALL_PLATFORM)
  get_property(sy_platform_targets GLOBAL PROPERTY SY_PLATFORM_TARGETS)
  # libscene's building headers land beside the public ones, in scene/.
  install(TARGETS ${sy_platform_targets} EXPORT sypolygonTargets
          LIBRARY DESTINATION ${SY_PLATFORM_INSTALL_LIBDIR}
          FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/sypolygon)
endif()

set(sy_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/sypolygon)
install(EXPORT sypolygonTargets NAMESPACE sypolygon:: FILE sypolygonTargets.cmake
        DESTINATION ${sy_package_dir})
configure_package_config_file(cmake/sypolygonConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/sypolygonConfig.cmake
  INSTALL_DESTINATION ${sy_package_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/sypolygonConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/sypolygonConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/sypolygonConfigVersion.cmake
        DESTINATION ${sy_package_dir})

# The .pc file finds its prefix from where it lies (pkg-config's pcfiledir).
# Directories given as absolute paths stay where they are.
set(sy_pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(SY_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH sy_pc_to_prefix /prefix/${sy_pc_dir} /prefix)
  string(REGEX REPLACE "/$" "" sy_pc_to_prefix "${sy_pc_to_prefix}")
  set(SY_PC_PREFIX "\${pcfiledir}/${sy_pc_to_prefix}")
endif()
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(SY_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(SY_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
if(SY_INSTALL_PLATFORM)
  # A consumer calls libvision (and maybe libscene, liblogger) itself, so it
  # links them from their private directory, and its own RUNPATH must name
  # that directory: the loader finds a program's direct dependencies only
  # through the program's own paths, not through libsypolygon's RUNPATH.
  set(SY_PC_PLATFORMDIR "platformdir=\${libdir}/sypolygon/platform")
  set(SY_PC_PLATFORM_LIBS "-L\${platformdir} -Wl,-rpath,\${platformdir} -lvision -lscene -llogger")
else()
  # The real platform's libraries, on the system's own paths.
  set(SY_PC_PLATFORMDIR "")
  set(SY_PC_PLATFORM_LIBS "-lvision -lscene -llogger")
endif()
configure_file(cmake/sypolygon.pc.in ${CMAKE_CURRENT_BINARY_DIR}/sypolygon.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/sypolygon.pc DESTINATION ${sy_pc_dir})
