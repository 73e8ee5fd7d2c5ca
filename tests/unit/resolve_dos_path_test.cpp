/*
 * Checks how DOS names, with backslashes, an optional drive letter and letters of either case,
 * become paths on a case-sensitive file system. Each test works on a real directory tree and
 * compares the answer with the path as spelled on disk. ResolveDosPath does the full look.
 * DosPathAsWritten only converts the form, and where its path does not exist,
 * ResolveMissingDosPath must agree with the full look.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "platform/files.h"
#include "platform/paths.h"
#include "tests/support/fakes.h"

namespace zq {
namespace {

namespace fs = std::filesystem;

class ResolveDosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir.Path() / "bbs" / "node1");
    // The one directory here in mixed case: neither lowering nor raising a whole name would find
    // it, only matching against the entries.
    fs::create_directories(dir.Path() / "Game");
    dir.Write("bbs/node1/door.sys", "d");
    dir.Write("zq-3.cfg", "c");
    dir.Write("Game/zq-3.sco", "s");
  }
  fs::path In(const std::string& relative) const { return dir.Path() / relative; }

  test::TempDir dir;
};

TEST_F(ResolveDosPathTest, MatchesEachPartWithoutRegardToCase) {
  // Paths compare part by part, so "." and ".." must survive in the answer, while a doubled
  // separator would compare equal to a single one. Drive letters are dropped, and the rest is
  // taken from the base directory.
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
  // Three separate files, which needs a file system that tells case apart.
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
  // relative_path() leaves out the leading "/", so /tmp/ab gives C:\tmp\ab.
  for (const auto& part : dir.Path().relative_path()) dosName += "\\" + part.string();
  dosName += "\\BBS\\NODE1\\DOOR.SYS";
  std::string upper;
  for (char c : dosName) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // An absolute name must ignore the base; an answer below this one would show that it was joined
  // on.
  const fs::path other = "/elsewhere";
  EXPECT_EQ(ResolveDosPath(upper, other), In("bbs/node1/door.sys"));
  EXPECT_EQ(ResolveDosPath((dir.Path() / "BBS/NODE1/DOOR.SYS").string(), other),
            In("bbs/node1/door.sys"));
  EXPECT_EQ(ResolveDosPath("\\", other), fs::path("/"));
}

TEST_F(ResolveDosPathTest, NamesThatNameNothingGiveAnEmptyPath) {
  // The length 9 is given because a view made from the bare literal would end at the NUL, leaving
  // "ZQ-3".
  for (std::string_view name :
       {std::string_view(""), std::string_view("C:"), std::string_view("ZQ-3\0.CFG", 9)}) {
    EXPECT_TRUE(ResolveDosPath(name, dir.Path()).empty()) << name;
  }
}

TEST_F(ResolveDosPathTest, TrailingSeparatorIsKept) {
  EXPECT_EQ(ResolveDosPath("BBS\\", dir.Path()), In("bbs/"));
  // The separator stays even after a regular file, so the path does not pass for the file itself.
  EXPECT_EQ(ResolveDosPath("ZQ-3.CFG\\", dir.Path()), In("zq-3.cfg/"));
}

TEST_F(ResolveDosPathTest, TheNameAsWrittenAndTheLookForAMissingOne) {
  EXPECT_EQ(DosPathAsWritten("C:BBS\\NODE1\\DOOR.SYS", dir.Path()), In("BBS/NODE1/DOOR.SYS"));
  EXPECT_EQ(DosPathAsWritten("\\ETC\\X", dir.Path()), fs::path("/ETC/X"));
  EXPECT_EQ(DosPathAsWritten("BBS\\", dir.Path()), In("BBS/"));
  EXPECT_TRUE(DosPathAsWritten("C:", dir.Path()).empty());
  // Where the name as written is not there, the look that skips it finds what the full
  // one finds: an exact name in a directory that was matched is still preferred.
  dir.Write("Game/SCORE.TXT", "1");
  // "GAME\Score.txt" must give this file although SCORE.TXT sorts first; "GAME\score.TXT" matches
  // neither exactly and gives SCORE.TXT.
  dir.Write("Game/Score.txt", "2");
  for (const char* name : {"ZQ-3.CFG", "BBS\\NODE1\\DOOR.SYS", "GAME\\Score.txt", "GAME\\score.TXT",
                           "NOWHERE\\X", "BBS\\NEW.TXT", "C:BBS\\..\\ZQ-3.CFG"}) {
    // The precondition of ResolveMissingDosPath, checked for each name before the call.
    ASSERT_FALSE(fs::exists(DosPathAsWritten(name, dir.Path()))) << name;
    EXPECT_EQ(ResolveMissingDosPath(name, dir.Path()), ResolveDosPath(name, dir.Path())) << name;
  }
  // Pinned to a fixed path, since the comparison above would also pass if both looks were wrong
  // alike.
  EXPECT_EQ(ResolveMissingDosPath("GAME\\Score.txt", dir.Path()), In("Game/Score.txt"));
}

TEST_F(ResolveDosPathTest, ADirectoryOfManyEntriesIsListedWhole) {
  // Far more than one read of the directory returns.
  constexpr int kFiles = 400;
  const std::string padding(60, 'x');
  fs::create_directory(In("many"));
  for (int i = 0; i < kFiles; ++i) dir.Write("many/file-" + std::to_string(i) + padding, "");
  const auto entries = DirectoryEntries(In("many"));
  ASSERT_TRUE(entries.has_value());
  // An exact count, so "." and ".." must not be among the entries.
  EXPECT_EQ(entries->size(), static_cast<std::size_t>(kFiles));
  // Files 0, 200 and 399.
  for (const int i : {0, kFiles / 2, kFiles - 1}) {
    const std::string name = "file-" + std::to_string(i) + padding;
    std::string upper = "MANY\\";
    for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(ResolveDosPath(upper, dir.Path()), In("many/" + name));
  }
}

}  // namespace
}  // namespace zq
