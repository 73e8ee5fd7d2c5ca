// The pages a caller sees, drawn as they read on an 80 x 25 screen: rows 1 to 23 in the
// glyphs they show (UTF-8), as the sysop's screen and any caller's terminal show them.
// Cp437Rows turns a picture into the code page 437 rows of the sysop's screen.
#pragma once

#include <string>
#include <vector>

#include "tests/support/screen_picture.h"

namespace zq::test {

// The main menu up to its prompt, with the answer typed so far.
inline std::vector<std::string> MainMenuPicture(const std::string& answer) {
  return Stacked({BlankRows(7),
                  {
                      "                         ╔════════════════════════════╗",
                      "                         ║ 1.  Play Korvanth          ║",
                      "                         ║ 2.  View Scores            ║",
                      "                         ║ 3.  Read Instructions      ║",
                      "                         ║ 4.  Return to BBS          ║",
                      "                         ╚════════════════════════════╝",
                      "",
                      "",
                      "                          Enter your selection ==> " + answer,
                  },
                  BlankRows(7)});
}

// The quit question alone on row 12, with the answer typed so far.
inline std::vector<std::string> QuitQuestionPicture(const std::string& answer) {
  return Stacked({BlankRows(11),
                  {"                   Do you really want to quit <Y/N>? " + answer},
                  BlankRows(11)});
}

inline std::vector<std::string> Cp437Rows(std::vector<std::string> rows) {
  for (std::string& row : rows) row = Cp437(row);
  return rows;
}

}  // namespace zq::test
