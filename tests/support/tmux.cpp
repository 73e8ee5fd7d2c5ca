/*
 * Drives a tmux server by running the tmux client once per request: the public methods build
 * argument lists, and Run spawns the client, collects its standard output and waits for it to
 * exit. What lasts between calls is the server itself, reached through the socket path, so Start
 * has to create the session zq before the methods that address it can work. Waiting for text is
 * done by polling Capture.
 */
#include "tests/support/tmux.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "os/unique_fd.h"

extern char** environ;

namespace zq::test {

std::string WithExitStatus(const std::string& command) {
  // A semicolon rather than && lets a failing command's status be printed too.
  return command + "; echo \"exit status $?\"; read rest";
}

Tmux::Tmux(Pane pane) : pane_(pane) {}

Tmux::~Tmux() {
  // Quiet, as there may be no server to kill when Start was never called.
  Run({"kill-server"}, true);
}

bool Tmux::Start(const std::string& command, const std::filesystem::path& dir) const {
  std::vector<std::string> arguments;
  // Each lone ";" ends one tmux command, so the options and new-session travel in a single client
  // call.
  if (pane_ == Pane::kKeepsWhatItShowed) {
    // The options come before the pane, so that even a program that ends at once is kept.
    arguments = {"start-server", ";", "set-option",        "-g", "remain-on-exit",
                 "on",           ";", "set-window-option", "-g", "alternate-screen",
                 "off",          ";"};
  }
  arguments.insert(arguments.end(), {"new-session", "-d", "-x", "80", "-y", "25", "-s", "zq"});
  if (!dir.empty()) arguments.insert(arguments.end(), {"-c", dir.string()});
  arguments.push_back(command);
  return Run(std::move(arguments)).status == 0;
}

std::string Tmux::Capture(bool withColours) const {
  std::vector<std::string> arguments = {"capture-pane", "-p"};
  if (pane_ == Pane::kKeepsWhatItShowed) arguments.insert(arguments.end(), {"-S", "-10"});
  if (withColours) arguments.push_back("-e");
  arguments.insert(arguments.end(), {"-t", "zq"});
  return Run(std::move(arguments)).output;
}

std::string Tmux::Format(const std::string& format) const {
  return Run({"display-message", "-p", "-t", "zq", format}).output;
}

bool Tmux::Resize(int columns, int rows) const {
  return Run({"resize-window", "-t", "zq", "-x", std::to_string(columns), "-y",
              std::to_string(rows)})
             .status == 0;
}

void Tmux::Type(const std::string& text) const {
  // With -l the text "Enter" is typed as five letters; without it tmux would press the key.
  Run({"send-keys", "-t", "zq", "-l", text});
}

void Tmux::Keys(std::initializer_list<std::string> names) const {
  std::vector<std::string> arguments = {"send-keys", "-t", "zq"};
  arguments.insert(arguments.end(), names);
  Run(std::move(arguments));
}

void Tmux::Answer(const std::string& text) const {
  if (!text.empty()) Type(text);
  Keys({"Enter"});
}

void Tmux::Record(const std::filesystem::path& file) const {
  Run({"pipe-pane", "-t", "zq", "cat >> '" + file.string() + "'"});
}

int Tmux::WaitForAny(std::initializer_list<std::string> texts) const {
  using Clock = std::chrono::steady_clock;
  for (const auto until = Clock::now() + std::chrono::seconds(20);;) {
    // Looked at once more after the deadline, so that a slow capture does not lose the race.
    const bool last = Clock::now() >= until;
    const std::string pane = Capture();
    int index = 0;
    // The order of texts decides, not their place on the pane: for {"B", "A"} and a pane reading
    // "A B" the result is 0.
    for (const std::string& text : texts) {
      if (pane.find(text) != std::string::npos) return index;
      ++index;
    }
    if (last) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

Tmux::Result Tmux::Run(std::vector<std::string> arguments, bool quiet) const {
  arguments.insert(arguments.begin(), {"tmux", "-f", "/dev/null", "-S", socket_.string()});
  std::vector<char*> argv;
  // These pointers lead into the strings of arguments, which must stay unchanged until the spawn.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int ends[2];
  // Close-on-exec keeps the original ends out of tmux; the copy made by dup2 onto standard output
  // does not inherit the flag.
  if (::pipe2(ends, O_CLOEXEC) != 0) return {};
  UniqueFd from(ends[0]);
  UniqueFd to(ends[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to.Get(), STDOUT_FILENO);
  if (quiet) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  const int failed = ::posix_spawnp(&child, "tmux", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Our copy of the writing end goes, so that the read below ends with tmux.
  to.Reset();
  if (failed != 0) return {};

  Result result;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(from.Get(), buffer, sizeof buffer);
    if (got > 0) {
      result.output.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  // Reaped only after the output is drained: a client blocked on a full pipe would never exit.
  int raw = 0;
  while (::waitpid(child, &raw, 0) < 0 && errno == EINTR) {
  }
  // An exit code of 1 gives 1, while death by a signal gives -1, so neither passes for success.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return result;
}

}  // namespace zq::test
