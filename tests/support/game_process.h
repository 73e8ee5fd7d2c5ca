// The built game as a child process with its caller on a pseudo-terminal named in
// DOOR.SYS, for tests that drive whole visits from the caller's end of the line.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fakes.h"

namespace zq::test {

inline std::string ShippedFile(const std::string& name) {
  std::ifstream in(std::filesystem::path(ZQ_SOURCE_DIR) / "data" / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A DOOR.SYS for a colour caller on `port` at 19200 with an hour left and no page prompts.
inline std::string CallerDoorSys(const std::string& port, const std::string& name) {
  std::string text;
  for (int n = 1; n <= 21; ++n) {
    const std::string line = n == 1    ? port
                             : n == 2  ? "19200"
                             : n == 3  ? "8"
                             : n == 10 ? name
                             : n == 19 ? "60"
                             : n == 20 ? "GR"
                                       : "";
    text += line + "\r\n";
  }
  return text;
}

// The game's directory as installed: the shipped score file and instructions, and a
// configuration file whose bulletins are ZQ3.SCR (colour) and ZQ3.BBS (plain).
inline void InstallGame(const TempDir& dir, const std::string& dropName, const std::string& drop) {
  dir.Write("ZQ-3.CFG", "2\r\nTest BBS\r\nAnn\r\nSysop\r\n" + dropName +
                            "\r\nNO\r\nZQ3.SCR\r\nZQ3.BBS\r\n\r\n");
  dir.Write(dropName, drop);
  dir.Write("ZQ-3.SCO", ShippedFile("ZQ-3.SCO"));
  dir.Write("ZQ-3.TXT", ShippedFile("ZQ-3.TXT"));
}

// The caller's end of a pseudo-terminal: everything received, and keys sent.
class CallerEnd {
 public:
  CallerEnd() {
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
      throw std::runtime_error("openpty");
    }
    fd_ = master;
    ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
    path_ = ::ttyname(slave);
    // The game finds the line cooked and closed, as a BBS leaves it.
    ::close(slave);
  }
  ~CallerEnd() { HangUp(); }
  CallerEnd(const CallerEnd&) = delete;
  CallerEnd& operator=(const CallerEnd&) = delete;

  const std::string& Path() const { return path_; }

  // Reads until what arrived since `from` holds one of `texts`; its index, or -1 after
  // twenty seconds. `found` is set to where it ends.
  int WaitForAny(std::initializer_list<std::string> texts, std::size_t from,
                 std::size_t* found = nullptr) {
    using Clock = std::chrono::steady_clock;
    for (const auto until = Clock::now() + std::chrono::seconds(20);;) {
      int index = 0;
      for (const std::string& text : texts) {
        const std::size_t at = received.find(text, from);
        if (at != std::string::npos) {
          if (found != nullptr) *found = at + text.size();
          return index;
        }
        ++index;
      }
      if (Clock::now() >= until) return -1;
      Receive(100);
    }
  }
  // What arrives within a short while from now.
  std::string Settle() {
    const std::size_t from = received.size();
    while (Receive(300)) {
    }
    return received.substr(from);
  }
  void Type(std::string_view keys) {
    if (::write(fd_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
      throw std::runtime_error("the caller's keys could not be sent");
    }
  }
  void HangUp() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  std::string received;

 private:
  bool Receive(int milliseconds) {
    pollfd wait{fd_, POLLIN, 0};
    if (::poll(&wait, 1, milliseconds) <= 0 || !(wait.revents & POLLIN)) return false;
    char buffer[4096];
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got <= 0) return false;
    received.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  int fd_ = -1;
  std::string path_;
};

// The built game started in `dir` with these arguments, standard input and output on
// /dev/null (no sysop's screen) and its standard error in stderr.txt there.
class GameProcess {
 public:
  GameProcess(const TempDir& dir, std::vector<std::string> arguments) : dir_(dir) {
    arguments.insert(arguments.begin(), ZQ_BINARY_DIR "/ZQ-3");
    pid_ = ::fork();
    if (pid_ != 0) return;
    if (::chdir(dir.Path().c_str()) != 0) ::_exit(120);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    const int errors = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(errors, STDERR_FILENO);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(121);
  }
  ~GameProcess() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  // The exit status once the program has ended, within `limit`; nothing if it runs on.
  // A signal counts as 128 and its number.
  std::optional<int> EndsWithin(std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    for (const auto until = Clock::now() + limit; !status_;) {
      int raw = 0;
      if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      } else if (Clock::now() >= until) {
        break;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    return status_;
  }
  std::string Errors() const { return dir_.Read("stderr.txt"); }

 private:
  const TempDir& dir_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// The text of the caller's bytes with the ANSI sequences taken out.
inline std::string WithoutSequences(std::string_view bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      i += 2;
      while (i < bytes.size() && !(bytes[i] >= '@' && bytes[i] <= '~')) ++i;
      continue;
    }
    text += bytes[i];
  }
  return text;
}

}  // namespace zq::test
