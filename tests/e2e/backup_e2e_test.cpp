// The backup of the sysop's guide: the game directory copied as it stands while a game is
// being played, then put back after the directory is lost; the game goes on from the copy
// with the month's table whole, as the guide says, and only the games saved after the copy
// are missing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "scores/score_file.h"
#include "scores/score_file_locations.h"
#include "tests/support/built_visit.h"

namespace zq::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::set<std::string> NamesIn(const TempDir& dir) {
  std::set<std::string> names;
  for (const PlayerRecord& row : ParseScoreFile(dir.Read("ZQ-3.SCO"), kAtLoadScoreFile).rows) {
    names.insert(row.playerName);
  }
  return names;
}

// The whole directory, as the guide's tar takes it: but for the running games' watch
// sockets, which tar leaves out ("socket ignored") and a restore has no use for.
void CopyDirectory(const fs::path& from, const fs::path& to) {
  fs::create_directory(to);
  for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
    if (entry.path().filename() == "watch") continue;
    fs::copy(entry.path(), to / entry.path().filename(),
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
}

TEST(Backup, ACopyTakenDuringAGameRestoresAndPlaysOn) {
  TempDir dir;
  InstallGame(dir, "DOOR.SYS", DoorSys{.port = "COM0:", .rate = "19200", .name = "Nobody"}.Text());
  const ScoreTable month = PlayersOfThisMonth(3);
  dir.Write("ZQ-3.SCO", ScoreFileText(month));

  // A game that saves before the copy, one under way while it is taken, which saves after.
  {
    BuiltVisit before(dir, "node1", "Before Copy");
    ASSERT_TRUE(before.PlayToTheSave(false));
    before.StartTheSave();
    ASSERT_TRUE(before.FinishTheVisit());
    ASSERT_EQ(before.EndsWithin(20s), 0);
  }
  TempDir backup;
  {
    BuiltVisit during(dir, "node2", "During Copy");
    ASSERT_TRUE(during.PlayToTheSave(true));
    fs::remove(backup.Path());
    CopyDirectory(dir.Path(), backup.Path());
    during.StartTheSave();
    ASSERT_TRUE(during.FinishTheVisit());
    ASSERT_EQ(during.EndsWithin(20s), 0);
  }
  ASSERT_TRUE(NamesIn(dir).contains("During Copy"));

  // The directory lost, and put back from the copy while no game runs.
  fs::remove_all(dir.Path());
  CopyDirectory(backup.Path(), dir.Path());
  {
    BuiltVisit after(dir, "node3", "After Restore");
    ASSERT_TRUE(after.PlayToTheSave(true));
    after.StartTheSave();
    ASSERT_TRUE(after.FinishTheVisit());
    ASSERT_EQ(after.EndsWithin(20s), 0);
  }
  std::set<std::string> want = {"Before Copy", "After Restore"};
  for (const PlayerRecord& row : month.rows) want.insert(row.playerName);
  EXPECT_EQ(NamesIn(dir), want);
  EXPECT_FALSE(dir.Exists("DPERR.LOG")) << dir.Read("DPERR.LOG");
}

}  // namespace
}  // namespace zq::test
