/*
 * Pins down helpers that turn numbers into text and back, pad and centre text, and convert bytes
 * to and from other spellings. A test walks a local table of inputs and expected results or
 * compares a few calls directly. Where the input is streamed into the failure message, it tells
 * which row failed.
 */
#include "text/text_helpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "text/hex.h"
#include "text/utf8.h"

namespace zq {
namespace {

TEST(NumberText, WholeNumbersWithoutBlankOrPoint) {
  // Negative zero prints without its sign, and a million keeps its plain digits where a stream's
  // default format would give 1e+06.
  const std::pair<double, const char*> cases[] = {
      {0, "0"}, {10000, "10000"}, {-40, "-40"}, {1000000, "1000000"}, {-0.0, "0"}};
  for (const auto& [number, text] : cases) EXPECT_EQ(NumberText(number), text) << number;
}

TEST(FloorToLong, TheWholeNumberNotAbove) {
  // Rounding goes towards minus infinity, not towards zero: -2.5 gives -3 and -0.001 gives -1.
  const std::pair<double, std::int64_t> cases[] = {
      {0.0, 0},     {-0.0, 0},        {2.0, 2},
      {2.999, 2},   {-2.0, -2},       {-2.5, -3},
      {-0.001, -1}, {86399.9, 86399}, {1e12 + 0.5, 1000000000000}};
  for (const auto& [x, whole] : cases) EXPECT_EQ(FloorToLong(x), whole) << x;
}

TEST(CentreText, LeadingBlanksByLength) {
  // The blanks fit 40 minus half the length, with a half rounded to the even neighbour: 3 gives 40
  // - 2 = 38, and 5 gives 40 - 2 = 38 as well.
  const std::pair<std::size_t, std::size_t> cases[] = {{0, 40},  {1, 40}, {2, 39},  {3, 38},
                                                       {5, 38},  {7, 36}, {20, 30}, {55, 12},
                                                       {57, 12}, {75, 2}, {77, 2},  {78, 1}};
  for (const auto& [length, blanks] : cases) {
    const std::string text(length, 'x');
    EXPECT_EQ(CentreText(text), std::string(blanks, ' ') + text) << length;
  }
}

TEST(CentreText, LongTextsUnchanged) {
  // At 79 the half, 39.5, rounds to 40, so no blanks are left to add.
  for (std::size_t length : {79u, 80u, 120u}) {
    const std::string text(length, 'x');
    EXPECT_EQ(CentreText(text), text);
  }
}

TEST(PadRight, FillsButNeverCuts) {
  EXPECT_EQ(PadRight("PILOT", 8), "PILOT   ");
  EXPECT_EQ(PadRight("", 3), "   ");
  const std::string longName(25, 'N');
  EXPECT_EQ(PadRight(longName, 20), longName);
  EXPECT_EQ(PadRight("05-14-1992", 8), "05-14-1992");
}

TEST(InsertCommas, GroupsOfThreeFromTheRight) {
  const std::pair<const char*, const char*> cases[] = {{"", ""},
                                                       {"0", "0"},
                                                       {"500", "500"},
                                                       {"1000", "1,000"},
                                                       {"10000", "10,000"},
                                                       {"100000", "100,000"},
                                                       {"1000000", "1,000,000"},
                                                       {"12345678901", "12,345,678,901"}};
  for (const auto& [digits, text] : cases) EXPECT_EQ(InsertCommas(digits), text) << digits;
}

TEST(TextValue, NumberAtTheStart) {
  // Reading skips leading blanks and stops where the number can't go on. Without a number the
  // result is 0, which is also what a blank between sign and digit leads to.
  const std::pair<const char*, double> cases[] = {{"30", 30}, {"  24", 24}, {"2400 BPS", 2400},
                                                  {"", 0},    {"GR", 0},    {"-3", -3},
                                                  {"7E", 7},  {"1.5", 1.5}, {"- 3", 0}};
  for (const auto& [text, value] : cases) EXPECT_EQ(TextValue(text), value) << text;
}

TEST(Capitals, OnlyAsciiLetters) {
  EXPECT_EQ(Capitals("local"), "LOCAL");
  EXPECT_EQ(Capitals("c:\\pcb\x82"), "C:\\PCB\x82");
}

TEST(BlankControlBytes, ControlsAndDeleteOnly) {
  // Each control byte becomes one blank, so the length stays the same and the "[2J" after the
  // escape remains as text.
  EXPECT_EQ(BlankControlBytes("A\x1b[2J\tB\x7f\x80\xff"), "A [2J B \x80\xff");
}

TEST(Hex, LowerCaseDigitsBothWays) {
  const std::array<std::uint8_t, 4> bytes{0x00, 0x9f, 0xa0, 0xff};
  EXPECT_EQ(HexText(bytes), "009fa0ff");
  EXPECT_EQ(ParseHex<4>("009fa0ff"), bytes);
  // One spelling: capital digits, a digit short or over, a byte that is no digit.
  for (const char* bad : {"009FA0FF", "009fa0f", "009fa0ff0", "009fa0fg"}) {
    EXPECT_FALSE(ParseHex<4>(bad)) << bad;
  }
}

TEST(AppendUtf8, EachLengthAtItsBounds) {
  const struct {
    char32_t character;
    std::string bytes;
  } cases[] = {
      {U'A', "A"},
      {0x7F, "\x7f"},
      {0x80, "\xc2\x80"},
      {U'░', "\xe2\x96\x91"},
      {0xFFFF, "\xef\xbf\xbf"},
      {0x10000, "\xf0\x90\x80\x80"},
      {0x1F600, "\xf0\x9f\x98\x80"},
  };
  for (const auto& c : cases) {
    // The "x" already there shows that the bytes are appended, not assigned.
    std::string out = "x";
    AppendUtf8(out, c.character);
    EXPECT_EQ(out, "x" + c.bytes) << static_cast<std::uint32_t>(c.character);
  }
}

}  // namespace
}  // namespace zq
