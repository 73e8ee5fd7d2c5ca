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
# -V and --version of each program: "NAME (Korvanth) VERSION", one version for them all,
# which the .deb and the changelog carry too (below).
set(version "")
foreach(program ZQ-3 zqsetup)
  foreach(option -V --version)
    run(${emulator} ${prefix}/bin/${program} ${option})
    if(NOT output MATCHES "^${program} \\(Korvanth\\) ([0-9][^\n ]*)\n$")
      fail("the installed ${program} ${option} said: ${output}")
    endif()
    if(version AND NOT version STREQUAL CMAKE_MATCH_1)
      fail("${program} ${option} says version ${CMAKE_MATCH_1}, another program ${version}")
    endif()
    set(version ${CMAKE_MATCH_1})
  endforeach()
endforeach()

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
foreach(name README.md docs/sysop-guide.md docs/bbs-hosts.md docs/reliability.md)
  if(NOT EXISTS ${docs}/${name})
    fail("share/doc/korvanth/${name} was not installed")
  endif()
endforeach()
# The examples the guides have the sysop copy are with the game files, not among the docs.
set(examples ${prefix}/share/korvanth/examples)
set(example_names ZQ-3.CFG README.nodes DOOR.SYS DOOR32.SYS CALLINFO.BBS)
foreach(name ${example_names})
  file(SHA256 ${SOURCE_DIR}/packaging/examples/${name} want)
  if(NOT EXISTS ${examples}/${name})
    fail("share/korvanth/examples/${name} was not installed")
  endif()
  file(SHA256 ${examples}/${name} got)
  if(NOT got STREQUAL want)
    fail("share/korvanth/examples/${name} differs from packaging/examples/${name}")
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
# file named from there, it runs the game beside it in the configuration file's directory
# with the caller on standard input and output, and passes the other options on. Each
# sample drop file plays: the caller hangs up at once (end of file), which ends the game
# with status 0 and logs the visit in the --log given; a drop file or configuration file
# not found would end it through the error trap, with status 1 and a line in DPERR.LOG.
set(game ${WORK_DIR}/game)
file(MAKE_DIRECTORY ${game} ${WORK_DIR}/node1)
file(COPY ${prefix}/share/korvanth/ZQ-3.SCO ${prefix}/share/korvanth/ZQ-3.TXT
     ${examples}/ZQ-3.CFG DESTINATION ${game})
# A cross build's wrapper runs the target's game under the emulator: a copy of the wrapper
# beside a ZQ-3 that starts it there (the wrapper runs the ZQ-3 beside itself).
set(door ${prefix}/bin/zq3-door)
if(emulator)
  set(shim ${WORK_DIR}/emulated-bin)
  file(MAKE_DIRECTORY ${shim})
  file(COPY ${prefix}/bin/zq3-door DESTINATION ${shim})
  list(JOIN emulator " " command)
  file(WRITE ${shim}/ZQ-3 "#!/bin/sh\nexec ${command} ${prefix}/bin/ZQ-3 \"$@\"\n")
  file(CHMOD ${shim}/ZQ-3 PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(door ${shim}/zq3-door)
endif()
foreach(drop DOOR.SYS DOOR32.SYS CALLINFO.BBS)
  file(COPY ${examples}/${drop} DESTINATION ${WORK_DIR}/node1)
  execute_process(COMMAND ${door} --config=game/ZQ-3.CFG --log visits.log
                          --linger=0 node1/${drop}
                  WORKING_DIRECTORY ${WORK_DIR} INPUT_FILE /dev/null
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(log "")
  if(EXISTS ${game}/DPERR.LOG)
    file(READ ${game}/DPERR.LOG log)
  endif()
  if(NOT status EQUAL 0 OR log)
    fail("zq3-door node1/${drop} ended with ${status}:\n${err}\nDPERR.LOG: ${log}")
  endif()
endforeach()
file(STRINGS ${game}/visits.log visits)
list(LENGTH visits logged)
if(NOT logged EQUAL 3 OR NOT visits MATCHES "node=${WORK_DIR}/node1 caller=\"Dana Caller\"")
  fail("zq3-door's --log visits.log in the game directory holds:\n${visits}")
endif()
# Without a ZQ-3 beside it, on PATH or in /usr/games, it says where it looked.
if(NOT EXISTS /usr/games/ZQ-3)
  file(COPY ${prefix}/bin/zq3-door DESTINATION ${WORK_DIR}/alone)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PATH=/nonexistent:/bin
                          /bin/sh ${WORK_DIR}/alone/zq3-door --config=game/ZQ-3.CFG node1/DOOR.SYS
                  WORKING_DIRECTORY ${WORK_DIR} INPUT_FILE /dev/null
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(want "zq3-door: the program ZQ-3 was not found: looked for ${WORK_DIR}/alone/ZQ-3, for ZQ-3 on PATH (/nonexistent:/bin) and for /usr/games/ZQ-3\n")
  if(NOT status EQUAL 127 OR NOT err STREQUAL want)
    fail("zq3-door without the game ended with ${status}:\n${err}")
  endif()
endif()

# Every example of every manual page, as man shows it, does what its page says, run on
# the installed tree (tests/e2e/man_examples.sh).
# They run the installed programs as a sysop types them: on this machine's own build (a
# cross build's are run so by make check-roots, in clean roots with binfmt_misc).
zq_require_program(ZQ_MAN man "the manual pages' examples")
zq_require_program(ZQ_STRACE strace "the manual pages' examples")
# Their game directory holds the watch socket, whose whole path must fit a socket's name
# (107 bytes): they run in a short directory of their own, not below a build tree's path.
if(ZQ_MAN AND ZQ_STRACE AND NOT emulator)
  execute_process(COMMAND mktemp -d /tmp/zq-man-XXXXXX OUTPUT_VARIABLE man_work
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fail("mktemp could not make a directory for the manual pages' examples")
  endif()
  run(${SOURCE_DIR}/tests/e2e/man_examples.sh ${SOURCE_DIR}/docs/man ${man_work}/examples
      ${prefix})
  file(REMOVE_RECURSE ${man_work})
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
           share/doc/korvanth/changelog.gz)
foreach(name ${example_names})
  list(APPEND shared share/korvanth/examples/${name})
endforeach()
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
          "Depends: [^\n]*libc6 \\(>= "
          "Depends: [^\n]*libsodium23 \\(>= " "Maintainer: [^\n]+ <[^\n]+@"
          "Section: games")
    if(NOT output MATCHES "${field}")
      fail("${deb} lacks ${field}:\n${output}")
    endif()
  endforeach()
  # The sysop's screen is drawn without a screen library.
  if(output MATCHES "Depends: [^\n]*(ncurses|tinfo)")
    fail("${deb} depends on a screen library:\n${output}")
  endif()
endif()

# The .deb's own parts of a sysop's system: the log's rotation, a conffile, and the
# maintainer scripts, run on the .deb unpacked into a root of its own as dpkg --root runs
# them ($DPKG_ROOT), with that root's copy of the system's user and group files.
if(DPKG_DEB)
  if(NOT contents MATCHES "\n-rw-r--r-- root/root [^\n]* \\./etc/logrotate\\.d/korvanth\n")
    fail("${deb} lacks /etc/logrotate.d/korvanth:\n${contents}")
  endif()
  if(contents MATCHES "\\./var/")
    fail("${deb} ships files under /var, which an upgrade would replace:\n${contents}")
  endif()
  set(root ${WORK_DIR}/root)
  run(${DPKG_DEB} -x ${deb} ${root})
  run(${DPKG_DEB} -e ${deb} ${WORK_DIR}/control)
  # conffiles lists every file the .deb has under /etc, and nothing else.
  file(STRINGS ${WORK_DIR}/control/conffiles conffiles)
  string(REGEX MATCHALL "\n-[^\n]* \\./etc/[^\n]+" etc_files "\n${contents}")
  list(TRANSFORM etc_files REPLACE "^\n.* \\.(/etc/.+)$" "\\1")
  list(SORT etc_files)
  list(SORT conffiles)
  if(NOT etc_files OR NOT conffiles STREQUAL etc_files)
    fail("the .deb's conffiles (${conffiles}) are not its files under /etc (${etc_files})")
  endif()
  file(COPY /etc/passwd /etc/group /etc/shadow /etc/gshadow DESTINATION ${root}/etc)
  function(maintainer_script script)
    run(${CMAKE_COMMAND} -E env DPKG_ROOT=${root} DPKG_MAINTSCRIPT_PACKAGE=korvanth
        ${WORK_DIR}/control/${script} ${ARGN})
  endfunction()
  # Mode, owner and group of a path of the root: "2775 0 GID".
  function(owned variable path)
    run(stat -c "%a %u %g" ${root}${path})
    string(STRIP "${output}" output)
    set(${variable} "${output}" PARENT_SCOPE)
  endfunction()
  file(STRINGS /etc/group host_before REGEX "^korvanth:")
  maintainer_script(postinst configure)
  file(STRINGS ${root}/etc/group groups REGEX "^korvanth:")
  if(NOT groups MATCHES "^korvanth:[^:]*:([0-9]+):$")
    fail("postinst made no group korvanth in the root's /etc/group: ${groups}")
  endif()
  set(gid ${CMAKE_MATCH_1})
  file(STRINGS ${root}/etc/group games_group REGEX "^games:")
  if(games_group MATCHES "^games:[^:]*:${gid}:")
    fail("postinst gave the game directory the group games")
  endif()
  foreach(dir /var/games/korvanth /var/log/korvanth)
    owned(got ${dir})
    if(NOT got STREQUAL "2775 0 ${gid}")
      fail("postinst made ${dir} as ${got}, not 2775 0 ${gid} (root and korvanth)")
    endif()
  endforeach()
  owned(got /var/log/korvanth/visits.log)
  if(NOT got STREQUAL "664 0 ${gid}")
    fail("postinst made /var/log/korvanth/visits.log as ${got}, not 664 0 ${gid}")
  endif()
  foreach(file ZQ-3.SCO:664 ZQ-3.TXT:644)
    string(REPLACE ":" ";" file ${file})
    list(GET file 0 name)
    list(GET file 1 mode)
    owned(got /var/games/korvanth/${name})
    file(SHA256 ${root}/var/games/korvanth/${name} copied)
    file(SHA256 ${SOURCE_DIR}/data/${name} shipped)
    if(NOT got STREQUAL "${mode} 0 ${gid}" OR NOT copied STREQUAL shipped)
      fail("postinst's /var/games/korvanth/${name} is ${got}, or not the shipped one")
    endif()
  endforeach()
  foreach(program ${programs})
    owned(got /usr/games/${program})
    if(NOT got STREQUAL "755 0 0")
      fail("/usr/games/${program} is ${got}, not 755 and root's (and never setgid)")
    endif()
  endforeach()
  # An upgrade keeps the month's scores and the sysop's own mode; remove keeps the game
  # directory, purge removes it.
  file(WRITE ${root}/var/games/korvanth/ZQ-3.SCO "the month's scores\n")
  file(CHMOD ${root}/var/log/korvanth PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
       GROUP_READ GROUP_WRITE GROUP_EXECUTE SETGID)
  maintainer_script(postinst configure 2.0)
  file(READ ${root}/var/games/korvanth/ZQ-3.SCO kept)
  owned(got /var/log/korvanth)
  if(NOT kept STREQUAL "the month's scores\n" OR NOT got STREQUAL "2770 0 ${gid}")
    fail("postinst configure on an upgrade changed the score file or the log's mode (${got})")
  endif()
  maintainer_script(postrm remove)
  if(NOT EXISTS ${root}/var/games/korvanth/ZQ-3.SCO)
    fail("postrm remove removed the game directory")
  endif()
  maintainer_script(postrm purge)
  if(EXISTS ${root}/var/games/korvanth OR EXISTS ${root}/var/log/korvanth)
    fail("postrm purge left /var/games/korvanth or /var/log/korvanth")
  endif()
  file(STRINGS /etc/group host_after REGEX "^korvanth:")
  if(NOT host_after STREQUAL host_before)
    fail("postinst under DPKG_ROOT added the group to this machine's /etc/group")
  endif()
endif()

# The league's part of the .deb: its example configuration (a conffile: see above), its
# systemd units (not enabled: no maintainer script names
# them), "Suggests: binkd"; and the units pass systemd-analyze verify, which needs no
# running systemd. verify looks for the programs the units start and the manual pages
# they name on this system: the unpacked package's are given in their place.
if(DPKG_DEB)
  set(units zqleague@.service zqleague@.timer zqleague@.path)
  foreach(name etc/korvanth/zqleague.ini lib/systemd/system/zqleague@.service
          lib/systemd/system/zqleague@.timer lib/systemd/system/zqleague@.path)
    if(NOT contents MATCHES "\n-rw-r--r-- root/root [^\n]* \\./${name}\n")
      fail("${deb} lacks /${name}, mode 0644:\n${contents}")
    endif()
  endforeach()
  set(unpacked ${WORK_DIR}/unpacked)
  run(${DPKG_DEB} -R ${deb} ${unpacked})
  run(${DPKG_DEB} --field ${deb} Suggests)
  if(NOT output MATCHES "binkd")
    fail("${deb} does not suggest binkd: ${output}")
  endif()
  file(GLOB scripts ${unpacked}/DEBIAN/*inst ${unpacked}/DEBIAN/*rm)
  foreach(script ${scripts})
    file(READ ${script} text)
    if(text MATCHES "zqleague@")
      fail("${script} enables or starts a league unit; they are left for the sysop")
    endif()
  endforeach()
  zq_require_program(SYSTEMD_ANALYZE systemd-analyze "the check of the league's systemd units")
  if(SYSTEMD_ANALYZE)
    set(verify ${WORK_DIR}/units)
    file(MAKE_DIRECTORY ${verify})
    set(files)
    foreach(unit ${units})
      file(READ ${unpacked}/lib/systemd/system/${unit} text)
      string(REPLACE "/usr/games/" "${unpacked}/usr/games/" text "${text}")
      file(WRITE ${verify}/${unit} "${text}")
      list(APPEND files ${verify}/${unit})
    endforeach()
    find_program(MAN man)
    set(man --man=no)
    if(MAN)
      set(man --man=yes)
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E env MANPATH=${unpacked}/usr/share/man
                            ${SYSTEMD_ANALYZE} verify ${man} ${files}
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0 OR err)
      fail("systemd-analyze verify found fault with the league's units (${status}):\n${out}\n${err}")
    endif()
  endif()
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
  # Nothing at all, the informational, pedantic and experimental tags included.
  execute_process(COMMAND ${LINTIAN} --fail-on error,warning --display-info --pedantic
                          --display-experimental ${deb}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR "\n${out}" MATCHES "\n[EWIPX]: ")
    fail("lintian found something in ${deb} (${status}):\n${out}\n${err}")
  endif()
endif()
