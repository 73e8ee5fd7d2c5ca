// Start-up: the command line, the configuration and drop files and the caller's line turn
// into the session record; then the error trap, the sysop's keys and the time limit.
#include <string>

#include "door/door.h"
#include "text/text_helpers.h"

namespace zq {

namespace {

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

  keys_.Arm(s.bbsName, !s.localMode);
  platform_.console.SessionKnown({s.start.node, s.callerName, s.localMode});
  time_.Start(s.start.minutesLeft);
}

}  // namespace zq
