// zqsetup: writes the game's configuration file and the BBS's batch file.
#include <signal.h>
#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/os/posix_files.h"
#include "platform/os/standard_descriptors.h"
#include "platform/os/stream_console.h"
#include "platform/os/system_clock.h"
#include "platform/os/terminal_console.h"
#include "platform/os/unique_fd.h"
#include "setup/setup_command_line.h"
#include "setup/setup_dialogue.h"

namespace {

constexpr std::uint8_t kCtrlC = 3;

[[noreturn]] void Fail(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// SIGINT taken from a signalfd while this lives; the signal mask is put back when it goes.
// A program started with SIGINT ignored (in the background) keeps ignoring it.
class InterruptWatch {
 public:
  InterruptWatch() {
    struct sigaction current {};
    if (::sigaction(SIGINT, nullptr, &current) != 0) Fail("sigaction(SIGINT)");
    if (current.sa_handler == SIG_IGN) return;
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    if (::sigprocmask(SIG_BLOCK, &interrupt, &previousMask_) != 0) Fail("sigprocmask");
    fd_.Reset(::signalfd(-1, &interrupt, SFD_NONBLOCK | SFD_CLOEXEC));
    if (!fd_.Valid()) {
      const int error = errno;
      ::sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
      errno = error;
      Fail("signalfd");
    }
  }
  ~InterruptWatch() {
    if (!fd_.Valid()) return;
    // A Ctrl-C still queued was meant for this set-up, which is over.
    Arrived();
    fd_.Reset();
    ::sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
  }
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // -1 when SIGINT is not watched.
  int Descriptor() const { return fd_.Get(); }
  bool Arrived() {
    if (!fd_.Valid()) return false;
    bool arrived = false;
    signalfd_siginfo info;
    ssize_t got;
    while ((got = ::read(fd_.Get(), &info, sizeof info)) == static_cast<ssize_t>(sizeof info) ||
           (got < 0 && errno == EINTR)) {
      if (got > 0) arrived = true;
    }
    return arrived;
  }

 private:
  zq::UniqueFd fd_;
  sigset_t previousMask_{};
};

// Keys from the answers on standard input, the screen shown through `view`. Ctrl-C typed
// at the terminal while a script runs is the Ctrl-C key, so that the set-up gives up as
// it does at the keyboard: the terminal put back and the report made on the way out.
class ScriptKeys : public zq::Console {
 public:
  explicit ScriptKeys(std::unique_ptr<zq::Console> view) : keys_(STDIN_FILENO, std::move(view)) {
    if (interrupt_.Descriptor() < 0) return;
    zq::UniqueFd epoll(::epoll_create1(EPOLL_CLOEXEC));
    if (!epoll.Valid()) Fail("epoll_create1");
    for (const int watched : {STDIN_FILENO, interrupt_.Descriptor()}) {
      epoll_event event{};
      event.events = EPOLLIN;
      event.data.fd = watched;
      if (::epoll_ctl(epoll.Get(), EPOLL_CTL_ADD, watched, &event) == 0) continue;
      // A regular file cannot be watched, and need not be: it is always readable, and
      // Ctrl-C is seen at the next key.
      if (errno == EPERM) return;
      Fail("epoll_ctl");
    }
    wait_ = std::move(epoll);
  }

  void Show(const zq::TextScreen& screen) override { keys_.Show(screen); }
  std::optional<zq::Key> PollKey() override {
    if (interrupt_.Arrived()) return zq::Key::Byte(kCtrlC);
    return keys_.PollKey();
  }
  int WaitDescriptor() const override {
    return wait_.Valid() ? wait_.Get() : keys_.WaitDescriptor();
  }

 private:
  // Declared first so that it goes last: the terminal is put back before SIGINT is
  // unblocked, whatever arrives meanwhile.
  InterruptWatch interrupt_;
  zq::StreamConsole keys_;
  zq::UniqueFd wait_;
};

}  // namespace

int main(int argc, char** argv) {
  zq::OpenClosedStandardDescriptors();
  const zq::SetupCommandLine commandLine =
      zq::ParseSetupCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (!commandLine.error.empty()) {
    std::fprintf(stderr, "zqsetup: %s\n\n%s", commandLine.error.c_str(),
                 zq::SetupUsageText().c_str());
    return 2;
  }
  if (commandLine.help || commandLine.version) {
    std::fputs((commandLine.help ? zq::SetupUsageText() : zq::SetupVersionText()).c_str(), stdout);
    return 0;
  }
  const bool screenShown = ::isatty(STDOUT_FILENO) == 1;
  // The screens are drawn at fixed rows and columns of 80 x 25.
  if (screenShown) {
    const std::string refusal = zq::SizeRefusal();
    if (!refusal.empty()) {
      std::fprintf(stderr, "zqsetup: %s.\n", refusal.c_str());
      return 2;
    }
  }
  zq::SetupOutcome outcome;
  try {
    zq::TextScreen screen;
    // Keys come from the terminal only when the sysop sits at one; otherwise standard input
    // carries the answers as typed, so that a set-up can be scripted, and the screen is
    // still drawn wherever standard output is a terminal.
    std::unique_ptr<zq::Console> console;
    if (screenShown && ::isatty(STDIN_FILENO) == 1) console = zq::MakeConsole();
    // A terminal that could not be set up yields no keys either.
    if (console == nullptr || dynamic_cast<zq::HeadlessConsole*>(console.get()) != nullptr) {
      if (console == nullptr) console = zq::MakeDrawingConsole();
      console = std::make_unique<ScriptKeys>(std::move(console));
    }
    zq::SystemClock clock;
    zq::PosixFiles files(".");
    std::function<void()> bell;
    if (screenShown) {
      bell = [] {
        if (::write(STDOUT_FILENO, "\a", 1) < 0) {
          // A bell that cannot be rung is no reason to stop the set-up.
        }
      };
    }
    zq::SetupMachine machine{screen, *console, clock, files, bell};
    outcome = zq::SetupDialogue(machine);
    // The console is destroyed here, putting the terminal back before the report below.
  } catch (const std::exception& failure) {
    outcome = {1, std::string("stopped: ") + failure.what()};
  }
  if (!outcome.report.empty()) std::fprintf(stderr, "zqsetup: %s\n", outcome.report.c_str());
  return outcome.exitStatus;
}
