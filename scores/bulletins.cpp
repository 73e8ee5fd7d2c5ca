// The score bulletins' texts: one with colour sequences, one plain.
#include "scores/bulletins.h"

#include "scores/score_lines.h"
#include "text/colours.h"
#include "text/control_bytes.h"
#include "text/text_helpers.h"

namespace zq {

namespace {

std::string BulletinRule() {
  return std::string(5, ' ') + RuleText();
}

}  // namespace

// Overwrites five entries in place and leaves the other 28 alone. It has to run before
// ColourBulletin, which takes whatever sequences the table then holds.
void ReplaceBulletinColours(std::array<std::string, 33>& colourTable) {
  const std::string escape = kEscapeText;
  // 34 sets a blue foreground and 40 a black background. There is no reset or bold code in it, so
  // a bold attribute already in force stays on.
  colourTable[TableIndex(Colour::kLightBlue)] = escape + "[34;40m";
  colourTable[TableIndex(Colour::kLightGreen)] = escape + "[32;40m";
  colourTable[TableIndex(Colour::kLightRed)] = escape + "[31;40m";
  colourTable[TableIndex(Colour::kBrightWhite)] = escape + "[37;40m";
  colourTable[TableIndex(Colour::kYellow)] = escape + "[33;40m";
}

std::string ColourBulletin(const ScoreTable& table,
                           const std::array<std::string, 33>& colourTable) {
  const std::string& e9 = colourTable[TableIndex(Colour::kLightBlue)];
  const std::string& e10 = colourTable[TableIndex(Colour::kLightGreen)];
  const std::string& e12 = colourTable[TableIndex(Colour::kLightRed)];
  const std::string& e15 = colourTable[TableIndex(Colour::kBrightWhite)];
  std::string text;
  text += kLineEnd;
  text += kLineEnd;
  text += e15 + kLineEnd;
  // The sequence stands outside CentreText, which so gets only visible text to centre. Added after
  // the title, it colours the next line.
  text += CentreText("Korvanth Top Scorers") + e10 + kLineEnd;
  text += CentreText("Last Month's Korvanth High Scorer") + kLineEnd;
  text +=
      e9 + CentreText(table.lastMonthName + " with " + ScoreText(table.lastMonthScore)) + kLineEnd;
  text += e12 + BulletinRule() + kLineEnd;
  text += e9 + std::string(9, ' ') + "Player Name              Score               Last Played" +
          kLineEnd;
  text += e12 + BulletinRule() + kLineEnd;
  // Rows keep the table's order, as nothing here sorts them. Each sets its colour again, the first
  // because the rule above left the light red entry's in force.
  for (const PlayerRecord& row : table.rows) text += e15 + PlayerLine(row) + kLineEnd;
  text += kLineEnd;
  return text;
}

std::string PlainBulletin(const ScoreTable& table) {
  std::string text;
  text += std::string(kFormFeedText) + kLineEnd;
  text += CentreText("Korvanth Top Scorers") + kLineEnd;
  text += kLineEnd;
  text += kLineEnd;
  text += CentreText("Last Month's Korvanth High Scorer " + table.lastMonthName + " with " +
                     ScoreText(table.lastMonthScore)) +
          kLineEnd;
  text += BulletinRule() + kLineEnd;
  // One blank more before the name and one fewer after it than in the coloured heading, so Score
  // starts in the same column in both.
  text +=
      std::string(10, ' ') + "Player Name             Score               Last Played" + kLineEnd;
  text += BulletinRule() + kLineEnd;
  text += kLineEnd;
  for (const PlayerRecord& row : table.rows) text += PlayerLine(row) + kLineEnd;
  text += kLineEnd;
  return text;
}

}  // namespace zq
