/*
 * Builds the sentence for a file failure from an error number, with fallback words when the
 * number's own are empty.
 */
#include "league/failure.h"

#include "platform/error_words.h"

namespace zq::league {

std::string FileFailureText(const std::string& what, int number) {
  const char* words = WordsOf(number).leagueWords;
  if (*words == '\0') words = kUnknownLeagueWords;
  return what + ": " + words + " (error " + std::to_string(number) + ")";
}

}  // namespace zq::league
