// EXPECT_RUNTIME_FAILURE(statement, number, location): the statement ends with the
// RuntimeFailure of this error number at this location. On failure the message says what
// happened instead: no failure at all, or the number and location it failed with.
//
//   EXPECT_RUNTIME_FAILURE(files.ReadAll("NONE.TXT", kLocation), kFileNotFound, kLocation)
//       << "a missing file";
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "platform/failures.h"

namespace zq::test {

inline ::testing::AssertionResult EndsInRuntimeFailure(const std::function<void()>& body,
                                                       int number, int location) {
  try {
    body();
  } catch (const RuntimeFailure& failure) {
    if (failure.number == number && failure.location == location) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "failed with error " << failure.number << " at location " << failure.location
           << ", not error " << number << " at location " << location;
  }
  return ::testing::AssertionFailure()
         << "did not fail; expected error " << number << " at location " << location;
}

// The error number `body` failed with at `location`, or 0 when it did not fail: for the
// tests that count failures rather than expect one.
inline int FailureAt(int location, const std::function<void()>& body) {
  try {
    body();
  } catch (const RuntimeFailure& failure) {
    EXPECT_EQ(failure.location, location);
    return failure.number;
  }
  return 0;
}

}  // namespace zq::test

#define EXPECT_RUNTIME_FAILURE(statement, number, location)                               \
  EXPECT_TRUE(::zq::test::EndsInRuntimeFailure([&] { statement; }, (number), (location))) \
      << "  statement: " #statement
