#include "game/game.h"
#include "scores/score_file.h"

namespace zq {
namespace {

// The file or line that a failure at this location concerns: a file by its name as the
// game used it (into `ending.path`), anything else in words (into `ending.file`).
void NoteWhatFailed(const Game& game, int location, RunReport& ending) {
  const DoorSession& s = game.door.Session();
  switch (WordsOfLocation(location).concerns) {
    case FailedOn::kConfigFile:
      if (s.commandArgument.empty()) {
        ending.file = "no configuration file was named";
      } else {
        ending.path = s.commandArgument;
      }
      return;
    case FailedOn::kDropFile:
      ending.path = s.dropFilePath;
      return;
    case FailedOn::kCallerLine:
      if (!game.door.Line().PortName().empty()) {
        ending.file = "the line " + game.door.Line().PortName();
      }
      return;
    case FailedOn::kBbsPort: {
      // An IPv6 address in its brackets, as it was given, so that the port stands apart.
      const StartOptions& options = s.options;
      ending.file =
          "the port " +
          (options.connectHost.find(':') != std::string::npos ? "[" + options.connectHost + "]"
                                                              : options.connectHost) +
          ":" + options.connectPort +
          (options.connectAnyAddress ? std::string()
                                     : " (a loopback address unless --connect-any)");
      return;
    }
    case FailedOn::kScoreFile:
      // Where the start-up found that a result could not be kept, what stood in its way.
      if (location == kAtLoadScoreFile && !game.unkeptBecause.empty()) {
        ending.file = game.unkeptBecause;
        ending.cause = "permission denied";
      } else {
        ending.path = kScoreFileName;
      }
      return;
    case FailedOn::kInstructions:
      ending.path = "ZQ-3.TXT";
      return;
    case FailedOn::kColourBulletin:
      ending.path = game.configLines[7];
      return;
    case FailedOn::kPlainBulletin:
      ending.path = game.configLines[8];
      return;
    case FailedOn::kNothingNamed:
      return;
  }
}

}  // namespace

int RunGame(Door& door, const StartOptions& options, Next first, RunReport* report) {
  Game game(door);
  RunReport ending;
  try {
    try {
      door.StartSession(options);
      for (Next next = first; next.run != nullptr;) next = next.run(game);
      // Every screen leaves through an exit; a screen that returned nothing is a fault.
      door.CloseDoor();
    } catch (const RuntimeFailure& failure) {
      ending.failure = failure;
      NoteWhatFailed(game, failure.location, ending);
      door.ErrorTrap(failure.number, failure.location);
    }
  } catch (const SessionEnd& end) {
    if (report) {
      ending.how = end.how;
      ending.visitPoints = game.visitPoints;
      ending.saved = game.saved;
      ending.refusedToday = game.refusedToday;
      ending.lostResult = game.lostResult;
      *report = std::move(ending);
    }
    return end.status;
  }
}

}  // namespace zq
