// The error numbers in words: one row for each number the machine and the game fail with,
// with the words each place that shows a failure uses. The places word a number
// differently on purpose: the error trap and the set-up program show the game's own
// messages, which callers and sysops have always seen; the line on standard error and
// the league's log speak to a sysop reading a log.
#pragma once

#include "platform/failures.h"

namespace zq {

// The words are kept in the row itself rather than pointed to, so that the table is not
// one that the loader rewrites in every copy of the program.
struct ErrorWords {
  int number = 0;
  // The error trap's first line, on the caller's screen and the sysop's; empty where the
  // trap shows only its general notice.
  char trapMessage[48] = "";
  // The set-up program's words for a file it could not write; empty for "Error N".
  char setupMessage[48] = "";
  // The line on standard error after the trap, and `ZQ-3 --check`; empty for
  // kUnknownErrorMeaning.
  char sysopMeaning[48] = "";
  // The league's log, after the file's name; empty for kUnknownLeagueWords.
  char leagueWords[48] = "";
};

inline constexpr const char* kUnknownErrorMeaning = "run-time failure";
inline constexpr const char* kUnknownLeagueWords = "cannot be read or written";

// The row of `number`; a row of empty words for a number not in the table.
const ErrorWords& WordsOf(int number);

// What an error number means, as a sysop would say it: "file not found"; also what a
// RuntimeFailure says it is.
const char* MeaningOf(int number);

}  // namespace zq
