// Programs that some tests need beyond the build (tmux for the terminal of the end-to-end
// tests). Where one is missing, the test skips on a developer's machine but fails under CI,
// so that a CI run never passes with tests that did not run. tests/support/
// required_program.cmake holds the same rule for the CMake test scripts.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace zq::test {

// True when a program of that name is on PATH.
bool HaveProgram(const std::string& name);

// True when the environment says this is a CI run: CI set to "true" or "1" in any case, as
// CI services and .ci/run's caller set it.
bool InCi();

}  // namespace zq::test

// In a test body or a fixture's SetUp: the test goes no further when `program` is not on
// PATH, skipped, or failed under CI.
#define ZQ_REQUIRE_PROGRAM(program)                                                    \
  do {                                                                                 \
    if (!::zq::test::HaveProgram(program)) {                                           \
      if (::zq::test::InCi()) FAIL() << (program) << " is not installed, and CI=true"; \
      GTEST_SKIP() << (program) << " is not installed";                                \
    }                                                                                  \
  } while (false)
