/*
 * Checks how ResolveDosPath turns a name written the DOS way into a path as it is really spelled
 * on a case-sensitive file system. The fixture builds a small tree of files in a temporary
 * directory, and the tests resolve names in other cases, with drive letters and with backslashes,
 * then compare the result with the spelling on disk.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "platform/files.h"
#include "tests/support/fakes.h"

namespace zq {
namespace {

namespace fs = std::filesystem;

class ResolveDosPathTest : public ::testing::Test {
 protected:
  // "Game" has a capital and the other names have none, so simply turning a name into small
  // letters would not pass: "d:GAME\ZQ-3.SCO" must come out as "Game/zq-3.sco".
  void SetUp() override {
    fs::create_directories(dir.Path() / "bbs" / "node1");
    fs::create_directories(dir.Path() / "Game");
    dir.Write("bbs/node1/door.sys", "d");
    dir.Write("zq-3.cfg", "c");
    dir.Write("Game/zq-3.sco", "s");
  }
  // Joins without normalising, so dot parts in an expected path must also be in the result.
  fs::path In(const std::string& relative) const { return dir.Path() / relative; }

  test::TempDir dir;
};

TEST_F(ResolveDosPathTest, MatchesEachPartWithoutRegardToCase) {
  const std::pair<std::string, std::string> cases[] = {
      {"ZQ-3.CFG", "zq-3.cfg"},
      {"zq-3.cfg", "zq-3.cfg"},
      {"BBS\\NODE1\\DOOR.SYS", "bbs/node1/door.sys"},
      {"bbs/Node1/Door.Sys", "bbs/node1/door.sys"},
      {"C:BBS\\NODE1\\DOOR.SYS", "bbs/node1/door.sys"},
      {"d:GAME\\ZQ-3.SCO", "Game/zq-3.sco"},
      {"BBS\\\\NODE1\\DOOR.SYS", "bbs/node1/door.sys"},
      {".\\BBS\\..\\ZQ-3.CFG", "./bbs/../zq-3.cfg"},
      // A new file in a found directory keeps the name as given.
      {"BBS\\NODE1\\NEW.TXT", "bbs/node1/NEW.TXT"},
      // Below a part that is not found everything stays as written.
      {"NOWHERE\\NODE1\\DOOR.SYS", "NOWHERE/NODE1/DOOR.SYS"},
  };
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(ResolveDosPath(name, dir.Path()), In(expected)) << name;
}

TEST_F(ResolveDosPathTest, ExactNamePreferredThenFirstInOrder) {
  dir.Write("Score.txt", "1");
  dir.Write("SCORE.TXT", "2");
  dir.Write("score.txt", "3");
  EXPECT_EQ(ResolveDosPath("score.txt", dir.Path()), In("score.txt"));
  EXPECT_EQ(ResolveDosPath("SCORE.TXT", dir.Path()), In("SCORE.TXT"));
  // "SCORE.TXT" sorts before "Score.txt" and "score.txt".
  EXPECT_EQ(ResolveDosPath("Score.TXT", dir.Path()), In("SCORE.TXT"));
}

TEST_F(ResolveDosPathTest, AbsoluteNamesStartFromTheRoot) {
  // The temporary directory itself has lower-case parts that the capitals must find.
  std::string dosName = "C:";
  for (const auto& part : dir.Path().relative_path()) dosName += "\\" + part.string();
  dosName += "\\BBS\\NODE1\\DOOR.SYS";
  std::string upper;
  for (char c : dosName) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A directory that has nothing to do with the names, so a result below the temporary directory
  // shows that an absolute name ignores the base.
  const fs::path other = "/elsewhere";
  EXPECT_EQ(ResolveDosPath(upper, other), In("bbs/node1/door.sys"));
  EXPECT_EQ(ResolveDosPath((dir.Path() / "BBS/NODE1/DOOR.SYS").string(), other),
            In("bbs/node1/door.sys"));
  EXPECT_EQ(ResolveDosPath("\\", other), fs::path("/"));
}

TEST_F(ResolveDosPathTest, NamesThatNameNothingGiveAnEmptyPath) {
  // The length 9 is given by hand because a view made from the literal alone would end at the zero
  // byte and hold just "ZQ-3".
  for (std::string_view name :
       {std::string_view(""), std::string_view("C:"), std::string_view("ZQ-3\0.CFG", 9)}) {
    EXPECT_TRUE(ResolveDosPath(name, dir.Path()).empty()) << name;
  }
}

TEST_F(ResolveDosPathTest, TrailingSeparatorIsKept) {
  EXPECT_EQ(ResolveDosPath("BBS\\", dir.Path()), In("bbs/"));
  EXPECT_EQ(ResolveDosPath("ZQ-3.CFG\\", dir.Path()), In("zq-3.cfg/"));
}

}  // namespace
}  // namespace zq
