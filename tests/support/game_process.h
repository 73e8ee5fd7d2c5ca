// The built game for the end-to-end tests: its directory as installed, the program as a
// child process, and readings of what its pages say.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <ctime>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/fakes.h"
#include "tests/support/start_files.h"

namespace zq::test {

// Today as the game writes dates, MM-DD-YYYY, with the day set to `day` (0 keeps it).
inline std::string DateToday(int day = 0) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  if (day > 0) local.tm_mday = day;
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

inline std::string ShippedFile(const std::string& name) {
  std::ifstream in(std::filesystem::path(ZQ_SOURCE_DIR) / "data" / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The score file and the instructions as the game ships them.
inline void InstallShippedFiles(const TempDir& dir) {
  dir.Write("ZQ-3.SCO", ShippedFile("ZQ-3.SCO"));
  dir.Write("ZQ-3.TXT", ShippedFile("ZQ-3.TXT"));
}

// The game's directory as installed for a BBS: the shipped files, the drop file, and a
// configuration file naming it, whose bulletins are ZQ3.SCR (colour) and ZQ3.BBS (plain).
inline void InstallGame(const TempDir& dir, const std::string& dropName, const std::string& drop) {
  dir.Write("ZQ-3.CFG", ConfigFile{.dropPath = dropName}.Text());
  dir.Write(dropName, drop);
  InstallShippedFiles(dir);
}

// The built game started in `dir` with these arguments, standard input and output on
// /dev/null (no sysop's screen) and its standard error in stderr.txt there. `wire`, when
// given, runs in the child just before the program starts and may set up its descriptors.
class GameProcess {
 public:
  GameProcess(const TempDir& dir, std::vector<std::string> arguments,
              const std::function<void()>& wire = {})
      : dir_(dir) {
    arguments.insert(arguments.begin(), ZQ_BINARY_DIR "/ZQ-3");
    pid_ = ::fork();
    if (pid_ != 0) return;
    if (::chdir(dir.Path().c_str()) != 0) ::_exit(120);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    const int errors = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(errors, STDERR_FILENO);
    if (wire) wire();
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
  // For signals sent from the test.
  pid_t Pid() const { return pid_; }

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

// The points on the debriefing's result line ("... HIT!  2,500 Points."), commas dropped;
// empty when there is none.
inline std::string DebriefingPoints(const std::string& text) {
  const std::size_t end = text.find(" Points.");
  if (end == std::string::npos) return "";
  const std::size_t start = text.rfind("  ", end);
  std::string digits;
  for (char c : text.substr(start + 2, end - start - 2)) {
    if (c != ',') digits += c;
  }
  return digits;
}

}  // namespace zq::test
