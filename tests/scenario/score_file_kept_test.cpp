// A game whose result could not be kept is not begun: before the title page, the score
// file must be replaceable and the pending file writable for the user the game runs as.
// Shown as a plain user, since root may write anywhere.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/game.h"
#include "game/screens.h"
#include "os/posix_files.h"
#include "tests/support/plain_user.h"
#include "tests/support/sessions.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;

void MakeDirectory(const fs::path& path, mode_t mode, uid_t uid, gid_t gid) {
  fs::create_directory(path);
  ASSERT_EQ(::chown(path.c_str(), uid, gid), 0);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

void MakeFile(const TempDir& dir, const std::string& name, mode_t mode, uid_t uid, gid_t gid = 0) {
  dir.Write(name, "\"\",0\r\n");
  const fs::path path = dir.Path() / name;
  ASSERT_EQ(::chown(path.c_str(), uid, gid), 0);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

TEST(CheckWritable, SaysWhatKeepsThePlainUserFromWriting) {
  ZQ_REQUIRE_PLAIN_USER(user);
  TempDir dir;
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  const fs::path top = fs::canonical(dir.Path());
  MakeDirectory(top / "own", 0755, user.uid, user.gid);
  MakeDirectory(top / "root", 0755, 0, 0);
  MakeDirectory(top / "group", 0775, 0, user.gid);
  MakeDirectory(top / "sticky", 01777, 0, 0);
  MakeDirectory(top / "unsearchable", 0600, user.uid, user.gid);
  MakeFile(dir, "own/ZQ-3.SCO", 0644, user.uid);
  MakeFile(dir, "own/ROOT.SCO", 0644, 0);
  MakeFile(dir, "root/ZQ-3.SCO", 0644, user.uid);
  MakeFile(dir, "group/ZQ-3.SCO", 0664, 0, user.gid);
  MakeFile(dir, "sticky/ZQ-3.SCO", 0666, 0);
  fs::create_symlink("../root/ZQ-3.SCO", top / "own" / "LINK.SCO");
  const std::string user_ = " for user " + user.name;

  struct Case {
    const char* name;
    bool replace;
    std::string refused;  // Text("game"), empty for nothing
  } const cases[] = {
      {"own\\ZQ-3.SCO", true, ""},
      {"OWN\\zq-3.sco", true, ""},
      {"own\\NEW.PND", true, ""},
      {"own\\ROOT.SCO", true, "the file " + (top / "own/ROOT.SCO").string() + " is not writable"},
      {"own\\ROOT.SCO", false, "the file " + (top / "own/ROOT.SCO").string() + " is not writable"},
      {"root\\ZQ-3.SCO", true,
       "the game directory " + (top / "root").string() + " is not writable"},
      // An append needs the file alone.
      {"root\\ZQ-3.SCO", false, ""},
      {"root\\NEW.PND", false,
       "the game directory " + (top / "root").string() + " is not writable"},
      // A replace writes beside the file the link leads to.
      {"own\\LINK.SCO", true, "the game directory " + (top / "root").string() + " is not writable"},
      // The directory's group is the user's.
      {"group\\ZQ-3.SCO", true, ""},
      {"sticky\\ZQ-3.SCO", true,
       "the file " + (top / "sticky/ZQ-3.SCO").string() +
           " cannot be replaced in its sticky directory"},
      {"sticky\\ZQ-3.SCO", false, ""},
      {"unsearchable\\ZQ-3.SCO", true,
       "the game directory " + (top / "unsearchable").string() + " cannot be searched"},
      {"missing\\ZQ-3.SCO", true,
       "the game directory " + (top / "missing").string() + " does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.replace ? " replaced" : " appended to"));
    const std::string found = ReportAsPlainUser(user, [&] {
      PosixFiles files(top.string());
      const std::optional<Files::Unwritable> refused = files.CheckWritable(c.name, c.replace);
      return refused ? refused->Text("game") : std::string("nothing");
    });
    EXPECT_EQ(found, c.refused.empty() ? "nothing" : c.refused + user_);
    // Asked as one look with a file not there yet beside it, the first refusal of the two
    // asked alone, though their directory is looked at once.
    const std::string name(c.name);
    const std::string beside = name.substr(0, name.find('\\')) + "\\NEW.PND";
    const std::string both = ReportAsPlainUser(user, [&] {
      PosixFiles files(top.string());
      std::optional<Files::Unwritable> alone = files.CheckWritable(name, c.replace);
      if (!alone) alone = files.CheckWritable(beside, c.replace);
      const std::optional<Files::Unwritable> together =
          files.CheckAllWritable({name, beside}, c.replace);
      const auto text = [](const std::optional<Files::Unwritable>& refused) {
        return refused ? refused->Text("game") : std::string("nothing");
      };
      return text(together) + " / " + text(alone);
    });
    const std::size_t split = both.find(" / ");
    EXPECT_EQ(both.substr(0, split), both.substr(split + 3));
  }
  // Nothing was created or changed.
  EXPECT_FALSE(fs::exists(top / "own/NEW.PND"));
  EXPECT_EQ(dir.Read("root/ZQ-3.SCO"), "\"\",0\r\n");
}

// The sysop forgot the `chown`: the directory and its files are root's, the game runs as
// the BBS's user.
TEST(ResultKept, AGameDirectoryTheUserCannotWriteEndsBeforeTheTitlePage) {
  ZQ_REQUIRE_PLAIN_USER(user);
  Visit visit;
  FakeMachine& machine = visit.machine;
  WriteRemoteSetup(machine.dir);
  machine.dir.Write("ZQ-3.SCO", "\"\",0\r\n");
  ASSERT_EQ(::chmod(machine.dir.Path().c_str(), 0755), 0);
  const std::string found = ReportAsPlainUser(user, [&] {
    RunReport report;
    const int status = RunGame(visit.door, {"ZQ-3.CFG"}, {TitleScreen}, &report);
    return std::to_string(status) + " " + std::to_string(report.failure.number) + " at " +
           std::to_string(report.failure.location) + ": " + report.file;
  });
  EXPECT_EQ(found, "1 70 at 40: the game directory " + fs::canonical(machine.dir.Path()).string() +
                       " is not writable for user " + user.name);
}

}  // namespace
}  // namespace zq::test
