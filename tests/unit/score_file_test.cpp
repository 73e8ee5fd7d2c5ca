// The score file's format: reading, writing, damaged files and the sort.
#include "scores/score_file.h"

#include <gtest/gtest.h>

#include "platform/failures.h"
#include "scores/player_record.h"
#include "tests/support/runtime_failure.h"

namespace zq {

namespace {

// The first line is the header, a name and a number without a date; each later row has three
// fields.
const std::string kExample =
    "\"PILOT ONE\",26000\r\n"
    "\"PILOT TWO\",12500,\"05-14-1992\"\r\n"
    "\"PILOT THREE\",0,\"05-02-1992\"\r\n";

TEST(ScoreFileTest, ExampleFileReadsAndWritesByteForByte) {
  const ScoreTable table = ParseScoreFile(kExample, kAtLoadScoreFile);
  const ScoreTable expected{
      "PILOT ONE", 26000, {{"PILOT TWO", 12500, "05-14-1992"}, {"PILOT THREE", 0, "05-02-1992"}}};
  EXPECT_EQ(table, expected);
  EXPECT_EQ(ScoreFileText(table), kExample);
}

TEST(ScoreFileTest, TablesComeBackFromTheirFileUnchanged) {
  // The last table goes past 32 bits, uses bytes above 127 and has two rows with equal totals,
  // which must come back in the order given.
  const std::vector<ScoreTable> tables = {
      {"", 0, {}},
      {"A, B", 1000000, {{"Smith, John", 1000000, "12-31-1999"}}},
      {"", 0, {{"  Leading and trailing  ", 0, "01-01-2000"}, {"", 5, ""}}},
      {"Box \xC9\xCD\xBB", 123456789012, {{"x", 99, "02-29-1992"}, {"y", 99, "02-28-1992"}}},
  };
  for (const ScoreTable& table : tables) {
    const std::string text = ScoreFileText(table);
    EXPECT_EQ(ParseScoreFile(text, kAtLoadScoreFile), table) << text;
  }
}

TEST(ScoreFileTest, WritesNumbersAsDigitsAndEndsEveryLineWithCrLf) {
  // One million is a value that default stream formatting of a double would turn into "1e+06",
  // which is why it is the total here.
  const ScoreTable table{"", 0, {{"SysOp", 1000000, "05-14-1992"}}};
  EXPECT_EQ(ScoreFileText(table), "\"\",0\r\n\"SysOp\",1000000,\"05-14-1992\"\r\n");
}

TEST(ScoreFileTest, ReaderTakesFieldsAcrossLinesAndBlanks) {
  struct Case {
    const char* bytes;
    ScoreTable expected;
  };
  // Fields are taken one after another, two for the header and then three for each row, so a line
  // end is just another separator. Quotes decide what happens to blanks and commas inside a text:
  // "X, Y" in quotes is one name.
  const Case cases[] = {
      // A header alone is an empty table, with or without its line end.
      {"\"\",0\r\n", {"", 0, {}}},
      {"\"BEST\",700", {"BEST", 700, {}}},
      // Line ends after the last row are no row.
      {"\"\",0\r\n\"A\",5,\"05-01-1992\"\r\n\r\n", {"", 0, {{"A", 5, "05-01-1992"}}}},
      // Blanks before a field are skipped, a quoted field holds commas.
      {"  \"X, Y\", 12 \r\n  \"A\" , 5 ,  \"d\"\r\n", {"X, Y", 12, {{"A", 5, "d"}}}},
      // Lone line feeds separate fields too; unquoted texts run to the separator.
      {"\"\",0\n\"A\",5,\"d\"\n", {"", 0, {{"A", 5, "d"}}}},
      {"NAME,3\r\nB,4,05-01-1992\r\n", {"NAME", 3, {{"B", 4, "05-01-1992"}}}},
      // An unquoted text keeps the blanks before its separator; a number does not mind them.
      {"\"\",0\r\nAnn  ,5 , 05-01-1992 \r\n", {"", 0, {{"Ann  ", 5, "05-01-1992 "}}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseScoreFile(c.bytes, kAtLoadScoreFile), c.expected) << c.bytes;
  }
}

TEST(ScoreFileTest, DamagedFilesFailWithTheirErrorNumber) {
  struct Case {
    std::string bytes;
    int number;
  };
  // Two kinds of damage are told apart. Bytes that run out while a field is still due, or inside
  // an open quote, give kReadPastEnd: after "PILOT TWO",12500 the date is missing. A field that is
  // there but is no plain number gives kTypeMismatch, and that includes an empty one and a quoted
  // "12". The 400 nines are all digits, yet exceed the largest double, about 1.8e308.
  const Case cases[] = {
      {"", kReadPastEnd},
      {"\"PILOT ONE\"", kReadPastEnd},
      {"\"PILOT ONE\",", kReadPastEnd},
      {"\"\",0\r\n\"PILOT TWO\",12500\r\n", kReadPastEnd},
      {"\"\",0\r\n\"PILOT TWO\",12500,\"05-14", kReadPastEnd},
      {"\"\",0\r\n\"PILOT TW", kReadPastEnd},
      {"\"\",zero\r\n", kTypeMismatch},
      {"\"\",0\r\n\"A\",12x,\"05-14-1992\"\r\n", kTypeMismatch},
      {"\"\",0\r\n\"A\",\"12\",\"05-14-1992\"\r\n", kTypeMismatch},
      {"\"\",0\r\n\"A\",,\"05-14-1992\"\r\n", kTypeMismatch},
      // A total too long for a number: saved again it would no longer be one.
      {"\"\",0\r\n\"A\"," + std::string(400, '9') + ",\"05-14-1992\"\r\n", kTypeMismatch},
  };
  for (const Case& c : cases) {
    // The location passed here is the saving one, unlike in the other tests, which shows that the
    // failure carries the caller's location and not a fixed one.
    EXPECT_RUNTIME_FAILURE(ParseScoreFile(c.bytes, kAtSaveScoreFile), c.number, kAtSaveScoreFile)
        << c.bytes;
  }
}

TEST(ScoreFileTest, QuoteInANameIsStoredSoTheFileStaysInFormat) {
  const ScoreTable table{"Ace \"One\"", 5, {{"Joe \"Ace\" Pilot", 500, "05-14-1992"}}};
  const std::string text = ScoreFileText(table);
  // Both quotes become the byte AE, since a quote inside a quoted field would end it early. The
  // literal is split before "Ace" because those letters are hex digits and would otherwise be read
  // as part of the escape.
  EXPECT_EQ(text,
            "\"Ace \xAEOne\xAE\",5\r\n"
            "\"Joe \xAE"
            "Ace\xAE Pilot\",500,\"05-14-1992\"\r\n");
  const ScoreTable read = ParseScoreFile(text, kAtLoadScoreFile);
  ASSERT_EQ(read.rows.size(), 1u);
  // The caller's name finds its row again through the same stored form.
  EXPECT_EQ(FindPlayerRow(read, StoredPlayerName("Joe \"Ace\" Pilot")), 1);
  // Rows count from 1, so 0 means not found: leaving the quotes out gives another name.
  EXPECT_EQ(FindPlayerRow(read, StoredPlayerName("Joe Ace Pilot")), 0);
}

TEST(ScoreFileTest, SortIsDescendingAndKeepsTheOrderOfEqualTotals) {
  ScoreTable table{
      "", 0, {{"a", 10, ""}, {"b", 30, ""}, {"c", 10, ""}, {"d", 30, ""}, {"e", 20, ""}}};
  // The totals 30, 20 and 10 give b and d, then e, then a and c. A sort that is not stable could
  // swap the names within a pair.
  SortScoreTable(table);
  std::string order;
  for (const PlayerRecord& row : table.rows) order += row.playerName;
  EXPECT_EQ(order, "bdeac");
}

TEST(ScoreFileTest, LargeTablesKeepEveryRowInStableOrder) {
  ScoreTable table;
  for (int i = 0; i < 5000; ++i) {
    // The name is the row's original index and the total is one of seven values, so some 714 rows
    // share each total and their names show whether the order was kept.
    table.rows.push_back({std::to_string(i), static_cast<double>(i % 7), "05-01-1992"});
  }
  SortScoreTable(table);
  ASSERT_EQ(table.rows.size(), 5000u);
  for (std::size_t i = 1; i < table.rows.size(); ++i) {
    const PlayerRecord& a = table.rows[i - 1];
    const PlayerRecord& b = table.rows[i];
    ASSERT_GE(a.totalScore, b.totalScore);
    if (a.totalScore == b.totalScore) {
      // Compared as numbers, because as text "10" would come before "9".
      ASSERT_LT(std::stoi(a.playerName), std::stoi(b.playerName));
    }
  }
  EXPECT_EQ(ParseScoreFile(ScoreFileText(table), kAtLoadScoreFile), table);
}

TEST(PlayerRecordTest, MonthTestLooksAtRowOneAndTheMonthDigitsOnly) {
  // Row one is from May 1991 and still counts as the month of 05-14-1992, since the year is not
  // compared. The June date in row two changes nothing, and a table without rows belongs to no
  // month.
  const ScoreTable may{"", 0, {{"a", 5, "05-01-1991"}, {"b", 1, "06-01-1992"}}};
  EXPECT_TRUE(BelongsToMonth(may, "05-14-1992"));
  EXPECT_FALSE(BelongsToMonth(may, "06-01-1992"));
  EXPECT_FALSE(BelongsToMonth(ScoreTable{"BEST", 9, {}}, "05-14-1992"));

  ScoreTable old = may;
  // Row one moves up into the header, so "a" with 5 becomes the best and the rows are cleared.
  // With no rows there is nobody to move up, and the old header is wiped as well.
  StartMonthOver(old);
  EXPECT_EQ(old, (ScoreTable{"a", 5, {}}));
  ScoreTable empty{"BEST", 9, {}};
  StartMonthOver(empty);
  EXPECT_EQ(empty, (ScoreTable{"", 0, {}}));
}

TEST(PlayerRecordTest, RowsAreFoundByExactNameAndTheLastOneWins) {
  // "Ann" stands in rows 1 and 3 and the answer is 3; "ann" matches neither spelling.
  const ScoreTable table{"", 0, {{"Ann", 1, ""}, {"ANN", 2, ""}, {"Ann", 3, ""}}};
  EXPECT_EQ(FindPlayerRow(table, "Ann"), 3);
  EXPECT_EQ(FindPlayerRow(table, "ANN"), 2);
  EXPECT_EQ(FindPlayerRow(table, "ann"), 0);
}

}  // namespace
}  // namespace zq
