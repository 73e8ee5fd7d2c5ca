// A whole visit played in a web terminal, as today's web callers come: xterm.js in a page in
// headless Chromium (web_terminal/page.html, driven by web_terminal/browser.js), joined by a
// WebSocket to websockify, which bridges it to the BBS's port. The BBS (web_terminal/
// door32-host) takes the caller there and starts the built game on its node's terminal, a
// tmux pane, with the caller's socket handed over in DOOR32.SYS, as the BBS programs that
// write DOOR32.SYS do; the pane is the sysop's screen. Every page the caller's xterm.js shows,
// read back from its buffer row by row, must be the sysop's screen of that moment; the keys
// are key events, the cursor and function keys among them as xterm.js sends them.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "os/unique_fd.h"
#include "tests/support/game_process.h"
#include "tests/support/required_program.h"
#include "tests/support/tmux.h"

namespace zq::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::filesystem::path kWebDir =
    std::filesystem::path(ZQ_SOURCE_DIR) / "tests/e2e/web_terminal";
// The handle the node's DOOR32.SYS names; the host puts the caller's socket there.
constexpr int kHandle = 5;

using Rows = std::vector<std::string>;

std::string Trimmed(std::string row) {
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

Rows Lines(const std::string& text) {
  Rows rows;
  std::istringstream in(text);
  for (std::string row; std::getline(in, row);) rows.push_back(Trimmed(row));
  return rows;
}

std::string Shown(const Rows& rows) {
  std::string text;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    text += (i < 9 ? " " : "") + std::to_string(i + 1) + "|" + rows[i] + "\n";
  }
  return text;
}

// A free port on 127.0.0.1 to listen on.
int FreePort() {
  UniqueFd probe(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(probe.Get(), reinterpret_cast<sockaddr*>(&address), length);
  ::getsockname(probe.Get(), reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

bool Listening(int port) {
  UniqueFd probe(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return ::connect(probe.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

// A program of the test's own, in its own process group, ended with it; with `talk`, its
// standard input and output are pipes to the test, its standard error goes to `log`.
class Program {
 public:
  Program(std::vector<std::string> arguments, const std::filesystem::path& log, bool talk) {
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if (talk && (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      const int errors = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(talk ? in[0] : null, STDIN_FILENO);
      ::dup2(talk ? out[1] : errors, STDOUT_FILENO);
      ::dup2(errors, STDERR_FILENO);
      std::vector<char*> argv;
      for (std::string& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    if (talk) {
      ::close(in[0]);
      ::close(out[1]);
      input_.Reset(in[1]);
      output_.Reset(out[0]);
    }
  }
  ~Program() {
    input_.Reset();
    if (pid_ <= 0) return;
    for (const auto until = Clock::now() + 5s; Clock::now() < until;) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(20ms);
    }
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  void Stop() const {
    if (pid_ > 0) ::kill(-pid_, SIGTERM);
  }
  // The line `command` sent, and the lines of the answer: up to a line "." when `untilDot`,
  // one line otherwise; nothing when no answer came within 20 seconds.
  std::optional<Rows> Ask(const std::string& command, bool untilDot = false) {
    const std::string line = command + "\n";
    if (::write(input_.Get(), line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      return std::nullopt;
    }
    return Answer(untilDot);
  }
  // The next line the program prints by itself.
  std::optional<std::string> Said() {
    const auto answer = Answer(false);
    if (!answer) return std::nullopt;
    return answer->front();
  }

 private:
  std::optional<Rows> Answer(bool untilDot) {
    Rows answer;
    for (const auto until = Clock::now() + 20s;;) {
      for (std::size_t end; (end = buffer_.find('\n')) != std::string::npos;) {
        std::string row = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        if (untilDot && row == ".") return answer;
        answer.push_back(row);
        if (!untilDot) return answer;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      pollfd ready{output_.Get(), POLLIN, 0};
      if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) != 1) {
        return std::nullopt;
      }
      char chunk[4096];
      const ssize_t got = ::read(output_.Get(), chunk, sizeof chunk);
      if (got <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
  }
  pid_t pid_ = -1;
  UniqueFd input_;
  UniqueFd output_;
  std::string buffer_;
};

// Stands for a row of the sysop's that the caller's terminal cannot show as it is.
const std::string kAnyRow = "\x01any";

// Whether a row of the sysop's screen holds any glyph beyond ASCII.
bool HasGlyphs(const std::string& row) {
  return std::any_of(row.begin(), row.end(), [](char c) { return (c & 0x80) != 0; });
}

// The rows of the game's screen: the sysop's screen has its status lines below them.
constexpr std::size_t kGameRows = 23;

// The caller's 25 rows show the sysop's 23: at the same place after a clear, and once the
// page scrolls, up to two rows lower, as the caller's terminal scrolls later; the rows below
// them are empty. (The rows above are lines that scrolled off the sysop's screen.)
bool SameScreen(const Rows& caller, const Rows& sysop) {
  if (caller.size() != 25 || sysop.size() != kGameRows) return false;
  for (std::size_t lower = 0; lower <= caller.size() - kGameRows; ++lower) {
    bool same = std::equal(sysop.begin(), sysop.end(), caller.begin() + static_cast<long>(lower),
                           [](const std::string& want, const std::string& shown) {
                             return want == kAnyRow || want == shown;
                           });
    for (std::size_t row = lower + kGameRows; same && row < caller.size(); ++row) {
      same = caller[row].empty();
    }
    if (same) return true;
  }
  return false;
}

struct Kind {
  const char* name;
  const char* terminal;
  // The game sends the code page 437 glyphs as they are, which xterm.js, reading UTF-8,
  // drops or misreads: the rows that hold any are not compared, the others must be the same.
  bool rawGlyphs;
  // The row of the last words as the caller's terminal shows it.
  const char* lastWords;
};

void PrintTo(const Kind& kind, std::ostream* out) {
  *out << kind.name;
}

class WebTerminal : public testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    for (const char* program : {"tmux", "chromium", "websockify", "node", "python3"}) {
      ZQ_REQUIRE_PROGRAM(program);
    }
    if (!std::filesystem::exists(std::filesystem::path(ZQ_XTERM_DIR) / "lib/xterm.js")) {
      const std::string why = "xterm.js is not in " ZQ_XTERM_DIR " (make test-web installs it)";
      if (InCi()) FAIL() << why << ", and CI=true";
      GTEST_SKIP() << why;
    }
    InstallGame(game_, "DOOR32.SYS",
                Door32Sys{.handle = std::to_string(kHandle), .software = "Web Gate BBS"}.Text());
    std::filesystem::create_symlink(kWebDir / "page.html", www_.Path() / "page.html");
    std::filesystem::create_symlink(ZQ_XTERM_DIR, www_.Path() / "xterm");

    const std::string door = std::string("'") + (kWebDir / "door32-host").string() + "' bbs.port " +
                             std::to_string(kHandle) +
                             " '" ZQ_BINARY_DIR "/ZQ-3' --terminal=" + GetParam().terminal +
                             " --dropfile DOOR32.SYS --log visits.log ZQ-3.CFG";
    ASSERT_TRUE(sysop_.Start(WithExitStatus("env LANG=C.UTF-8 TERM=screen " + door), game_.Path()));
    for (const auto until = Clock::now() + 20s; !game_.Exists("bbs.port");) {
      ASSERT_LT(Clock::now(), until) << sysop_.Capture();
      std::this_thread::sleep_for(20ms);
    }
    const std::string bbsPort = Trimmed(Lines(game_.Read("bbs.port")).at(0));
    const int bridgePort = FreePort();
    bridge_.emplace(
        std::vector<std::string>{"websockify", "--web", www_.Path().string(),
                                 "127.0.0.1:" + std::to_string(bridgePort), "127.0.0.1:" + bbsPort},
        game_.Path() / "websockify.log", false);
    for (const auto until = Clock::now() + 20s; !Listening(bridgePort);) {
      ASSERT_LT(Clock::now(), until) << game_.Read("websockify.log");
      std::this_thread::sleep_for(20ms);
    }
    browser_.emplace(
        std::vector<std::string>{"node", (kWebDir / "browser.js").string(),
                                 "http://127.0.0.1:" + std::to_string(bridgePort) + "/page.html"},
        game_.Path() / "browser.log", true);
    const auto ready = browser_->Said();
    ASSERT_TRUE(ready && *ready == "ready") << (ready ? *ready : "no answer") << "\n"
                                            << game_.Read("browser.log");
  }
  void TearDown() override {
    if (browser_) browser_->Ask("quit");
    browser_.reset();
    if (bridge_) bridge_->Stop();
  }

  Rows Caller() {
    const auto rows = browser_->Ask("rows", true);
    if (!rows) return {};
    Rows trimmed;
    for (const std::string& row : *rows) trimmed.push_back(Trimmed(row));
    return trimmed;
  }
  // The sysop's screen as the caller's terminal of this kind shows it: the game's 23 rows
  // above the sysop's two status lines.
  Rows Sysop() const {
    Rows rows = Lines(sysop_.Capture());
    rows.resize(kGameRows);
    if (GetParam().rawGlyphs) {
      for (std::string& row : rows) {
        if (HasGlyphs(row)) row = kAnyRow;
      }
    }
    return rows;
  }

  // The next page: once the caller's screen has changed since the last page, shows `text`,
  // and is the sysop's screen, unchanged over a fifth of a second (a page still being drawn
  // is seldom the same on both twice).
  testing::AssertionResult Shows(const std::string& text) {
    Rows caller, sysop, agreed;
    for (const auto until = Clock::now() + 20s; Clock::now() < until;) {
      caller = Caller();
      sysop = Sysop();
      std::string screen;
      for (const std::string& row : caller) screen += row + "\n";
      const bool same =
          caller != before_ && SameScreen(caller, sysop) && screen.find(text) != std::string::npos;
      if (same && caller == agreed) {
        before_ = caller;
        return testing::AssertionSuccess();
      }
      agreed = same ? caller : Rows{};
      std::this_thread::sleep_for(200ms);
    }
    return testing::AssertionFailure()
           << "waiting for \"" << text << "\", the caller's xterm.js shows\n"
           << Shown(caller) << "and the sysop's screen\n"
           << Shown(Lines(sysop_.Capture()));
  }
  // The index of the one of `texts` lowest on the next page (the prompt, below the rest), or
  // -1.
  int ShowsAny(const std::vector<std::string>& texts) {
    for (const auto until = Clock::now() + 20s; Clock::now() < until;) {
      const Rows caller = Caller();
      for (auto row = caller.rbegin(); row != caller.rend(); ++row) {
        for (std::size_t i = 0; caller != before_ && i < texts.size(); ++i) {
          if (row->find(texts[i]) != std::string::npos) return static_cast<int>(i);
        }
      }
      std::this_thread::sleep_for(100ms);
    }
    return -1;
  }
  void Key(const std::string& name) { ASSERT_EQ(browser_->Ask("key " + name), Rows{"ok"}); }
  void Answer(const std::string& text) {
    if (!text.empty()) {
      ASSERT_EQ(browser_->Ask("type " + text), Rows{"ok"});
    }
    Key("Enter");
  }
  std::string Sent() {
    const auto sent = browser_->Ask("sent");
    return sent ? sent->front() : "no answer";
  }
  std::string Timing() {
    const auto timing = browser_->Ask("timing");
    return timing ? timing->front() : "no answer";
  }

  TempDir game_;
  TempDir www_;
  Tmux sysop_{Tmux::Pane::kPlain};
  std::optional<Program> bridge_;
  std::optional<Program> browser_;
  Rows before_;
};

// The cursor and function keys, and what xterm.js sends for each: CSI and SS3 sequences, and
// for Alt and a letter ESC and the letter.
const std::vector<std::pair<std::string, std::string>> kStrayKeys = {
    {"ArrowUp", "1b5b41"},    {"ArrowDown", "1b5b42"},  {"ArrowLeft", "1b5b44"},
    {"ArrowRight", "1b5b43"}, {"Home", "1b5b48"},       {"End", "1b5b46"},
    {"PageUp", "1b5b357e"},   {"PageDown", "1b5b367e"}, {"Delete", "1b5b337e"},
    {"Insert", "1b5b327e"},   {"F1", "1b4f50"},         {"F5", "1b5b31357e"},
    {"Alt+x", "1b78"},
};

TEST_P(WebTerminal, AWholeVisitShowsTheSysopsPagesAndIgnoresCursorAndFunctionKeys) {
  ASSERT_TRUE(Shows("] to continue...")) << "the title page";
  // Measured, not judged: from the WebSocket's opening to the title page on the screen.
  double opened = 0, painted = 0;
  const std::string timing = Timing();
  ASSERT_EQ(std::sscanf(timing.c_str(), "opened %lf painted %lf", &opened, &painted), 2) << timing;
  std::cout << "[ " << GetParam().name << " ] title page painted " << painted - opened
            << " ms after the WebSocket opened\n";
  RecordProperty("title_page_ms", std::to_string(painted - opened));
  Answer("");
  ASSERT_TRUE(Shows("good luck playing Korvanth!"));
  Answer("");
  ASSERT_TRUE(Shows("Enter your selection ==>"));

  // The cursor and function keys in an answer, before and after its digit: nothing shows
  // on either screen, and the answer is taken.
  Sent();
  std::string expected;
  for (const auto& [name, bytes] : kStrayKeys) {
    Key(name);
    expected += (expected.empty() ? "" : " ") + bytes;
  }
  ASSERT_EQ(Sent(), expected) << "what xterm.js sent for the keys";
  ASSERT_EQ(browser_->Ask("type 3"), Rows{"ok"});
  for (const auto& key : kStrayKeys) Key(key.first);
  ASSERT_TRUE(Shows("Enter your selection ==> 3")) << "the answer with its stray keys";
  std::this_thread::sleep_for(500ms);
  const Rows menu = Caller();
  EXPECT_TRUE(SameScreen(menu, Sysop())) << Shown(menu) << Shown(Sysop());
  EXPECT_NE(
      std::find(menu.begin(), menu.end(), "                          Enter your selection ==> 3"),
      menu.end())
      << Shown(menu);
  Answer("");

  // The instructions, page by page, until the menu is back.
  for (int page = 1;; ++page) {
    ASSERT_LT(page, 20) << "the instructions never end";
    const int next = ShowsAny({"Enter your selection ==>", "More: (Enter)", "] to continue..."});
    ASSERT_GE(next, 0) << Shown(Caller());
    if (next == 0) break;
    if (next == 1) {
      ASSERT_TRUE(Shows("More: (Enter)")) << "instructions page " << page;
    } else {
      // The closing prompt is put at row 22 of the screen, over the text that scrolled
      // there: a line lower in the text on the caller's 25 rows than on the sysop's 23, so
      // the two differ in those rows; both show the prompt.
      ASSERT_TRUE(sysop_.WaitFor("] to continue...")) << sysop_.Capture();
      before_ = Caller();
    }
    Answer("");
  }
  ASSERT_TRUE(Shows("Enter your selection ==>")) << "the menu after the instructions";

  Answer("1");
  ASSERT_TRUE(Shows("Select a country."));
  Answer("2");
  ASSERT_TRUE(Shows("Select a city."));
  Answer("1");
  ASSERT_TRUE(Shows("Select a target."));
  Answer("4");
  ASSERT_TRUE(Shows("] to continue...")) << "the target's briefing";
  Answer("");
  ASSERT_TRUE(Shows("Is this the mission you want (Y/N)?"));
  Answer("y");
  ASSERT_TRUE(Shows("Ready to depart, Sir!"));
  Answer("d");
  ASSERT_TRUE(Shows("Time to arms weapons, Sir!"));
  Answer("a");
  // The fighters come or not as the die falls.
  if (ShowsAny({"Incoming Fighters, Sir!", "Overhead target, Sir!"}) == 0) {
    ASSERT_TRUE(Shows("Incoming Fighters, Sir!"));
    Answer("m");
  }
  ASSERT_TRUE(Shows("Overhead target, Sir!"));
  Answer("b");
  ASSERT_TRUE(Shows("Let's get home, Sir!"));
  Answer("r");
  if (ShowsAny({"Incoming Fighters, Sir!", "We've made it back, Sir!"}) == 0) {
    ASSERT_TRUE(Shows("Incoming Fighters, Sir!")) << "on the way home";
    Answer("m");
  }
  ASSERT_TRUE(Shows("We've made it back, Sir!"));
  Answer("");
  ASSERT_TRUE(Shows(" Points.")) << "the debriefing";
  Answer("");
  ASSERT_TRUE(Shows("Another mission (Y/N)?"));
  Answer("n");
  ASSERT_TRUE(Shows("Do you wish to see the scores (Y/N)?"));
  Answer("y");
  ASSERT_TRUE(Shows("Korvanth Scores"));
  Answer("");
  ASSERT_TRUE(Shows("Press [ENTER] to continue...")) << "returning to the BBS";
  Answer("");
  // The game ends at once after its last words, and the shell's line follows them on the
  // sysop's screen: the caller's page is checked alone.
  ASSERT_TRUE(sysop_.WaitFor("exit status 0")) << sysop_.Capture();
  const Rows last = Caller();
  EXPECT_EQ(last.at(15), GetParam().lastWords) << Shown(last);
  EXPECT_NE(Timing().find("closed 1"), std::string::npos) << "the caller's line is still open";
  EXPECT_NE(game_.Read("ZQ-3.SCO").find("\"Robin Caller\","), std::string::npos)
      << game_.Read("ZQ-3.SCO");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, WebTerminal,
    testing::Values(Kind{"Utf8", "utf8", false, "« Closing Door and Returning to BBS .... »"},
                    // Behind the bridge no client answers the game's telnet question; xterm.js
                    // leaves out the guillemets, which are no UTF-8 as code page 437 sends them.
                    Kind{"AutoOnASilentTelnetLine", "auto", true,
                         " Closing Door and Returning to BBS ...."}),
    [](const testing::TestParamInfo<Kind>& kind) { return std::string(kind.param.name); });

}  // namespace
}  // namespace zq::test
