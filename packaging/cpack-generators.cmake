# Read by cpack once for each package it makes, with CPACK_GENERATOR naming that package:
# the install components that go into it (CMakeLists.txt): the programs in bin for the
# .tar.gz, in games for the .deb.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_KORVANTH_DEB_PROJECTS}")
else()
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_KORVANTH_TGZ_PROJECTS}")
endif()

# dpkg-shlibdeps reads the target's libraries and runs the target's objdump when it is told
# the package's architecture; for the build machine's own it is the same either way.
set(ENV{DEB_HOST_ARCH} "${CPACK_KORVANTH_DEB_ARCH}")
