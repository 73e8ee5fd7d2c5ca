// Start-up: the command line, the configuration and drop files and the caller's line turn
// into the session record; then the error trap, the sysop's keys and the time limit.
#include <algorithm>
#include <string>

#include "door/door.h"
#include "text/text_helpers.h"

namespace zq {

namespace {

// Minutes beyond any real call, so that a garbage drop line cannot overflow a deadline.
constexpr double kMostMinutes = 1.0e7;

// The name of a drop file given on the command line, without its directory, in capitals.
std::string DropFileName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return Capitals(slash == std::string::npos ? path : path.substr(slash + 1));
}

}  // namespace

Door::Door(Platform platform) : platform_(platform) {}

Door::~Door() = default;

void Door::StartSession(const StartOptions& options) {
  DoorSession& s = session_;
  TextScreen& screen = platform_.screen;

  s.options = options;
  screen.ClearRegion();

  const std::size_t first = options.argument.find_first_not_of(' ');
  s.commandArgument =
      first == std::string::npos ? std::string() : Capitals(options.argument.substr(first));

  if (s.commandArgument.empty()) {
    // An empty line, then the message without a line end of its own.
    screen.LineEnd();
    screen.Write("Invalid command line parameters.");
    s.localMode = true;
  }
  Refresh();

  platform_.random.Reseed(platform_.clock.SecondsWithFraction());
  SetLocalColour(screen_colour::kLightMagenta, screen_colour::kBlack);

  // From here on every run-time failure reaches the error trap through the run loop.
  if (s.commandArgument == "LOCAL") {
    s.localMode = true;
    s.dropKind = DropKind::kDoorSys;
    s.callerName = "SysOp";
    line_.NoteLocal("");
    s.start.minutesLeft = 999;
    s.bbsName = "Your Computer";
    FillColourTable();
  } else {
    ReadConfigFile(s.commandArgument);
    // A BBS passes the node's own drop file on the command line; its name tells its kind.
    const std::string dropFileName = DropFileName(options.dropFile);
    if (!options.dropFile.empty()) s.dropFilePath = options.dropFile;
    if (dropFileName == "CALLINFO.BBS") s.dropKind = DropKind::kCallInfo;
    if (dropFileName == "DOOR.SYS") s.dropKind = DropKind::kDoorSys;
    if (dropFileName == "DOOR32.SYS") s.dropKind = DropKind::kDoor32;
    ReadDropFile(s.dropFilePath);
    // The name is shown to the sysop, sent back to the caller and stored in the score
    // file and the bulletins that every later caller sees.
    s.callerName = BlankControlBytes(s.start.callerName);
    // With the caller on standard input and output, or on a connection to the BBS's port,
    // there is always a line, whatever port the drop file names.
    if (s.start.portName == "COM0:" && !options.stdio && options.connectHost.empty()) {
      s.localMode = true;
      line_.NoteLocal("COM0:");
    } else {
      if (s.start.colour) {
        FillColourTable();
      } else {
        ClearColourTable();
      }
      OpenCallerLine();
    }
  }

  sysopKeysArmed_ = true;
  f7Armed_ = !s.localMode;
  platform_.console.SessionKnown({s.start.node, s.callerName, s.localMode});

  const double minutes = std::clamp(s.start.minutesLeft, -kMostMinutes, kMostMinutes);
  s.sessionStart = Now();
  // The caller gets one minute less than the drop file grants.
  s.sessionDeadline = *s.sessionStart + static_cast<long>(FloorToLong(minutes * 60)) - 60;
}

long Door::SecondsSinceMidnight() {
  return static_cast<long>(FloorToLong(platform_.clock.SecondsWithFraction()));
}

long Door::Now() {
  const double steady = platform_.clock.SteadySeconds();
  // The time of day is read once, at the first look; from then on only the steady clock
  // counts, so the count runs on past midnight and ignores steps of the time of day.
  if (!steadyOrigin_) {
    timeOfDayOrigin_ = platform_.clock.SecondsWithFraction();
    steadyOrigin_ = steady;
  }
  return static_cast<long>(FloorToLong(timeOfDayOrigin_ + (steady - *steadyOrigin_)));
}

}  // namespace zq
