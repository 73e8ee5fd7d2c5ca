// The built game with a caller who never stops typing, 4 KB a write, at the moments the
// game waits for something other than an answer: the client's terminal type, the drain of
// the last words and the linger after an end nobody answered. Each wait ends at its own
// deadline, within a second, and the game's memory does not grow with the flood.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "os/unique_fd.h"
#include "tests/support/bbs_port.h"
#include "tests/support/game_process.h"

namespace zq::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The caller's end of the line, read all the time so that the game never waits to write,
// and written 4 KB at a time of `pattern` while flooding.
class Flooder {
 public:
  Flooder(UniqueFd fd, std::string pattern) : fd_(std::move(fd)) {
    while (chunk_.size() < 4096) chunk_ += pattern;
    ::fcntl(fd_.Get(), F_SETFL, ::fcntl(fd_.Get(), F_GETFL) | O_NONBLOCK);
    thread_ = std::thread([this] { Run(); });
  }
  ~Flooder() {
    stop_ = true;
    thread_.join();
  }
  void Flood(bool on) { flooding_ = on; }
  // Stops reading too, as a caller whose client has stalled.
  void StopReading() { reading_ = false; }
  void Type(const std::string& keys) {
    std::lock_guard lock(mutex_);
    typed_ += keys;
  }
  bool WaitFor(const std::string& text, std::chrono::milliseconds limit = 20s) {
    for (const auto until = Clock::now() + limit; Clock::now() < until;) {
      {
        std::lock_guard lock(mutex_);
        if (received_.find(text) != std::string::npos) return true;
      }
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }
  std::string Received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  std::size_t Sent() const { return sent_; }

 private:
  void Run() {
    char buffer[65536];
    while (!stop_) {
      std::string typed;
      {
        std::lock_guard lock(mutex_);
        typed.swap(typed_);
      }
      if (!typed.empty()) Write(typed);
      if (flooding_) Write(chunk_);
      pollfd wait{fd_.Get(), static_cast<short>((reading_ ? POLLIN : 0) | POLLOUT), 0};
      ::poll(&wait, 1, 5);
      if (!reading_) continue;
      const ssize_t got = ::read(fd_.Get(), buffer, sizeof buffer);
      if (got > 0) {
        std::lock_guard lock(mutex_);
        received_.append(buffer, static_cast<std::size_t>(got));
      }
    }
  }
  void Write(std::string_view bytes) {
    const ssize_t put = ::send(fd_.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    // A pseudo-terminal is no socket.
    const ssize_t written =
        put < 0 && errno == ENOTSOCK ? ::write(fd_.Get(), bytes.data(), bytes.size()) : put;
    if (written > 0) sent_ += static_cast<std::size_t>(written);
  }

  UniqueFd fd_;
  std::string chunk_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> flooding_{false};
  std::atomic<bool> reading_{true};
  std::atomic<std::size_t> sent_{0};
  std::mutex mutex_;
  std::string received_;
  std::string typed_;
};

// The game's memory in kB: VmRSS now, or VmHWM, the most it has held.
long MemoryOf(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field + ":")) return std::atol(line.c_str() + field.size() + 1);
  }
  return -1;
}

// A pseudo-terminal whose other side the game opens by its name.
UniqueFd OpenPty(std::string& name) {
  UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!master.Valid() || ::grantpt(master.Get()) != 0 || ::unlockpt(master.Get()) != 0) {
    return UniqueFd();
  }
  name = ::ptsname(master.Get());
  return master;
}

const std::string kSocketModeDoor32 =
    "2\n-1\n19200\nDana Caller BBS\n7\nDana Caller\ndana\n50\n60\n1\n1\n";

enum class Phase { kTerminalType, kDrain, kLinger };
enum class Line { kSocket, kPty };

TEST(FloodEndToEnd, EachWaitEndsAtItsDeadlineWhateverTheCallerTypes) {
  struct Case {
    const char* name;
    Phase phase;
    Line line;
    // From the moment the flood begins (the question for the terminal type; the Enter
    // that leads to the refusal) to the title page or the end of the program.
    std::chrono::milliseconds most;
  } const cases[] = {
      {"the terminal-type wait, socket", Phase::kTerminalType, Line::kSocket, 2000ms},
      // The drain waits at most 5 s for what was sent to leave, then the 2 s linger.
      {"the drain, the caller not reading, socket", Phase::kDrain, Line::kSocket, 8000ms},
      {"the drain, the caller not reading, pty", Phase::kDrain, Line::kPty, 8000ms},
      {"the linger, socket", Phase::kLinger, Line::kSocket, 3000ms},
      {"the linger, pty", Phase::kLinger, Line::kPty, 3000ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    BbsPort bbs;
    std::string ptyName;
    UniqueFd pty;
    std::vector<std::string> arguments;
    if (c.line == Line::kSocket) {
      InstallGame(dir, "DOOR32.SYS", kSocketModeDoor32);
      arguments = {bbs.Option(), "--telnet", "--terminal=auto", "--dropfile", "DOOR32.SYS"};
    } else {
      pty = OpenPty(ptyName);
      ASSERT_TRUE(pty.Valid());
      InstallGame(
          dir, "DOOR.SYS",
          DoorSys{.port = ptyName, .rate = "19200", .name = "Dana Caller", .screenLength = "24"}
              .Text());
    }
    arguments.push_back("ZQ-3.CFG");
    // Dana played today: the Enter at the title page leads to the refusal, an end nobody
    // answers, after which the line lingers.
    dir.Write("ZQ-3.SCO", "\"\",0\r\n\"Dana Caller\",100,\"" + DateToday() + "\"\r\n");
    GameProcess game(dir, arguments);
    Flooder caller(c.line == Line::kSocket ? bbs.Accept() : std::move(pty), "x");

    Clock::time_point began;
    long before = 0;
    if (c.phase == Phase::kTerminalType) {
      ASSERT_TRUE(caller.WaitFor("\xff\xfd\x18")) << caller.Received();
      before = MemoryOf(game.Pid(), "VmRSS");
      caller.Flood(true);
      began = Clock::now();
      ASSERT_TRUE(caller.WaitFor("to continue...", c.most)) << caller.Sent();
      const long grown = MemoryOf(game.Pid(), "VmHWM") - before;
      EXPECT_LT(grown, 8 * 1024);
      std::printf(
          "%s: the title page %lld ms after the flood began, peak memory %+ld kB\n", c.name,
          static_cast<long long>(
              std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count()),
          grown);
      caller.Flood(false);
      ::kill(game.Pid(), SIGHUP);
      EXPECT_EQ(game.EndsWithin(2000ms), std::optional<int>(0));
      continue;
    }
    ASSERT_TRUE(caller.WaitFor("to continue...")) << caller.Received();
    before = MemoryOf(game.Pid(), "VmRSS");
    if (c.phase == Phase::kDrain) caller.StopReading();
    caller.Type("\r");
    caller.Flood(true);
    began = Clock::now();
    if (c.phase == Phase::kLinger) {
      ASSERT_TRUE(caller.WaitFor("Closing Door and Returning to ")) << caller.Received();
    }
    // Halfway through the linger the flood is at its height.
    std::this_thread::sleep_for(1000ms);
    const long peak = MemoryOf(game.Pid(), "VmHWM");
    const std::optional<int> status = game.EndsWithin(
        std::chrono::duration_cast<std::chrono::milliseconds>(c.most - (Clock::now() - began)));
    EXPECT_EQ(status, std::optional<int>(0)) << caller.Sent() << " bytes typed";
    std::printf(
        "%s: ended %lld ms after the flood began, %zu bytes typed, peak memory %+ld kB\n", c.name,
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count()),
        caller.Sent(), peak - before);
    if (peak > 0) {
      EXPECT_LT(peak - before, 8 * 1024);
    }
    EXPECT_GT(caller.Sent(), 64u * 1024u);
    EXPECT_FALSE(dir.Exists("DPERR.LOG"));
  }
}

}  // namespace
}  // namespace zq::test
