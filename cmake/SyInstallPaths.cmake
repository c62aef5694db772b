# Where an installed tree keeps its parts, and the RUNPATHs that let it work
# wherever it is moved: every path is relative to the object that needs it.
#
# The stand-ins keep their platform SONAMEs (libvision.so.0, ...), so that a
# real platform library takes a stand-in's place at link and load time. They
# are therefore kept out of the library directory, where those generic names
# would clash with unrelated libraries, in a directory of their own that
# libsypolygon's RUNPATH names.
set(SY_PLATFORM_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/sypolygon/platform)

if(SY_INSTALL_PLATFORM)
  set(SY_LIBRARY_INSTALL_RPATH "$ORIGIN/sypolygon/platform")
else()
  # The real platform libraries are found on the system's own paths.
  set(SY_LIBRARY_INSTALL_RPATH "")
endif()

# Programs find libsypolygon beside them in ../lib. The loader searches a
# program's direct dependencies through the program's own RUNPATH only, so a
# program that calls a stand-in itself (sy-render builds scenes) names the
# stand-ins' directory too.
file(RELATIVE_PATH sy_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set(SY_PROGRAM_INSTALL_RPATH "$ORIGIN/${sy_bin_to_lib}")
if(SY_INSTALL_PLATFORM)
  list(APPEND SY_PROGRAM_INSTALL_RPATH "$ORIGIN/${sy_bin_to_lib}/sypolygon/platform")
endif()
