# Cross build for Debian's armhf (ARMv7 with VFPv3-D16, hard-float), as arm64.cmake does
# for arm64. On armhf a `long` is 32 bits; off_t and time_t are 64 bits only with these
# flags (Debian 12's armhf C library keeps both at 32 bits unless asked), so that files
# over 2 GiB and dates after 19 January 2038 work.
set(ZQ_TARGET_TRIPLET arm-linux-gnueabihf)
set(ZQ_TARGET_DEB_ARCH armhf)
set(ZQ_TARGET_QEMU qemu-arm-static)
# -Wno-psabi: GCC notes, for every std::sort of a vector, that GCC 7.1 changed how such
# arguments are passed on ARM; everything here is built by one compiler.
set(ZQ_TARGET_CPPFLAGS "-D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64 -Wno-psabi")
# Emulated as the smallest processor the package is for, so that no instruction of a later
# one goes unnoticed: the Cortex-A7 of the Raspberry Pi 2, ARMv7 as Debian's armhf
# baseline. The ARMv6 boards (Raspberry Pi 1, Zero, Zero W) are not among them: Debian's
# armhf C library and loader, which the package is built against, are ARMv7 code.
set(ZQ_TARGET_QEMU_CPU cortex-a7)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
