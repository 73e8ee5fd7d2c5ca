// The error numbers in the words of each place that shows them: the error trap, the set-up
// program, the line on standard error and the league's log, each as it has always read; and
// the error locations in the words of the line on standard error.
#include "platform/error_words.h"

#include <gtest/gtest.h>

#include <string>

#include "door/failure_report.h"
#include "league/failure.h"

namespace zq {
namespace {

TEST(ErrorWords, EachPlaceWordsEachNumberItsOwnWay) {
  struct Case {
    int number;
    std::string trap;     // empty: the trap shows its general notice only
    std::string setup;    // empty: "Error N"
    std::string meaning;  // the line on standard error
    std::string league;   // the league's log, after "ZQ-3.SCO: "
  };
  const Case cases[] = {
      {13, "", "", "a number that is not one", "cannot be read or written"},
      {53, "File not found", "File not found", "file not found", "not found"},
      {57, "Comm Port I/O Error", "", "the caller's line failed", "cannot be read or written"},
      {61, "", "Disk full", "disk full", "the disk is full"},
      {62, "", "", "the file ends too early", "ends too early"},
      {64, "Bad file name specified", "Bad file name specified", "bad file name",
       "not a usable file name"},
      {70, "Permission denied", "Permission denied",
       "permission denied, or locked by another program",
       "access refused, or locked by another program"},
      {75, "", "Path/File access error", "file access error", "cannot be read or written"},
      {76, "", "Path not found", "path not found", "its directory does not exist"},
      {99, "", "", "run-time failure", "cannot be read or written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    const ErrorWords& words = WordsOf(c.number);
    EXPECT_EQ(words.trapMessage, c.trap);
    EXPECT_EQ(words.setupMessage, c.setup);
    EXPECT_EQ(MeaningOf(c.number), c.meaning);
    EXPECT_EQ(RuntimeFailure(c.number, kNoLocation).what(), c.meaning);
    EXPECT_EQ(league::FileFailureText("ZQ-3.SCO", c.number),
              "ZQ-3.SCO: " + c.league + " (error " + std::to_string(c.number) + ")");
  }
}

TEST(ErrorWords, EachLocationSaysWhatTheProgramWasDoing) {
  struct Case {
    int location;
    std::string doing;
    bool writes;
  };
  const Case cases[] = {
      {10, "reading the configuration file", false},
      {20, "reading the drop file", false},
      {30, "opening the caller's line", false},
      {31, "sending to the caller", false},
      {32, "waiting for clear-to-send", false},
      {33, "connecting to the BBS's port", false},
      {40, "loading the score file", false},
      {41, "saving the score file", true},
      {42, "reading the configuration file again", false},
      {43, "reading the instructions", false},
      {44, "writing the colour bulletin", true},
      {45, "writing the plain bulletin", true},
      {50, "writing the error log", true},
      {0, "a place not known", false},
      {99, "a place not known", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    EXPECT_EQ(PlaceOf(c.location), c.doing);
    EXPECT_EQ(WritesAt(c.location), c.writes);
  }
}

}  // namespace
}  // namespace zq
