# The install into a prefix of its own and the two packages, made from the build as `make`
# makes it: the programs, their manual pages, the game files, the documents and the
# examples land where the sysop's guide says, every file README links to comes along, the
# manual page has every option that `ZQ-3 --help` lists, and the zq3-door example starts the
# game as docs/bbs-hosts.md says; the .deb holds the same under /usr with the programs in
# /usr/games, names what dpkg-shlibdeps found, and lintian finds nothing wrong with it.
# Every ELF file in the .deb is of the package's architecture, which its control file names.
# Run by ctest with BUILD_DIR, SOURCE_DIR, WORK_DIR, PROGRAMS (comma-separated) and DEB_ARCH
# set, and for a cross build EMULATOR, the command line that runs the target's programs.
cmake_minimum_required(VERSION 3.25)
include(${SOURCE_DIR}/tests/support/required_program.cmake)

function(fail)
  message(FATAL_ERROR ${ARGN})
endfunction()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    fail("${ARGN} failed (${status}):\n${out}\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

# A file compressed as Debian wants it, gzip -9n (no name, no time stamp): its text in
# `variable`.
function(read_gzipped variable file)
  if(NOT EXISTS ${file})
    fail("${file} was not installed")
  endif()
  file(READ ${file} header LIMIT 8 HEX)
  if(NOT header STREQUAL "1f8b080000000000")
    fail("${file} is not compressed with gzip -n (its header is ${header})")
  endif()
  run(gzip -dc ${file})
  set(${variable} "${output}" PARENT_SCOPE)
endfunction()

string(REPLACE "," ";" programs "${PROGRAMS}")
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

foreach(program ${programs})
  if(NOT EXISTS ${prefix}/bin/${program})
    fail("bin/${program} was not installed")
  endif()
  read_gzipped(page ${prefix}/share/man/man6/${program}.6.gz)
  file(READ ${SOURCE_DIR}/docs/man/${program}.6 source)
  if(NOT page STREQUAL source)
    fail("share/man/man6/${program}.6.gz is not docs/man/${program}.6")
  endif()
endforeach()
run(${emulator} ${prefix}/bin/ZQ-3 --version)
if(NOT output MATCHES "^Korvanth Version ([^\n]+)\n$")
  fail("the installed ZQ-3 --version said: ${output}")
endif()
set(version ${CMAKE_MATCH_1})

# Every option of the usage has its entry in the manual page's OPTIONS: a .TP paragraph
# headed by the option, its dashes written as roff writes a dash to be typed, followed by
# its value (after a blank, "=" or "[") or nothing.
run(${emulator} ${prefix}/bin/ZQ-3 --help)
string(REGEX MATCHALL "--[a-z0-9-]+" options "${output}")
list(REMOVE_DUPLICATES options)
read_gzipped(page ${prefix}/share/man/man6/ZQ-3.6.gz)
string(REGEX MATCH "\n\\.SH OPTIONS\n.*" section "${page}")
string(REGEX REPLACE "(.)\n\\.SH .*" "\\1" section "${section}")
foreach(option ${options})
  string(SUBSTRING "${option}" 2 -1 name)
  string(REPLACE "-" "\\\\-" name "${name}")
  if(NOT section MATCHES "\n\\.TP\n\\.B[IR]? \\\\-\\\\-${name}[ \n=[]")
    fail("ZQ-3 --help lists ${option}, which has no entry in OPTIONS of its manual page")
  endif()
endforeach()

# The game files are the shipped ones, byte for byte.
foreach(name ZQ-3.SCO ZQ-3.TXT)
  set(installed ${prefix}/share/korvanth/${name})
  if(NOT EXISTS ${installed})
    fail("share/korvanth/${name} was not installed")
  endif()
  file(SHA256 ${installed} got)
  file(SHA256 ${SOURCE_DIR}/data/${name} want)
  if(NOT got STREQUAL want)
    fail("share/korvanth/${name} differs from data/${name}")
  endif()
endforeach()

set(docs ${prefix}/share/doc/korvanth)
foreach(name README.md docs/sysop-guide.md docs/bbs-hosts.md docs/reliability.md
        examples/ZQ-3.CFG examples/README.nodes examples/zq3-door)
  if(NOT EXISTS ${docs}/${name})
    fail("share/doc/korvanth/${name} was not installed")
  endif()
endforeach()
# Every document and picture README links to, so its links work where it is installed.
file(READ ${SOURCE_DIR}/README.md readme)
# (Square brackets would keep a CMake list from splitting, so the links are matched from
# their parenthesis.)
string(REGEX MATCHALL "\\(docs/[^)]+\\)" links "${readme}")
foreach(link ${links})
  string(REGEX REPLACE "^\\((.*)\\)$" "\\1" target "${link}")
  if(NOT EXISTS ${docs}/${target})
    fail("README links to ${target}, which was not installed")
  endif()
endforeach()

# The copyright file in Debian's machine-readable format, with LICENSE's text; the
# changelog's latest entry is the programs' version.
file(READ ${docs}/copyright copyright)
if(NOT copyright MATCHES
   "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")
  fail("share/doc/korvanth/copyright is not in the machine-readable format:\n${copyright}")
endif()
file(READ ${SOURCE_DIR}/LICENSE licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)\n\n(.*)" licence "${licence}")
set(holder ${CMAKE_MATCH_1})
set(licence ${CMAKE_MATCH_2})
# The licence paragraph: each line indented by a space, an empty line written " .".
string(REGEX MATCH "\n\nLicense: Expat\n(.*)" body "${copyright}")
string(REPLACE "\n .\n" "\n\n" body "\n${CMAKE_MATCH_1}")
string(REPLACE "\n " "\n" body "${body}")
string(SUBSTRING "${body}" 1 -1 body)
if(NOT copyright MATCHES "\nCopyright: ${holder}\n" OR NOT body STREQUAL licence)
  fail("share/doc/korvanth/copyright does not carry LICENSE:\n${copyright}")
endif()
read_gzipped(changelog ${docs}/changelog.gz)
if(NOT changelog MATCHES "^korvanth \\(${version}\\) ")
  fail("the changelog's latest entry is not version ${version}:\n${changelog}")
endif()

# zq3-door, as docs/bbs-hosts.md has the BBS run it: started anywhere with the node's drop
# file named from there, it runs the game in the game directory with the caller on
# standard input and output. The caller hangs up at once (end of file), which ends the
# game with status 0; a drop file or configuration file not found would end it through the
# error trap, with status 1.
set(game ${WORK_DIR}/game)
file(MAKE_DIRECTORY ${game} ${WORK_DIR}/node1)
file(COPY ${prefix}/bin/ZQ-3 ${prefix}/share/korvanth/ZQ-3.SCO ${prefix}/share/korvanth/ZQ-3.TXT
     ${docs}/examples/ZQ-3.CFG DESTINATION ${game})
if(emulator)
  # The target's game under the emulator, in the place of the program the wrapper runs.
  file(RENAME ${game}/ZQ-3 ${game}/ZQ-3.target)
  list(JOIN emulator " " command)
  file(WRITE ${game}/ZQ-3 "#!/bin/sh\nexec ${command} ${game}/ZQ-3.target \"$@\"\n")
  file(CHMOD ${game}/ZQ-3 PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endif()
set(drop "")
foreach(line RANGE 1 21)
  set(text "")
  if(line EQUAL 1)
    set(text "COM0:")
  elseif(line EQUAL 2)
    set(text "19200")
  elseif(line EQUAL 3)
    set(text "8")
  elseif(line EQUAL 10)
    set(text "Dana Caller")
  elseif(line EQUAL 19)
    set(text "60")
  endif()
  string(APPEND drop "${text}\r\n")
endforeach()
file(WRITE ${WORK_DIR}/node1/DOOR.SYS "${drop}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env ZQ3_GAME_DIR=${game} ${docs}/examples/zq3-door
                        node1/DOOR.SYS
                WORKING_DIRECTORY ${WORK_DIR} INPUT_FILE /dev/null
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(log "")
if(EXISTS ${game}/DPERR.LOG)
  file(READ ${game}/DPERR.LOG log)
endif()
if(NOT status EQUAL 0 OR log)
  fail("zq3-door node1/DOOR.SYS ended with ${status}:\n${err}\nDPERR.LOG: ${log}")
endif()

# The packages: the .tar.gz is the tree of `make install`, the .deb has the same files under
# /usr with the programs in /usr/games.
run(cpack -B ${WORK_DIR}/packages --config ${BUILD_DIR}/CPackConfig.cmake)
file(GLOB tarball ${WORK_DIR}/packages/korvanth-*.tar.gz)
file(GLOB deb ${WORK_DIR}/packages/korvanth_*.deb)
if(NOT tarball OR NOT deb)
  fail("cpack made no .tar.gz or no .deb in ${WORK_DIR}/packages")
endif()
set(shared share/korvanth/ZQ-3.SCO share/korvanth/ZQ-3.TXT share/doc/korvanth/README.md
           share/doc/korvanth/docs/sysop-guide.md share/doc/korvanth/copyright
           share/doc/korvanth/changelog.gz share/doc/korvanth/examples/zq3-door)
foreach(program ${programs})
  list(APPEND shared share/man/man6/${program}.6.gz)
endforeach()
run(${CMAKE_COMMAND} -E tar tzf ${tarball})
set(names ${shared})
foreach(program ${programs})
  list(APPEND names bin/${program})
endforeach()
foreach(name ${names})
  if(NOT output MATCHES "/${name}\n")
    fail("${tarball} lacks ${name}:\n${output}")
  endif()
endforeach()

zq_require_program(DPKG_DEB dpkg-deb "the check of the .deb's contents")
if(DPKG_DEB)
  run(${DPKG_DEB} --contents ${deb})
  set(contents "${output}")
  foreach(name ${shared})
    if(NOT contents MATCHES " root/root [^\n]* \\./usr/${name}\n")
      fail("${deb} lacks /usr/${name}, owned by root:\n${contents}")
    endif()
  endforeach()
  foreach(program ${programs})
    if(NOT contents MATCHES "\n-rwxr-xr-x root/root [^\n]* \\./usr/games/${program}\n")
      fail("${deb} lacks /usr/games/${program}, mode 0755:\n${contents}")
    endif()
  endforeach()
  if(contents MATCHES "\\./usr/bin/")
    fail("${deb} has programs in /usr/bin, not /usr/games:\n${contents}")
  endif()
  run(${DPKG_DEB} --field ${deb} Package Version Architecture Depends Maintainer Section)
  foreach(field "Package: korvanth" "Version: ${version}" "Architecture: ${DEB_ARCH}\n"
          "Depends: [^\n]*libc6 \\(>= " "Depends: [^\n]*libncursesw6 \\(>= "
          "Depends: [^\n]*libsodium23 \\(>= " "Maintainer: [^\n]+ <[^\n]+@"
          "Section: games")
    if(NOT output MATCHES "${field}")
      fail("${deb} lacks ${field}:\n${output}")
    endif()
  endforeach()
endif()

# The check cpack ran on the .deb's files (packaging/elf-architecture.cmake) takes them as
# of the package's architecture and would refuse them as of another.
if(DPKG_DEB)
  set(unpacked ${WORK_DIR}/unpacked)
  run(${DPKG_DEB} -x ${deb} ${unpacked})
  set(other arm64)
  if(DEB_ARCH STREQUAL "arm64")
    set(other amd64)
  endif()
  foreach(arch ${DEB_ARCH} ${other})
    execute_process(COMMAND ${CMAKE_COMMAND} -DCPACK_TEMPORARY_INSTALL_DIRECTORY=${unpacked}
                            -DCPACK_KORVANTH_DEB_ARCH=${arch}
                            -P ${SOURCE_DIR}/packaging/elf-architecture.cmake
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(arch STREQUAL DEB_ARCH AND NOT status EQUAL 0)
      fail("the ELF check refuses the ${DEB_ARCH} package's own files:\n${err}")
    elseif(NOT arch STREQUAL DEB_ARCH AND (status EQUAL 0 OR NOT err MATCHES "usr/games/"))
      fail("the ELF check takes the ${DEB_ARCH} package's programs as ${arch} ones:\n${err}")
    endif()
  endforeach()
endif()

# lintian's own checks: Debian policy for the files, their owners and modes, the
# copyright file and the changelog, the manual pages, the stripped and hardened programs.
zq_require_program(LINTIAN lintian "lintian's check of the .deb")
if(LINTIAN)
  execute_process(COMMAND ${LINTIAN} --fail-on error,warning --display-info --pedantic ${deb}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR "\n${out}" MATCHES "\n[EW]: ")
    fail("lintian found errors or warnings in ${deb} (${status}):\n${out}\n${err}")
  endif()
endif()
