# What arm64.cmake and armhf.cmake share: Debian's cross compiler for ZQ_TARGET_TRIPLET,
# pkg-config asked about the target's libraries, and qemu-user as the emulator that
# ctest and the tests run the target's programs with.
set(CMAKE_SYSTEM_NAME Linux)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR ${ZQ_TARGET_TRIPLET})
set(CMAKE_CXX_COMPILER ${ZQ_TARGET_TRIPLET}-g++)
set(CMAKE_C_COMPILER ${ZQ_TARGET_TRIPLET}-gcc)
if(ZQ_TARGET_CPPFLAGS)
  set(CMAKE_CXX_FLAGS_INIT "${ZQ_TARGET_CPPFLAGS}")
  set(CMAKE_C_FLAGS_INIT "${ZQ_TARGET_CPPFLAGS}")
endif()
# The .deb's architecture, for CPack and the checks of the package.
set(ZQ_DEB_ARCH ${ZQ_TARGET_DEB_ARCH} CACHE STRING "The Debian architecture of the build")

# The target's libraries only, wherever they are looked for.
set(CMAKE_FIND_ROOT_PATH /usr/${ZQ_TARGET_TRIPLET})
set(CMAKE_LIBRARY_ARCHITECTURE ${ZQ_TARGET_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${ZQ_TARGET_TRIPLET}/pkgconfig:/usr/share/pkgconfig)

# "-L /": the target's loader and libraries are in the build machine's own root.
find_program(ZQ_QEMU ${ZQ_TARGET_QEMU})
if(ZQ_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZQ_QEMU} -cpu ${ZQ_TARGET_QEMU_CPU} -L /)
endif()
