// The built game in a terminal: ZQ-3 runs in tmux in a directory of its own, and the tests
// read the pane, the exit status and DPERR.LOG.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fakes.h"

namespace zq::test {
namespace {

bool HaveTmux() {
  return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

// A tmux server of its own (a socket named after this process and the test), 80 x 25,
// whose pane keeps what the program showed after it has ended.
class Tmux {
 public:
  explicit Tmux(const std::string& name)
      : socket_(std::filesystem::temp_directory_path() /
                ("zq-door-" + std::to_string(getpid()) + "-" + name)) {}
  ~Tmux() {
    Run("kill-server 2>/dev/null");
    std::error_code ignored;
    std::filesystem::remove(socket_, ignored);
  }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  int Run(const std::string& arguments) const {
    const std::string command = "tmux -f /dev/null -S '" + socket_.string() + "' " + arguments;
    return std::system(command.c_str());
  }

  // Runs the shell command in the pane; its exit status is shown after it ends.
  void Start(const std::string& command) const {
    ASSERT_EQ(Run("start-server \\; set-option -g remain-on-exit on \\; "
                  "set-window-option -g alternate-screen off \\; "
                  "new-session -d -x 80 -y 25 -s zq \"" +
                  command + "; echo \\\"exit status \\$?\\\"; read rest\""),
              0);
  }

  std::string Capture() const { return Output("capture-pane -p -S -10 -t zq"); }
  void Type(const std::string& keys) const { Run("send-keys -t zq -l '" + keys + "'"); }
  void Enter() const { Run("send-keys -t zq Enter"); }

  // Waits until the pane shows `text`; gives up after twenty seconds.
  bool WaitFor(const std::string& text) const {
    for (int tries = 0; tries < 400; ++tries) {
      if (Capture().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::string Output(const std::string& arguments) const {
    const std::string command = "tmux -S '" + socket_.string() + "' " + arguments;
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[4096];
      std::size_t got;
      while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
      pclose(pipe);
    }
    return text;
  }

  std::filesystem::path socket_;
};

// What the sysop types once the pane shows a prompt (tmux drops trailing blanks).
struct Answer {
  std::string prompt;
  std::string typed;
};

// One run of the game: its command line, the answers typed on the way, the lines the
// terminal shows one after another at the end, its exit status and the number of lines it
// leaves in DPERR.LOG.
struct GameRun {
  const char* name;
  const char* arguments;
  std::vector<Answer> answers;
  std::vector<std::string> lines;
  int status;
  std::size_t logLines;
};

void PrintTo(const GameRun& run, std::ostream* out) {
  *out << run.name;
}

class GameInTmux : public testing::TestWithParam<GameRun> {};

TEST_P(GameInTmux, ShowsItsLinesAndEnds) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  const GameRun& run = GetParam();
  TempDir dir;
  // The game as installed: the shipped score file and instructions beside it.
  for (const char* name : {"ZQ-3.SCO", "ZQ-3.TXT"}) {
    std::filesystem::copy_file(std::filesystem::path(ZQ_SOURCE_DIR) / "data" / name,
                               dir.Path() / name);
  }
  Tmux tmux(run.name);
  tmux.Start("cd '" + dir.Path().string() +
             "' && env TERM=screen LANG=C.UTF-8 '" ZQ_BINARY_DIR "/ZQ-3' " + run.arguments);
  for (const Answer& answer : run.answers) {
    ASSERT_TRUE(tmux.WaitFor(answer.prompt)) << answer.prompt << "\n" << tmux.Capture();
    tmux.Type(answer.typed);
    tmux.Enter();
  }
  const std::string ended = "exit status " + std::to_string(run.status) + "\n";
  ASSERT_TRUE(tmux.WaitFor(ended)) << tmux.Capture();

  std::string expected;
  for (const std::string& line : run.lines) expected += line + "\n";
  const std::string pane = tmux.Capture();
  EXPECT_NE(pane.find(expected), std::string::npos) << pane;

  const std::string log = dir.Exists("DPERR.LOG") ? dir.Read("DPERR.LOG") : "";
  const std::regex record(
      "Korvanth ERROR [0-9]+ at line [0-9]+ on [0-9]{2}-[0-9]{2}-[0-9]{4} at "
      "[0-9]{2}:[0-9]{2}:[0-9]{2}\r\n");
  std::size_t records = 0;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), record); it != std::sregex_iterator();
       ++it) {
    ++records;
  }
  EXPECT_EQ(records, run.logLines) << log;
  EXPECT_EQ(log.size() == 0, run.logLines == 0) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Starts, GameInTmux,
    testing::Values(GameRun{"NoArgument",
                            "",
                            {},
                            {"Invalid command line parameters.Bad file name specified",
                             "Please notify SYSOP: Pgm failure in Korvanth",
                             "Error  64 in line  10", "",
                             "« Closing Door and Returning to your BBS -- Please Wait »"},
                            1,
                            1},
                    // A new player's greeting, the main menu, and the quit question.
                    GameRun{"Local",
                            "local",
                            {{"KORVANTH", ""},
                             {"good luck playing Korvanth!", ""},
                             {"Enter your selection ==>", "4"},
                             {"Do you really want to quit <Y/N>?", "y"}},
                            {"", "« Closing Door and Returning to BBS .... »"},
                            0,
                            0}),
    [](const testing::TestParamInfo<GameRun>& run) { return std::string(run.param.name); });

}  // namespace
}  // namespace zq::test
