# Cross build for Debian's arm64 (aarch64) with Debian's cross compiler and the arm64
# libraries installed beside the build machine's own (multiarch: dpkg --add-architecture
# arm64); tools/deps.list names the packages. The programs and tests run on the build
# machine under qemu-user, which finds the target's loader and libraries in the same root
# (/lib/ld-linux-aarch64.so.1, /usr/lib/aarch64-linux-gnu).
set(ZQ_TARGET_TRIPLET aarch64-linux-gnu)
set(ZQ_TARGET_DEB_ARCH arm64)
set(ZQ_TARGET_QEMU qemu-aarch64-static)
# Emulated as the smallest processor the package is for, so that no instruction of a later
# one goes unnoticed: the Cortex-A53 of the Raspberry Pi 3 and Zero 2 W, plain ARMv8.0 as
# Debian's arm64 baseline.
set(ZQ_TARGET_QEMU_CPU cortex-a53)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
