/*
 * Lays out the league bulletin from a ranked table. BulletinLines settles the texts and their
 * order once, each line paired with a colour, and the two public functions turn those lines into
 * the coloured or the plain bulletin, so a change of layout reaches both. The headings and the
 * lines below them share the column constants and must be changed together.
 */
#include "league/league_bulletins.h"

#include <array>
#include <cstdint>

#include "scores/bulletins.h"
#include "scores/score_lines.h"
#include "text/control_bytes.h"
#include "text/text_helpers.h"

namespace zq::league {

namespace {

// The colours of the game's bulletins, by their numbers in the game's colour table.
struct Colours {
  std::string blue, green, red, white;
};

Colours BulletinColours() {
  std::array<std::string, 33> table{};
  ReplaceBulletinColours(table);
  // The order is that of the members of Colours, which are filled by position: blue, green, red,
  // white.
  return {table[9], table[10], table[12], table[15]};
}

std::string Rule() {
  return std::string(5, ' ') + RuleText();
}

// Every line fits 80 columns with a blank between its fields, whatever the lengths the
// packets allow: a player's total is at most 21 characters ("9,007,199,254,740,992"), a
// BBS's 25, and a name that does not fit its column is cut, its last character a "~".
constexpr std::size_t kPlayerColumn = 45;
constexpr std::size_t kBbsColumn = 33;
constexpr std::size_t kPlayersColumn = 8;
constexpr std::size_t kLineWidth = 79;

// Counts bytes, and needs a width of at least 1, as width - 1 would wrap at 0. "ABCDEF" in 4
// becomes "ABC~".
std::string Fit(const std::string& text, std::size_t width) {
  if (text.size() <= width) return text;
  return text.substr(0, width - 1) + "~";
}

std::string TotalText(std::uint64_t total) {
  return InsertCommas(std::to_string(total));
}

std::string PlayerHeading() {
  return std::string(5, ' ') + PadRight("Rank", 6) + PadRight("Player @ BBS", kPlayerColumn + 1) +
         "Score";
}

std::string BbsHeading() {
  return std::string(5, ' ') + PadRight("Rank", 6) + PadRight("BBS", kBbsColumn + 2) +
         PadRight("Players", kPlayersColumn) + "Score";
}

// Name and BBS are cut as one text, so a long player name takes its room from the BBS name.
std::string PlayerLine(const RankedPlayer& player) {
  return std::string(5, ' ') + PadRight(std::to_string(player.rank), 6) +
         PadRight(Fit(player.name + " @ " + player.bbsName, kPlayerColumn), kPlayerColumn + 1) +
         TotalText(player.total);
}

std::string BbsLine(const RankedBbs& bbs) {
  return std::string(5, ' ') + PadRight(std::to_string(bbs.rank), 6) +
         PadRight(Fit(bbs.bbsName, kBbsColumn), kBbsColumn + 2) +
         PadRight(std::to_string(bbs.players), kPlayersColumn) + TotalText(bbs.total);
}

// "WHO with TOTAL", centred, WHO cut to what the line leaves.
std::string ChampionLine(const std::string& who, std::uint64_t total) {
  // The total is built first and kept whole. One of 21 characters makes this 27 long and leaves 79
  // - 27 = 52 for `who`.
  const std::string with = " with " + TotalText(total);
  return CentreText(Fit(who, kLineWidth - with.size()) + with);
}

// The texts of one bulletin, each line given with the colour it is shown in; the plain
// bulletin leaves the colours out.
struct Line {
  // Points into the Colours given to BulletinLines, which must live for as long as the colour is
  // used.
  const std::string* colour;
  std::string text;
};

std::vector<Line> BulletinLines(const LeagueTable& table, const std::string& league,
                                const Colours& c) {
  std::vector<Line> lines;
  // Keeps the address of `colour`, so it must be handed a member of `c` and not a temporary
  // string.
  const auto add = [&](const std::string& colour, std::string text) {
    lines.push_back({&colour, std::move(text)});
  };
  const MonthTable& now = table.current;
  add(c.white, CentreText("Korvanth League: " + league));
  // The empty month is caught here because MonthName would throw on it: its substr starts beyond
  // the end.
  add(c.green, CentreText(now.month.empty() ? std::string("No league month yet")
                                            : "Standings for " + MonthName(now.month)));
  add(c.red, Rule());
  add(c.blue, PlayerHeading());
  add(c.red, Rule());
  for (const RankedPlayer& player : now.players) add(c.white, PlayerLine(player));
  if (now.players.empty()) add(c.white, std::string(11, ' ') + "No scores yet this month.");
  add(c.white, "");
  add(c.green, CentreText("BBS Standings"));
  add(c.red, Rule());
  add(c.blue, BbsHeading());
  add(c.red, Rule());
  for (const RankedBbs& bbs : now.bbses) add(c.white, BbsLine(bbs));
  if (now.bbses.empty()) add(c.white, std::string(11, ' ') + "No BBS has reported yet.");
  const MonthTable& last = table.last;
  // Only the players are tested. The front of last.bbses is read below on the strength of that, so
  // a table with a player for last month must also hold a BBS for it.
  if (!last.players.empty()) {
    add(c.white, "");
    add(c.green, CentreText("Last Month's League Champions (" + MonthName(last.month) + ")"));
    const RankedPlayer& best = last.players.front();
    add(c.blue, ChampionLine(best.name + " @ " + best.bbsName, best.total));
    const RankedBbs& bestBbs = last.bbses.front();
    add(c.blue, ChampionLine(bestBbs.bbsName, bestBbs.total));
  }
  return lines;
}

}  // namespace

// Needs a month in the form IsMonth accepts, as the number goes unchecked into the table:
// "2024-05" gives 5, entry 4, "May 2024".
std::string MonthName(const std::string& month) {
  static constexpr const char* kNames[] = {"January",   "February", "March",    "April",
                                           "May",       "June",     "July",     "August",
                                           "September", "October",  "November", "December"};
  const int number = std::stoi(month.substr(5, 2));
  return std::string(kNames[number - 1]) + " " + month.substr(0, 4);
}

std::string ColourLeagueBulletin(const LeagueTable& table, const std::string& league) {
  // Held in a variable for the whole loop, since each line points to its colour in here.
  const Colours colours = BulletinColours();
  std::string text = std::string(kLineEnd) + kLineEnd;
  for (const Line& line : BulletinLines(table, league, colours)) {
    text += *line.colour + line.text + kLineEnd;
  }
  return text + kLineEnd;
}

std::string PlainLeagueBulletin(const LeagueTable& table, const std::string& league) {
  std::string text = std::string(kFormFeedText) + kLineEnd;
  // The Colours made here may be gone once the lines are built, so line.colour must not be
  // followed in this loop.
  for (const Line& line : BulletinLines(table, league, BulletinColours())) {
    text += line.text + kLineEnd;
  }
  return text + kLineEnd;
}

}  // namespace zq::league
