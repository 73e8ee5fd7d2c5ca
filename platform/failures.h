// Run-time failures travel as exceptions to the one place that catches them (the game's
// run loop), so no destructor ever has to send anything.
#pragma once

#include <exception>

namespace zq {

// Error numbers with fixed meanings.
enum ErrorNumber : int {
  // A number field of the score file that holds no number.
  kTypeMismatch = 13,
  kFileNotFound = 53,
  kCommPortError = 57,
  // The machine's own file failures; they get only the general messages.
  kDiskFull = 61,
  kReadPastEnd = 62,
  kBadFileName = 64,
  kPermissionDenied = 70,
  kFileAccessError = 75,
  kPathNotFound = 76,
};

// Where a failure happened: a number for the program's operation that failed, shown as
// "at line N" in the error log. The machine's pieces know nothing of those operations;
// they fail with no location unless the caller hands them one, as Files takes it.
inline constexpr int kNoLocation = 0;

struct RuntimeFailure : std::exception {
  RuntimeFailure() = default;
  RuntimeFailure(int failureNumber, int failureLocation) noexcept
      : number(failureNumber), location(failureLocation) {}
  // The number's meaning as a sysop reads it (platform/error_words.h).
  const char* what() const noexcept override;

  int number = 0;
  int location = kNoLocation;
};

}  // namespace zq
