// One whole mission flown through the built game, played by the sysop in LOCAL mode on a
// terminal (tmux): title, menu, selection, the flight, the debriefing and the save.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/fakes.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A tmux server of its own with one 80 x 25 pane, which stays after the game ends.
class Tmux {
 public:
  Tmux() : socket_(fs::temp_directory_path() / ("zq-game-" + std::to_string(getpid()))) {}
  ~Tmux() {
    Run("kill-server 2>/dev/null");
    std::error_code ignored;
    fs::remove(socket_, ignored);
  }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  int Run(const std::string& arguments) const {
    return std::system(("tmux -f /dev/null -S '" + socket_.string() + "' " + arguments).c_str());
  }

  // The exit status follows the game's last page, so a sanitizer's complaint shows.
  bool Start(const fs::path& dir) const {
    const std::string command = "cd " + dir.string() +
                                " && " ZQ_BINARY_DIR
                                "/ZQ-3 LOCAL; echo \"exit status $?\"; read rest";
    return Run("start-server \\; set-option -g remain-on-exit on \\; "
               "set-window-option -g alternate-screen off \\; "
               "new-session -d -x 80 -y 25 -s zq '" +
               command + "'") == 0;
  }

  std::string Capture() const { return Output("capture-pane -p -S -10 -t zq"); }

  void Type(const std::string& text) const {
    if (!text.empty()) Run("send-keys -t zq -l '" + text + "'");
    Run("send-keys -t zq Enter");
  }

  // Waits until the pane shows one of the texts and returns its index; -1 after 15 s.
  int WaitForAny(std::initializer_list<std::string> texts) const {
    for (auto until = std::chrono::steady_clock::now() + 15s;
         std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(50ms)) {
      const std::string pane = Capture();
      int index = 0;
      for (const std::string& text : texts) {
        if (pane.find(text) != std::string::npos) return index;
        ++index;
      }
    }
    return -1;
  }
  bool WaitFor(const std::string& text) const { return WaitForAny({text}) == 0; }

 private:
  std::string Output(const std::string& arguments) const {
    std::string text;
    if (FILE* pipe = popen(("tmux -S '" + socket_.string() + "' " + arguments).c_str(), "r")) {
      char buffer[4096];
      std::size_t got;
      while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
      pclose(pipe);
    }
    return text;
  }

  fs::path socket_;
};

bool HaveTmux() {
  return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The points on the debriefing's result line: "... HIT!  2,500 Points.", commas dropped.
std::string PointsOf(const std::string& pane) {
  const std::size_t end = pane.find(" Points.");
  if (end == std::string::npos) return "";
  const std::size_t start = pane.rfind("  ", end - 1);
  std::string digits;
  for (char c : pane.substr(start + 2, end - start - 2)) {
    if (c != ',') digits += c;
  }
  return digits;
}

TEST(GameEndToEnd, OneMissionFlownAndSavedInLocalPlay) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  fs::copy_file(ZQ_SOURCE_DIR "/data/ZQ-3.SCO", dir.Path() / "ZQ-3.SCO");
  fs::copy_file(ZQ_SOURCE_DIR "/data/ZQ-3.TXT", dir.Path() / "ZQ-3.TXT");
  Tmux tmux;
  ASSERT_TRUE(tmux.Start(dir.Path()));

  ASSERT_TRUE(tmux.WaitFor("Press [ENTER] to continue...")) << tmux.Capture();
  tmux.Type("");
  // A first game this month: the greeting page before the menu.
  ASSERT_TRUE(tmux.WaitFor("good luck playing Korvanth!")) << tmux.Capture();
  tmux.Type("");
  ASSERT_TRUE(tmux.WaitFor("Enter your selection ==>")) << tmux.Capture();
  const std::string menu = tmux.Capture();
  EXPECT_NE(menu.find("╔════════════════════════════╗"), std::string::npos) << menu;
  EXPECT_NE(menu.find("║ 1.  Play Korvanth          ║"), std::string::npos) << menu;
  tmux.Type("1");

  ASSERT_TRUE(tmux.WaitFor("Select a country.")) << tmux.Capture();
  tmux.Type("2");
  ASSERT_TRUE(tmux.WaitFor("Select a city.")) << tmux.Capture();
  tmux.Type("1");
  ASSERT_TRUE(tmux.WaitFor("Select a target.")) << tmux.Capture();
  tmux.Type("4");
  ASSERT_TRUE(tmux.WaitFor("Press [ENTER] to continue...")) << tmux.Capture();
  tmux.Type("");
  ASSERT_TRUE(tmux.WaitFor("Target Value: 1,000")) << tmux.Capture();
  tmux.Type("y");

  ASSERT_TRUE(tmux.WaitFor("Ready to depart, Sir!")) << tmux.Capture();
  const std::string deck = tmux.Capture();
  EXPECT_NE(deck.find("Target Area: Baghdad, Iraq"), std::string::npos) << deck;
  EXPECT_NE(deck.find("│M│ Launch Missles │"), std::string::npos) << deck;
  tmux.Type("d");
  ASSERT_TRUE(tmux.WaitFor("Time to arms weapons, Sir!")) << tmux.Capture();
  tmux.Type("a");
  // The fighters come or not as the die falls.
  int next = tmux.WaitForAny({"Overhead target, Sir!", "Incoming Fighters, Sir!"});
  ASSERT_GE(next, 0) << tmux.Capture();
  if (next == 1) {
    tmux.Type("m");
    ASSERT_TRUE(tmux.WaitFor("Overhead target, Sir!")) << tmux.Capture();
  }
  tmux.Type("b");
  ASSERT_TRUE(tmux.WaitFor("Let's get home, Sir!")) << tmux.Capture();
  tmux.Type("r");
  next = tmux.WaitForAny({"We've made it back, Sir!", "Incoming Fighters, Sir!"});
  ASSERT_GE(next, 0) << tmux.Capture();
  if (next == 1) {
    tmux.Type("m");
    ASSERT_TRUE(tmux.WaitFor("We've made it back, Sir!")) << tmux.Capture();
    EXPECT_NE(tmux.Capture().find("│M│ Launch Missiles│"), std::string::npos) << tmux.Capture();
  }
  tmux.Type("");

  ASSERT_TRUE(tmux.WaitFor("MISSION DEBRIEFING")) << tmux.Capture();
  ASSERT_TRUE(tmux.WaitFor(" Points.")) << tmux.Capture();
  const std::string report = tmux.Capture();
  EXPECT_NE(report.find("departed base today for Baghdad, Iraq"), std::string::npos) << report;
  const std::string points = PointsOf(report);
  ASSERT_TRUE(points == "1000" || points == "250" || points == "0") << report;
  tmux.Type("");
  ASSERT_TRUE(tmux.WaitFor("Another mission (Y/N)?")) << tmux.Capture();
  tmux.Type("n");

  ASSERT_TRUE(tmux.WaitFor("Do you wish to see the scores (Y/N)?")) << tmux.Capture();
  tmux.Type("n");
  ASSERT_TRUE(tmux.WaitFor("Returning to ")) << tmux.Capture();
  tmux.Type("");
  ASSERT_TRUE(tmux.WaitFor("exit status 0")) << tmux.Capture();

  const std::string saved = ReadFile(dir.Path() / "ZQ-3.SCO");
  EXPECT_NE(saved.find("\"SysOp\"," + points + ","), std::string::npos) << saved;
}

}  // namespace
}  // namespace zq::test
