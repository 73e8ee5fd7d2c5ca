#include "game/game.h"
#include "scores/score_file.h"

namespace zq {
namespace {

// The file or line that a failure at this location concerns, as the game named it.
std::string FileConcerned(const Game& game, int location) {
  const DoorSession& s = game.door.Session();
  switch (location) {
    case kAtReadConfigFile:
    case kAtReadConfigLines:
      return s.commandArgument.empty() ? "no configuration file was named" : s.commandArgument;
    case kAtReadDropFile:
      return s.dropFilePath;
    case kAtOpenCallerLine:
    case kAtSendToCaller:
    case kAtWaitForClearToSend:
      return s.portName.empty() ? std::string() : "the line " + s.portName;
    case kAtConnectCallerLine:
      // An IPv6 address in its brackets, as it was given, so that the port stands apart.
      return "the port " +
             (s.connectHost.find(':') != std::string::npos ? "[" + s.connectHost + "]"
                                                           : s.connectHost) +
             ":" + s.connectPort +
             (s.connectAnyAddress ? std::string() : " (a loopback address unless --connect-any)");
    case kAtLoadScoreFile:
      return game.unkeptBecause.empty() ? kScoreFileName : game.unkeptBecause;
    case kAtSaveScoreFile:
      return kScoreFileName;
    case kAtShowInstructions:
      return "ZQ-3.TXT";
    case kAtWriteColourBulletin:
      return game.configLines[7];
    case kAtWritePlainBulletin:
      return game.configLines[8];
    default:
      return {};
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
      ending.file = FileConcerned(game, failure.location);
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
