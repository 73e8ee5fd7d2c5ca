# Run by cpack on the staged files of each package, after CPACK_STRIP_FILES has stripped
# the programs: they lose their .comment section as well (the compilers' names and
# versions), as Debian strips the programs of its own packages.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file ${staged})
  if(IS_SYMLINK ${file})
    continue()
  endif()
  file(READ ${file} magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    continue()
  endif()
  execute_process(COMMAND ${CPACK_KORVANTH_OBJCOPY} --remove-section=.comment ${file}
                  RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CPACK_KORVANTH_OBJCOPY} --remove-section=.comment ${file}: ${error}")
  endif()
endforeach()
