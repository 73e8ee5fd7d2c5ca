/*
 * Builds the one-line report of a failure from its number and location, with the words for the
 * place looked up in the location table.
 */
#include "door/failure_report.h"

namespace zq {

std::string_view PlaceOf(int location) {
  // The view stays valid after the return because the rows have static storage.
  return WordsOfLocation(location).doing;
}

bool WritesAt(int location) {
  return WordsOfLocation(location).writes;
}

std::string FailureReport(const RuntimeFailure& failure, std::string_view file,
                          std::string_view log, std::string_view cause) {
  const std::string_view meaning = cause.empty() ? MeaningOf(failure.number) : cause;
  std::string line = "ZQ-3: error " + std::to_string(failure.number) + " (" + std::string(meaning) +
                     ") at line " + std::to_string(failure.location) + ", " +
                     std::string(PlaceOf(failure.location));
  if (!file.empty()) line += ": " + std::string(file);
  line += log.empty() ? "; DPERR.LOG could not be written" : "; logged in " + std::string(log);
  return line;
}

}  // namespace zq
