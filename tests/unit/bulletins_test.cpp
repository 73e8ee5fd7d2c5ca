// The two score bulletins, byte for byte.
#include "scores/bulletins.h"

#include <gtest/gtest.h>

namespace zq {
namespace {

std::string Blanks(std::size_t n) {
  return std::string(n, ' ');
}

// The double line of code page 437, 70 cells wide after a margin of five.
const std::string kRule = Blanks(5) + std::string(70, '\xCD');

// The rows cover a score with two commas, a name of 22 characters and a score of zero.
const ScoreTable kTable{"PILOT ONE",
                        26000,
                        {{"PILOT TWO", 1000000, "05-14-1992"},
                         {"A NAME OF MORE THAN 20", 12500, "05-02-1992"},
                         {"PILOT THREE", 0, "05-02-1992"}}};

// After a margin of nine, the name is filled to 20 columns, five blanks follow, and the score is
// filled to 20 before the date. The 22-character name is neither cut nor filled, so its score and
// date stand two columns further right.
const std::string kPlayerLines[] = {
    Blanks(9) + "PILOT TWO" + Blanks(11) + Blanks(5) + "1,000,000" + Blanks(11) + "05-14-1992",
    Blanks(9) + "A NAME OF MORE THAN 20" + Blanks(5) + "12,500" + Blanks(14) + "05-02-1992",
    Blanks(9) + "PILOT THREE" + Blanks(9) + Blanks(5) + "0" + Blanks(19) + "05-02-1992",
};

std::array<std::string, 33> ReplacedColours() {
  std::array<std::string, 33> colours{};
  // Entry 9 is filled beforehand to show that it is overwritten, entry 3 to show that it is kept.
  colours[9] = "\x1b[1;34;40m";  // what the session held before
  colours[3] = "\x1b[0;36;40m";
  ReplaceBulletinColours(colours);
  return colours;
}

TEST(BulletinsTest, ReplacesFiveColourEntriesAndLeavesTheRest) {
  const std::array<std::string, 33> colours = ReplacedColours();
  EXPECT_EQ(colours[9], "\x1b[34;40m");
  EXPECT_EQ(colours[10], "\x1b[32;40m");
  EXPECT_EQ(colours[12], "\x1b[31;40m");
  EXPECT_EQ(colours[14], "\x1b[33;40m");
  EXPECT_EQ(colours[15], "\x1b[37;40m");
  EXPECT_EQ(colours[3], "\x1b[0;36;40m");
  // An entry that was empty and is not among the five stays empty.
  EXPECT_EQ(colours[1], "");
}

TEST(BulletinsTest, ColourBulletinByteForByte) {
  const std::string e9 = "\x1b[34;40m";
  const std::string e10 = "\x1b[32;40m";
  const std::string e12 = "\x1b[31;40m";
  const std::string e15 = "\x1b[37;40m";
  // The headings' blanks fit centring on column 40: 40 less half the length, a half rounded to the
  // even number. "PILOT ONE with 26,000" has 21 characters, so 10.5 becomes 10 and leaves 30
  // blanks.
  const std::string expected = "\r\n\r\n" + e15 + "\r\n" + Blanks(30) + "Korvanth Top Scorers" +
                               e10 + "\r\n" + Blanks(24) + "Last Month's Korvanth High Scorer\r\n" +
                               e9 + Blanks(30) + "PILOT ONE with 26,000\r\n" + e12 + kRule +
                               "\r\n" + e9 + Blanks(9) +
                               "Player Name              Score               Last Played\r\n" +
                               e12 + kRule + "\r\n" + e15 + kPlayerLines[0] + "\r\n" + e15 +
                               kPlayerLines[1] + "\r\n" + e15 + kPlayerLines[2] + "\r\n\r\n";
  EXPECT_EQ(ColourBulletin(kTable, ReplacedColours()), expected);
}

TEST(BulletinsTest, PlainBulletinByteForByte) {
  // Unlike the colour bulletin, this one opens with a form feed and puts last month's heading and
  // scorer on one line, which is centred as a whole: 55 characters after 12 blanks.
  const std::string expected =
      "\x0c\r\n" + Blanks(30) + "Korvanth Top Scorers\r\n\r\n\r\n" + Blanks(12) +
      "Last Month's Korvanth High Scorer PILOT ONE with 26,000\r\n" + kRule + "\r\n" + Blanks(10) +
      "Player Name             Score               Last Played\r\n" + kRule + "\r\n\r\n" +
      kPlayerLines[0] + "\r\n" + kPlayerLines[1] + "\r\n" + kPlayerLines[2] + "\r\n\r\n";
  EXPECT_EQ(PlainBulletin(kTable), expected);
}

TEST(BulletinsTest, EmptyLastMonthNameAndNoRows) {
  const ScoreTable empty{"", 0, {}};
  const std::string colour = ColourBulletin(empty, ReplacedColours());
  // Without a name, " with 0" keeps its leading blank and is centred as seven characters: 3.5
  // becomes 4, which leaves 36 blanks. The line end in front makes the search match exactly that
  // many.
  EXPECT_NE(colour.find("\r\n\x1b[34;40m" + Blanks(36) + " with 0\r\n"), std::string::npos);
  EXPECT_TRUE(colour.ends_with("Last Played\r\n\x1b[31;40m" + kRule + "\r\n\r\n"));
  const std::string plain = PlainBulletin(empty);
  EXPECT_NE(plain.find("\r\n" + Blanks(20) + "Last Month's Korvanth High Scorer  with 0\r\n"),
            std::string::npos);
  // With no rows, the blank line above the rows and the one closing the bulletin meet, hence three
  // line ends here against two in colour.
  EXPECT_TRUE(plain.ends_with("Last Played\r\n" + kRule + "\r\n\r\n\r\n"));
}

}  // namespace
}  // namespace zq
