/*
 * Finds an error number's row of wordings by searching a constant table, and builds on that lookup
 * the sysop's phrase for the number, which is also what a caught RuntimeFailure says of itself.
 */
#include "platform/error_words.h"

#include <array>

namespace zq {

namespace {

// "Permission denied" is "permission denied, or locked by another program" to a sysop:
// error 70 is also what a file locked by another node gives.
constexpr std::array<ErrorWords, 9> kErrorWords = {{
    {kTypeMismatch, "", "", "a number that is not one", ""},
    {kFileNotFound, "File not found", "File not found", "file not found", "not found"},
    {kCommPortError, "Comm Port I/O Error", "", "the caller's line failed", ""},
    {kDiskFull, "", "Disk full", "disk full", "the disk is full"},
    {kReadPastEnd, "", "", "the file ends too early", "ends too early"},
    {kBadFileName, "Bad file name specified", "Bad file name specified", "bad file name",
     "not a usable file name"},
    {kPermissionDenied, "Permission denied", "Permission denied",
     "permission denied, or locked by another program",
     "access refused, or locked by another program"},
    {kFileAccessError, "", "Path/File access error", "file access error", ""},
    {kPathNotFound, "", "Path not found", "path not found", "its directory does not exist"},
}};

// At namespace scope because WordsOf returns a reference to it, which must outlive the call.
constexpr ErrorWords kNoWords{};

}  // namespace

const char* MeaningOf(int number) {
  const char* meaning = WordsOf(number).sysopMeaning;
  // An empty first character stands for no wording: 61 gives "disk full", while 99 gets the empty
  // row and so "run-time failure".
  return *meaning != '\0' ? meaning : kUnknownErrorMeaning;
}

const char* RuntimeFailure::what() const noexcept {
  // Points into constant data, so nothing is allocated and the text outlives the exception.
  return MeaningOf(number);
}

const ErrorWords& WordsOf(int number) {
  for (const ErrorWords& words : kErrorWords) {
    if (words.number == number) return words;
  }
  return kNoWords;
}

}  // namespace zq
