// The exit status a session ended with, for the tests of the door's exits.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "door/session_end.h"

namespace zq::test {

// Runs `body` and returns the exit status it ended with; fails the test if it returned.
inline int ExitStatusOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const SessionEnd& end) {
    return end.status;
  }
  ADD_FAILURE() << "the session did not end";
  return -1;
}

}  // namespace zq::test
