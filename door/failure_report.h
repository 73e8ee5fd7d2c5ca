// The one line a run-time failure leaves on standard error once the program has ended, for
// the sysop who started it by hand or reads the BBS's log: what failed, where, with which
// file, and where the error log is.
#pragma once

#include <string>
#include <string_view>

#include "door/error_locations.h"
#include "platform/error_words.h"

namespace zq {

// What the program did at each error location, in words: "loading the score file".
std::string_view PlaceOf(int location);

// The line, without its line end. `file` is the file or line the failure concerns, empty
// when none is known; `log` the error log's path, empty when it could not be written;
// `cause`, when known, says what the error number's meaning leaves open ("locked by
// another program" for error 70) and stands in its place.
std::string FailureReport(const RuntimeFailure& failure, std::string_view file,
                          std::string_view log, std::string_view cause = {});

// True where the failure's location writes its file (a save, a bulletin, the error log).
bool WritesAt(int location);

}  // namespace zq
