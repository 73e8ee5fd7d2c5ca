# Run by cpack on the staged files of each package: every ELF file in it is built for the
# package's architecture (CPACK_KORVANTH_DEB_ARCH), so that a cross build that picked up a
# program of the build machine's, or the other way round, makes no package.
# Per Debian architecture: the ELF class (1 for 32 bits, 2 for 64) and e_machine, both as
# the file's bytes give them in hexadecimal (e_machine little-endian).
set(elf_amd64 02 3e00)
set(elf_arm64 02 b700)
set(elf_armhf 01 2800)
set(elf_i386 01 0300)
if(NOT DEFINED elf_${CPACK_KORVANTH_DEB_ARCH})
  message(FATAL_ERROR "elf-architecture.cmake: no ELF machine known for ${CPACK_KORVANTH_DEB_ARCH}")
endif()
list(GET elf_${CPACK_KORVANTH_DEB_ARCH} 0 want_class)
list(GET elf_${CPACK_KORVANTH_DEB_ARCH} 1 want_machine)
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file ${staged})
  if(IS_SYMLINK ${file})
    continue()
  endif()
  file(READ ${file} header LIMIT 20 HEX)
  if(NOT header MATCHES "^7f454c46")
    continue()
  endif()
  string(SUBSTRING "${header}" 8 2 class)
  string(SUBSTRING "${header}" 36 4 machine)
  if(NOT class STREQUAL want_class OR NOT machine STREQUAL want_machine)
    message(FATAL_ERROR "${file} is an ELF file of class ${class}, machine ${machine}, not one of "
                        "${CPACK_KORVANTH_DEB_ARCH} (class ${want_class}, machine ${want_machine})")
  endif()
endforeach()
