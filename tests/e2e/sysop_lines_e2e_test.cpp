// WWIV's STDIO doors: one pseudo-terminal is the door's standard input, output and error.
// The error trap's line for the sysop must not reach the caller's screen; it goes to the
// system log. The built game runs in a mount namespace of its own whose /dev/log is this
// test's socket, so the line the program sends through syslog(3) is read here, and nothing
// outside the test sees it.
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/game_process.h"
#include "tests/support/line_descriptors.h"
#include "tests/support/pty_caller.h"
#include "tests/support/required_program.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// In the game's child, before it starts: /dev as it was, but for /dev/log, which leads to
// `socket`. False when no mount namespace can be had.
bool PrivateDevLog(const fs::path& work, const fs::path& socket) {
  const fs::path realDev = work / "real-dev";
  const fs::path dev = work / "dev";
  if (::unshare(CLONE_NEWNS) != 0 ||
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return false;
  }
  std::error_code error;
  fs::create_directory(realDev, error);
  fs::create_directory(dev, error);
  if (::mount("/dev", realDev.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) return false;
  for (const auto& entry : fs::directory_iterator(realDev)) {
    const std::string name = entry.path().filename().string();
    if (name != "log") fs::create_symlink(entry.path(), dev / name, error);
  }
  fs::create_symlink(socket, dev / "log", error);
  return ::mount(dev.c_str(), "/dev", nullptr, MS_BIND, nullptr) == 0;
}

TEST(SysopLines, TheErrorTrapsLineForTheSysopNeverReachesACallerOnTheSameTerminal) {
  TempDir dir;
  TempDir work;
  // The game's files but the score file: the visit ends through the error trap at its load.
  fs::create_directory(dir.Path() / "node1");
  dir.Write("ZQ-3.CFG", ConfigFile{}.Text());
  dir.Write("ZQ-3.TXT", ShippedFile("ZQ-3.TXT"));
  // WWIV writes the port without its colon.
  dir.Write("node1/DOOR.SYS", DoorSys{.port = "COM1", .name = "Joe Caller"}.Text());

  const fs::path socketPath = work.Path() / "log.sock";
  UniqueFd logSocket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.string().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(::bind(logSocket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  // The namespace is tried first in a child of its own, so that a machine without one
  // says so plainly.
  fs::create_directory(work.Path() / "probe");
  const pid_t probe = ::fork();
  if (probe == 0) ::_exit(PrivateDevLog(work.Path() / "probe", socketPath) ? 0 : 1);
  int probed = 0;
  ASSERT_EQ(::waitpid(probe, &probed, 0), probe);
  if (!WIFEXITED(probed) || WEXITSTATUS(probed) != 0) {
    if (InCi()) FAIL() << "no mount namespace for a private /dev/log, and CI=true";
    GTEST_SKIP() << "no mount namespace for a private /dev/log (needs root)";
  }

  // The caller on standard input and output with standard error on the same terminal (as
  // WWIV's STDIO doors have it), and on the terminal DOOR.SYS names with standard error
  // there too.
  for (const bool stdio : {true, false}) {
    SCOPED_TRACE(stdio ? "--stdio" : "the port by name");
    Pty pty;
    dir.Write("node1/DOOR.SYS",
              DoorSys{.port = stdio ? "COM1" : pty.path, .name = "Joe Caller"}.Text());
    std::vector<std::string> arguments = {"--terminal=bbs", "--dropfile", "node1/DOOR.SYS",
                                          "ZQ-3.CFG"};
    if (stdio) arguments.insert(arguments.begin(), "--stdio");
    GameProcess game(dir, arguments, [&] {
      if (!PrivateDevLog(work.Path(), socketPath)) ::_exit(122);
      for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (stdio || fd == STDERR_FILENO) ::dup2(pty.slave.Get(), fd);
      }
    });
    // By name the game opens the terminal itself.
    if (stdio) pty.slave.Reset();
    CallerEnd caller(std::move(pty.master));
    ASSERT_TRUE(caller.WaitFor("] to continue...")) << WithoutSequences(caller.received);
    caller.Type("\r");
    ASSERT_TRUE(caller.WaitFor("Closing Door and Returning to your BBS"))
        << WithoutSequences(caller.received);
    ASSERT_EQ(game.EndsWithin(10s), 1);
    caller.Settle();

    const std::string text = WithoutSequences(caller.received);
    EXPECT_NE(text.find("Error  53 in line  40"), std::string::npos) << text;
    // Nothing of the sysop's line: neither its words nor the game directory's path.
    EXPECT_EQ(text.find("ZQ-3:"), std::string::npos) << text;
    EXPECT_EQ(text.find(fs::canonical(dir.Path()).string()), std::string::npos) << text;
    EXPECT_EQ(game.Errors(), "");

    char datagram[2048];
    const ssize_t got = ::recv(logSocket.Get(), datagram, sizeof datagram, 0);
    ASSERT_GT(got, 0) << "nothing reached the system log";
    const std::string logged(datagram, static_cast<std::size_t>(got));
    EXPECT_NE(logged.find("ZQ-3["), std::string::npos) << logged;
    const fs::path gameDir = fs::canonical(dir.Path());
    EXPECT_NE(logged.find("]: error 53 (file not found) at line 40, loading the score file: " +
                          (gameDir / "ZQ-3.SCO").string() + "; logged in " +
                          (gameDir / "DPERR.LOG").string()),
              std::string::npos)
        << logged;
    // DPERR.LOG has its line as always.
    EXPECT_EQ(dir.Read("DPERR.LOG").rfind("Korvanth ERROR 53 at line 40 on ", 0), 0u);
    pty.slave.Reset();
  }
}

}  // namespace
}  // namespace zq::test
