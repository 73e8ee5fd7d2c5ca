// ZQ-3: the game, started by the BBS with its configuration file, or as `ZQ-3 LOCAL`.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "door/command_line.h"
#include "door/failure_report.h"
#include "game/first_caller_check.h"
#include "game/game.h"
#include "game/screens.h"
#include "game/visit_log.h"
#include "os/effective_user.h"
#include "os/file_cause.h"
#include "os/posix_files.h"
#include "os/signal_watch.h"
#include "os/standard_descriptors.h"
#include "os/sysop_lines.h"
#include "os/system_clock.h"
#include "os/terminal_console.h"
#include "os/tty_line.h"
#include "os/watch_client.h"
#include "os/watch_console.h"
#include "platform/paths.h"

namespace {

// ZQ-3 --check: one line a check on standard output, and the verdict.
int CheckBeforeFirstCaller(const zq::StartOptions& options, const std::string& visitLog) {
  zq::PosixFiles files(".");
  std::printf("ZQ-3 --check, as user %s in %s:\n", zq::EffectiveUserName().c_str(),
              zq::CanonicalPath(".").c_str());
  if (::geteuid() == 0) {
    std::printf("note    run as root, who may write anywhere: run it as the BBS's user too\n");
  }
  const std::vector<zq::CheckLine> lines =
      zq::CheckBeforeFirstCaller(files, files.WorkingDirectory(), options, visitLog);
  for (const zq::CheckLine& line : lines) std::printf("%s\n", zq::CheckLineText(line).c_str());
  const bool canPlay = zq::CallerCanPlay(lines);
  std::printf("%s\n", canPlay ? "A caller can play, and the game is kept."
                              : "A caller's game could not be played or kept: see FAILED above.");
  return canPlay ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  zq::OpenClosedStandardDescriptors();
  const zq::CommandLine commandLine =
      zq::ParseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (!commandLine.error.empty()) {
    std::fprintf(stderr, "ZQ-3: %s\n\n%s", commandLine.error.c_str(), zq::UsageText().c_str());
    return 2;
  }
  if (commandLine.help || commandLine.version) {
    std::fputs((commandLine.help ? zq::UsageText() : zq::VersionText()).c_str(), stdout);
    return 0;
  }
  zq::StartOptions options = commandLine.options;
  // The BBS program makes itself known to its doors in their environment.
  const auto variable = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value == nullptr ? "" : value);
  };
  options.hostEnvironment = {variable(zq::kSynchronetNodeVariable),
                             variable(zq::kWwivInstanceVariable)};
  if (commandLine.watch) {
    std::unique_ptr<zq::SignalWatch> signals;
    try {
      signals = std::make_unique<zq::SignalWatch>();
    } catch (const std::system_error&) {
      // Without it SIGHUP and SIGTERM end the watcher at once, as they end other programs.
    }
    return zq::RunWatch({options.argument, commandLine.watchWhich}, signals.get());
  }
  if (commandLine.check) return CheckBeforeFirstCaller(options, commandLine.visitLog);
  // The sysop's lines from here on never go where the caller's bytes go.
  zq::Syslog systemLog;
  zq::SysopLines sysopLines(systemLog);
  std::optional<struct stat> standardInput;
  if (options.stdio) {
    struct stat info {};
    if (::fstat(STDIN_FILENO, &info) == 0) {
      sysopLines.NoteCaller(info);
      standardInput = info;
    }
    sysopLines.NoteCallerDescriptor(STDOUT_FILENO);
  }
  if (!commandLine.visitLog.empty()) {
    zq::PosixFiles files(".");
    const std::string damaged = zq::GameFileNamedByLog(files, options, commandLine.visitLog);
    if (!damaged.empty()) {
      sysopLines.Write("ZQ-3: --log " + commandLine.visitLog + " leads to the game's own file " +
                       damaged + "; the visit log needs a file of its own.");
      return 2;
    }
  }
  // A LOCAL game is played on this terminal alone: without a screen it would only run
  // blind until the input time-out.
  if (zq::IsLocalStart(options)) {
    const std::string refusal = zq::ScreenRefusal();
    if (!refusal.empty()) {
      std::fprintf(stderr, "ZQ-3: LOCAL play needs this terminal to show the game, and %s.\n",
                   refusal.c_str());
      return 2;
    }
  }
  // SIGHUP and SIGTERM end every game as a lost carrier does, a LOCAL one too: the door
  // learns of them from the console, so the terminal is put back and nothing is saved.
  std::unique_ptr<zq::SignalWatch> signals;
  try {
    signals = std::make_unique<zq::SignalWatch>();
  } catch (const std::system_error& failure) {
    sysopLines.Write(std::string("ZQ-3: ") + failure.what() +
                     ": SIGHUP and SIGTERM end the program at once.");
  }
  zq::TextScreen screen;
  // With the caller on standard input and output the sysop's screen stays in memory: the
  // BBS shows the sysop what the caller sees. A LOCAL game is played on that terminal.
  std::unique_ptr<zq::Console> console;
  if (options.stdio && !zq::IsLocalStart(options)) {
    console = std::make_unique<zq::HeadlessConsole>(signals.get());
  } else {
    // Set up once the caller's first page is out: the caller is not kept waiting for the
    // screen library.
    console = zq::MakeConsole(signals.get(), true, zq::TerminalConsole::Setup::kAtFirstPresent);
  }
  // Every game with a caller offers the sysop's screen and keys to `ZQ-3 --watch`. Why it
  // cannot is one of the sysop's lines.
  if (!commandLine.noWatch) {
    console =
        std::make_unique<zq::WatchConsole>(std::move(console), zq::CanonicalPath("."), sysopLines);
  }
  zq::SystemClock clock;
  zq::StdRandom random;
  // A lock wait in the files ends as soon as one of the signals has come.
  zq::PosixFiles files(".", signals ? signals->Descriptor() : -1);
  // The line watches the same signals, so that it stops sending and stops waiting for
  // clear-to-send once one has come. It gathers what the door sends until the door is
  // about to wait, so that a page goes out in one write.
  zq::TtyLineOpener ttyOpener(signals.get(), zq::TtyLineOpener::Sending::kGathered);
  if (standardInput) ttyOpener.NoteStandardInput(*standardInput);
  zq::NotingLineOpener opener(ttyOpener, sysopLines);
  zq::Door door({screen, *console, clock, random, files, opener});
  zq::RunReport report;
  const int status = zq::RunGame(door, options, zq::Next{zq::TitleScreen}, &report);
  // The terminal is put back (and the last screen shown on it again) before the report.
  console.reset();
  if (status == zq::kExitErrorTrap) {
    const std::string log = door.ErrorLogWritten() ? zq::AbsolutePath("DPERR.LOG") : "";
    // A file is named as this system spells it, with what stood in its way.
    std::string file = report.file;
    std::string_view cause = report.cause;
    if (!report.path.empty()) {
      file = zq::SystemPath(report.path);
      cause = zq::FailureCause(report.failure.number, file, zq::WritesAt(report.failure.location));
    }
    sysopLines.Write(zq::FailureReport(report.failure, file, log, cause));
  }
  if (!report.lostResult.empty()) {
    sysopLines.Write("ZQ-3: the game could be neither saved nor kept in ZQ-3.PND and is lost: " +
                     report.lostResult);
  }
  if (!commandLine.visitLog.empty()) {
    const zq::DoorSession& session = door.Session();
    // The node's directory is the drop file's; "-" where the visit ended before it was known.
    std::string node = session.localMode ? "local" : "-";
    if (!session.localMode && !session.dropFilePath.empty()) {
      node = zq::CanonicalPath(
          zq::ParentPath(zq::ResolveDosPath(session.dropFilePath, files.WorkingDirectory())));
    }
    const std::string line =
        zq::VisitLogLine(clock.DateText(), clock.TimeText(), node, session.callerName, report);
    try {
      files.Append(commandLine.visitLog, line, zq::kNoLocation);
    } catch (const zq::RuntimeFailure& failure) {
      const std::string path = zq::SystemPath(commandLine.visitLog);
      std::string cause(zq::FailureCause(failure.number, path, true));
      if (!cause.empty()) cause = ", " + cause;
      sysopLines.Write("ZQ-3: the visit log " + path + " could not be written (error " +
                       std::to_string(failure.number) + cause + ")");
    }
  }
  for (const std::string& warning : files.Warnings()) sysopLines.Write("ZQ-3: " + warning);
  return status;
}
