# The rule of required_program.h for the CMake side of the tests (tests/CMakeLists.txt and
# the scripts ctest runs): a program that a check needs and that is missing leaves the
# check out with a note on a developer's machine, and is an error under CI (CI set to
# "true" or "1"), so that a CI run never passes with a check left out.

# Sets `variable` to true in the caller's scope when this is a CI run.
function(zq_in_ci variable)
  string(TOLOWER "$ENV{CI}" ci)
  if(ci STREQUAL "true" OR ci STREQUAL "1")
    set(${variable} TRUE PARENT_SCOPE)
  else()
    set(${variable} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The check `check` is left out for `reason`: a note, or under CI an error.
function(zq_left_out check reason)
  zq_in_ci(ci)
  if(ci)
    message(FATAL_ERROR "under CI (CI=true) no check may be left out: ${check} (${reason})")
  endif()
  message(STATUS "left out: ${check} (${reason})")
endfunction()

# Finds `program` into `variable`, as find_program does; when it is missing, the check it
# serves is left out.
function(zq_require_program variable program check)
  find_program(${variable} ${program})
  if(NOT ${variable})
    zq_left_out("${check}" "${program} is not installed")
  endif()
  set(${variable} "${${variable}}" PARENT_SCOPE)
endfunction()
