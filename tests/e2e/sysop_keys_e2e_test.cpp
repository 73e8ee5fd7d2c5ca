// The sysop's side of the built game: ZQ-3 runs in tmux, the sysop's terminal, while the
// caller sits on a pseudo-terminal named in DOOR.SYS. F10 sends the caller back to the BBS,
// F7 and F8 open and close a chat. A LOCAL game in tmux ended with SIGTERM or SIGHUP leaves
// the terminal as it found it.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/caller_bytes.h"
#include "tests/support/game_process.h"
#include "tests/support/pty_caller.h"
#include "tests/support/required_program.h"
#include "tests/support/tmux.h"

namespace zq::test {
namespace {

// In a chat the sysop's side is kColour9, the chat's own lines kColour10, the caller's
// side kColour12.

// The script the pane runs: the game on the sysop's terminal with the one argument, then
// the terminal's modes and the exit status. The game's process id is that of the shell
// that writes it and then becomes the game.
void WriteRunScript(const TempDir& dir, const std::string& argument,
                    const std::string& terminal = "screen") {
  dir.Write("run.sh", "cd '" + dir.Path().string() +
                          "' || exit\n"
                          "stty -g >modes-before.txt\n"
                          "sh -c 'echo $$ >zq.pid; "
                          "exec env TERM=" +
                          terminal + " LANG=C.UTF-8 \"" ZQ_BINARY_DIR "/ZQ-3\" " + argument +
                          "'\n"
                          "status=$?\n"
                          "stty -g >modes-after.txt\n"
                          "stty -a >stty.txt\n"
                          "echo \"exit status $status\"\n"
                          "read rest\n");
}

std::string RunScript(const TempDir& dir) {
  return "sh '" + (dir.Path() / "run.sh").string() + "'";
}

pid_t GamePid(const TempDir& dir) {
  return static_cast<pid_t>(std::stol(dir.Read("zq.pid")));
}

// The sysop's session with a caller on a pseudo-terminal, played to the main menu.
class SysopAndCaller : public ::testing::Test {
 protected:
  void SetUp() override {
    ZQ_REQUIRE_PROGRAM("tmux");
    // The game opens the pseudo-terminal by its name, as it finds it in DOOR.SYS.
    InstallGame(
        dir, "DOOR.SYS",
        DoorSys{.port = caller.Path(), .rate = "19200", .name = "Dana Caller", .screenLength = "24"}
            .Text());
    WriteRunScript(dir, "ZQ-3.CFG");
    scores = dir.Read("ZQ-3.SCO");
    ASSERT_TRUE(tmux.Start(RunScript(dir)));

    // The title page, then the greeting of a caller new this month, then the menu.
    ASSERT_TRUE(caller.WaitFor("to continue...", 0)) << caller.received;
    caller.Type("\r");
    std::size_t mark = caller.received.size();
    ASSERT_TRUE(caller.WaitFor("good luck playing Korvanth!", mark)) << caller.received;
    ASSERT_TRUE(caller.WaitFor("to continue...", mark)) << caller.received;
    caller.Type("\r");
    mark = caller.received.size();
    ASSERT_TRUE(caller.WaitFor("Enter your selection ==> ", mark)) << caller.received;
    ASSERT_TRUE(tmux.WaitFor("Enter your selection ==>")) << tmux.Capture();
    caller.Settle();
    atMenu = caller.received.size();
  }

  // What the caller received since the main menu's prompt.
  std::string SinceMenu() const { return caller.received.substr(atMenu); }

  // The modes are written before the status is shown.
  void EndsCleanly() {
    ASSERT_TRUE(tmux.WaitFor("exit status 0\n")) << tmux.Capture();
    EXPECT_EQ(dir.Read("modes-after.txt"), dir.Read("modes-before.txt"));
    EXPECT_FALSE(dir.Exists("DPERR.LOG")) << dir.Read("DPERR.LOG");
    EXPECT_EQ(dir.Read("ZQ-3.SCO"), scores);
  }

  TempDir dir;
  Tmux tmux;
  CallerEnd caller;
  std::string scores;
  std::size_t atMenu = 0;
};

TEST_F(SysopAndCaller, F10SendsTheCallerBackToTheBbs) {
  tmux.Keys({"F10"});

  const std::string closing = "\xae Closing Door and Returning you to your BBS -- Please Wait \xaf";
  ASSERT_TRUE(caller.WaitFor(closing + "\r\n", atMenu)) << SinceMenu();
  EXPECT_EQ(SinceMenu(), "\r\n\r\n" + kColour12 + "Sysop has requested that you return to " +
                             kColour14 + "Test BBS\r\n\r\n\r\n" + kColour15 + closing + "\r\n");
  EndsCleanly();
  EXPECT_NE(tmux.Capture().find("Sysop has requested that you return to Test BBS\n\n\n"
                                "« Closing Door and Returning you to your BBS -- Please Wait »\n"),
            std::string::npos)
      << tmux.Capture();
}

TEST_F(SysopAndCaller, F7OpensAChatAndF8ClosesIt) {
  tmux.Keys({"F7"});
  const std::string opened = "\r\n\r\n" + kColour10 + "Sysop CHAT active...\r\n\r\n";
  ASSERT_TRUE(caller.WaitFor(opened, atMenu)) << SinceMenu();
  ASSERT_TRUE(tmux.WaitFor("Sysop, press F8 to exit.")) << tmux.Capture();

  // Each side's letters in its own colour, the sysop's first and then the caller's.
  std::string sysop;
  for (char c : std::string("hello ")) sysop += kColour9 + c;
  std::string typed;
  for (char c : std::string("world")) typed += kColour12 + c;
  tmux.Type("hello ");
  ASSERT_TRUE(caller.WaitFor(opened + sysop, atMenu)) << SinceMenu();
  caller.Type("world");
  ASSERT_TRUE(tmux.WaitFor("hello world")) << tmux.Capture();
  tmux.Keys({"F8"});

  const std::string closed =
      "\r\n" + kColour10 + "Sysop CHAT Deactivated.  Press <ENTER> to continue...\r\n\r\n\r\n";
  ASSERT_TRUE(caller.WaitFor(closed, atMenu)) << SinceMenu();
  EXPECT_EQ(SinceMenu(), opened + sysop + typed + closed);
  ASSERT_TRUE(tmux.WaitFor("Sysop CHAT Deactivated.  Press <ENTER> to continue...\n"))
      << tmux.Capture();
  EXPECT_NE(tmux.Capture().find("Sysop CHAT active...\nSysop, press F8 to exit.\n\nhello world\n"
                                "Sysop CHAT Deactivated.  Press <ENTER> to continue...\n"),
            std::string::npos)
      << tmux.Capture();

  // The menu's prompt still takes the caller's answer.
  std::size_t mark = caller.received.size();
  caller.Type("4\r");
  ASSERT_TRUE(caller.WaitFor("Do you really want to quit ", mark)) << caller.received;
  mark = caller.received.size();
  caller.Type("y\r");
  ASSERT_TRUE(caller.WaitFor("Closing Door and Returning to ", mark)) << caller.received;
  EndsCleanly();
}

// A shutting-down system ends the visit as a lost carrier does: nothing more for the
// caller, the message on the sysop's screen, the line handed back.
TEST_F(SysopAndCaller, TerminatedTheGameEndsAsALostCarrier) {
  const pid_t game = GamePid(dir);
  ASSERT_GT(game, 1);
  ASSERT_EQ(::kill(game, SIGTERM), 0);

  ASSERT_TRUE(tmux.WaitFor("Carrier Dropped - Returning to Test BBS")) << tmux.Capture();
  EndsCleanly();
  caller.Settle();
  EXPECT_EQ(SinceMenu(), "");
}

// The sysop's terminal is set up once the caller's first page is out; one that terminfo
// does not know is said there, and the caller plays on without the sysop's screen.
TEST(SysopScreenSetUpLate, AnUnknownTerminalIsSaidAndTheCallerPlaysOn) {
  ZQ_REQUIRE_PROGRAM("tmux");
  TempDir dir;
  Tmux tmux;
  CallerEnd caller;
  InstallGame(dir, "DOOR.SYS",
              DoorSys{.port = caller.Path(), .rate = "19200", .name = "Dana Caller"}.Text());
  WriteRunScript(dir, "ZQ-3.CFG", "no-such-terminal");
  ASSERT_TRUE(tmux.Start(RunScript(dir)));

  ASSERT_TRUE(caller.WaitFor("to continue...", 0)) << caller.received;
  // The pane is 80 columns wide: the sentence wraps after "screen is".
  ASSERT_TRUE(
      tmux.WaitFor("The terminal type \"no-such-terminal\" is unknown to terminfo: the "
                   "local screen is\n not shown."))
      << tmux.Capture();
  caller.Type("\r");
  const std::size_t mark = caller.received.size();
  ASSERT_TRUE(caller.WaitFor("good luck playing Korvanth!", mark)) << caller.received;
  // The game waits for the caller, not on a keyboard it does not read: it ends at the
  // hang-up like any game.
  caller.HangUp();
  ASSERT_TRUE(tmux.WaitFor("exit status 0\n")) << tmux.Capture();
  EXPECT_EQ(dir.Read("modes-after.txt"), dir.Read("modes-before.txt"));
  EXPECT_FALSE(dir.Exists("DPERR.LOG")) << dir.Read("DPERR.LOG");
}

// Words of `stty -a`, split at blanks and semicolons.
std::vector<std::string> ModeWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text + " ") {
    if (c == ' ' || c == ';' || c == '\n') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

bool Has(const std::vector<std::string>& words, const std::string& word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

struct Ending {
  const char* name;
  int signal;
};

void PrintTo(const Ending& ending, std::ostream* out) {
  *out << ending.name;
}

class LocalGameEndedFromOutside : public ::testing::TestWithParam<Ending> {};

// The system shutting down or the sysop's terminal hanging up: the game ends as it does
// when a caller's carrier drops, and the shell gets its terminal back as it was.
TEST_P(LocalGameEndedFromOutside, LeavesTheTerminalAsItWas) {
  ZQ_REQUIRE_PROGRAM("tmux");
  TempDir dir;
  InstallShippedFiles(dir);
  WriteRunScript(dir, "local");
  const std::string scores = dir.Read("ZQ-3.SCO");
  Tmux tmux;
  ASSERT_TRUE(tmux.Start(RunScript(dir)));
  ASSERT_TRUE(tmux.WaitFor("Press [ENTER] to continue...")) << tmux.Capture();
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("good luck playing Korvanth!")) << tmux.Capture();
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("Enter your selection ==>")) << tmux.Capture();

  const pid_t game = GamePid(dir);
  ASSERT_GT(game, 1);
  ASSERT_EQ(::kill(game, GetParam().signal), 0);

  // The modes are written before the status is shown.
  ASSERT_TRUE(tmux.WaitFor("exit status 0\n")) << tmux.Capture();
  EXPECT_EQ(dir.Read("modes-after.txt"), dir.Read("modes-before.txt"));
  const std::vector<std::string> modes = ModeWords(dir.Read("stty.txt"));
  EXPECT_TRUE(Has(modes, "echo") && Has(modes, "icanon")) << dir.Read("stty.txt");
  EXPECT_FALSE(dir.Exists("DPERR.LOG")) << dir.Read("DPERR.LOG");
  EXPECT_EQ(dir.Read("ZQ-3.SCO"), scores);
}

INSTANTIATE_TEST_SUITE_P(Signals, LocalGameEndedFromOutside,
                         testing::Values(Ending{"Terminated", SIGTERM}, Ending{"HungUp", SIGHUP}),
                         [](const testing::TestParamInfo<Ending>& ending) {
                           return std::string(ending.param.name);
                         });

}  // namespace
}  // namespace zq::test
