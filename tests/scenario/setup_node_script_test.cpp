// The set-up answered for a BBS on Linux: a game directory beginning with "/" and no
// drives. The node script takes the batch file's place, the review spells the paths as
// given, and the closing notes give the BBS's door command; mixed answers are asked again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/failures.h"
#include "setup/file_writers.h"
#include "setup/setup_dialogue.h"
#include "tests/support/fakes.h"
#include "tests/support/screen_picture.h"

namespace zq::test {
namespace {

struct ScriptRanOut {};

// The set-up program on a scripted keyboard, its files in a temporary directory; checks
// run on the screen whenever the dialogue waits for keys the script has not typed yet.
struct Rig {
  TextScreen screen;
  ScriptedConsole console;
  FakeClock clock;
  TempDir dir;
  PosixFiles files{dir.Path()};
  int bells = 0;
  SetupMachine machine{screen,
                       console,
                       clock,
                       files,
                       [this] { ++bells; },
                       [this](const std::string& name) {
                         return ::chmod((dir.Path() / name).c_str(), 0755) == 0
                                    ? 0
                                    : static_cast<int>(kPermissionDenied);
                       },
                       "/usr/games/zq3-door"};
  double start = clock.now;
  int checkpoints = 0;

  void WhenWaiting(std::function<void()> check, std::string keys) {
    ++checkpoints;
    clock.At(start + checkpoints, [this, check, keys] {
      check();
      console.Type(keys);
    });
  }
  std::optional<SetupOutcome> Run(std::string_view keys) {
    console.Type(keys);
    clock.At(start + checkpoints + 1, [] { throw ScriptRanOut{}; });
    try {
      return SetupDialogue(machine);
    } catch (const ScriptRanOut&) {
      return std::nullopt;
    }
  }
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  unsigned Mode(const std::string& name) const {
    struct stat info {};
    if (::stat((dir.Path() / name).c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
  }
};

const std::string kAnyKey = " ";
// Wildcat 3 (no BBS command question), the drop file's directory given as on Linux.
std::string BbsInfo(const std::string& menu, const std::string& dropDir) {
  return kAnyKey + menu + "\rMy bbs\rJohn\rSmith\r" + dropDir +
         "\rN\r/home/bbs/bulletins\rkorvanth\rY\r" + kAnyKey;
}
const std::string kLinuxBatch = "Y\r5\r\r/var/games/korvanth/\r\r/home/bbs\r";
const std::string kAfterReview = kAnyKey + kAnyKey + kAnyKey;

TEST(SetupNodeScript, LinuxAnswersWriteANodeScriptInPlaceOfTheBatchFile) {
  struct Case {
    std::string menu;
    std::string dropDir;
    std::string dropFile;  // the one the script falls back on
    std::string command;   // the BBS's command, as the review shows it
  };
  const Case cases[] = {
      {"2", "/home/bbs/node1", "/home/bbs/node1/DOOR.SYS", ""},
      {"1", "/home/bbs/node1/", "/home/bbs/node1/CALLINFO.BBS", "CAT"},
      // A DOS drop-file path stays as line 5 of the configuration file names it.
      {"2", "c:\\home\\bbs\\node1", "C:\\HOME\\BBS\\NODE1\\DOOR.SYS", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dropDir);
    Rig rig;
    rig.WhenWaiting(
        [&] {
          // The review: the heading names the script, the paths are as typed.
          EXPECT_TRUE(ScreenShows(rig.screen, 2,
                                  {"                          INFORMATION FOR DOOR5.sh",
                                   Cp437("                          ══════════════════════════"),
                                   "", "", "    PATH TO ZQ-3.EXE     ===> /var/games/korvanth/", "",
                                   "    PATH TO THE BBS PROGRAM ===> /home/bbs", "",
                                   "    COMMAND TO CALL THE BBS PROGRAM ===> " + c.command}));
        },
        "Y\r" + kAnyKey);
    rig.WhenWaiting(
        [&] {
          EXPECT_TRUE(
              ScreenShows(rig.screen, 6,
                          {"    Set up of ZQ-3.CFG and the node script DOOR5.sh is complete.",
                           "    Both belong in the game directory /var/games/korvanth/;",
                           "    move them there if they were written elsewhere.", "",
                           "    The door command to give the BBS, with the node's drop file:",
                           "    /var/games/korvanth/DOOR5.sh DROP-FILE", "",
                           "    It runs /usr/games/zq3-door with /var/games/korvanth/ZQ-3.CFG;",
                           "    without a drop file it takes " + c.dropFile + "."},
                          {"", "", "", "", "", "....BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB"}));
        },
        kAnyKey + kAnyKey);
    const auto outcome = rig.Run(BbsInfo(c.menu, c.dropDir) + kLinuxBatch);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->exitStatus, kSetupDone) << outcome->report;
    EXPECT_EQ(rig.Files(), (std::set<std::string>{"ZQ-3.CFG", "DOOR5.sh"}));
    EXPECT_EQ(rig.Mode("DOOR5.sh"), 0755u);
    EXPECT_EQ(rig.dir.Read("DOOR5.sh"),
              "#!/bin/sh\n"
              "# DOOR5.sh: the door command of Korvanth for the BBS, written by zqsetup.\n"
              "# The BBS runs it with the node's drop file (and any option of zq3-door before "
              "it);\n"
              "# with no argument it takes the drop file of the set-up's answers.\n"
              "if [ $# -eq 0 ]; then\n"
              "  set -- '" +
                  c.dropFile +
                  "'\n"
                  "fi\n"
                  "exec '/usr/games/zq3-door' --config='/var/games/korvanth/ZQ-3.CFG' \"$@\"\n");
    EXPECT_EQ(rig.bells, 0);
  }
}

TEST(SetupNodeScript, ALinuxDirectoryWithADriveIsRefusedWithTheBellAndAskedAgain) {
  for (const std::string& drives :
       {std::string("c\r/var/games/korvanth\r\r"), std::string("\r/var/games/korvanth\rc\r")}) {
    Rig rig;
    rig.WhenWaiting(
        [&] {
          EXPECT_EQ(rig.bells, 1);
          // The batch questions from the first, on a cleared screen.
          EXPECT_TRUE(ScreenShows(
              rig.screen, 6,
              {"    DOES YOUR SYSTEM USE DOORxx.BAT (Y/N) ===>", "", "", "", "", "", ""}));
        },
        kLinuxBatch + "Y\r" + kAfterReview);
    const auto outcome =
        rig.Run(BbsInfo("2", "/home/bbs/node1") + "Y\r5\r" + drives + "/home/bbs\r");
    ASSERT_TRUE(outcome);
    EXPECT_EQ(rig.Files(), (std::set<std::string>{"ZQ-3.CFG", "DOOR5.sh"}));
  }
}

// The script as the shell runs it: the wrapper gets the configuration file and the drop
// file, whatever the paths hold, and the BBS's own arguments in place of the answers'.
TEST(SetupNodeScript, TheScriptRunsTheWrapperWithTheConfigurationAndTheDropFile) {
  TempDir dir;
  const std::string wrapper = (dir.Path() / "wrapper it's").string();
  {
    std::ofstream out(wrapper);
    out << "#!/bin/sh\nfor word in \"$@\"; do printf '%s\\n' \"$word\"; done\n";
  }
  ASSERT_EQ(::chmod(wrapper.c_str(), 0755), 0);
  SetupAnswers answers;
  answers.bbsKind = kWildcat3;
  answers.batchPrefix = "DOOR";
  answers.doorNumber = "2";
  answers.gameDir = "/srv/a game's $HOME `dir`";
  answers.dropFileDir = "/home/bbs/node 1";
  const std::string script = (dir.Path() / "DOOR2.sh").string();
  {
    std::ofstream out(script);
    out << NodeScriptBytes(answers, wrapper);
  }
  const auto run = [&](const std::string& arguments) {
    std::string words;
    FILE* pipe = ::popen(("sh '" + script + "' " + arguments).c_str(), "r");
    for (int c; pipe != nullptr && (c = std::fgetc(pipe)) != EOF;) words += static_cast<char>(c);
    EXPECT_EQ(pipe != nullptr ? ::pclose(pipe) : -1, 0);
    return words;
  };
  EXPECT_EQ(run(""), "--config=/srv/a game's $HOME `dir`/ZQ-3.CFG\n/home/bbs/node 1/DOOR.SYS\n");
  EXPECT_EQ(run("--terminal=utf8 /sbbs/node3/DOOR.SYS"),
            "--config=/srv/a game's $HOME `dir`/ZQ-3.CFG\n--terminal=utf8\n/sbbs/node3/DOOR.SYS\n");
}

}  // namespace
}  // namespace zq::test
