// The session record: everything the door knows about this run, under the names the
// rest of the game uses.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "door/host_terminal.h"
#include "platform/terminal_line.h"

namespace zq {

// --telnet: telnet handling on a socket line.
enum class TelnetMode { kAuto, kOn, kOff };

// The rates a CALLINFO.BBS line 2 codes, in the order of their codes 0 to 4; they are also
// the only connect rates the line takes from the drop file.
inline constexpr std::array<const char*, 5> kCallInfoRates = {"2400", "300", "1200", "9600",
                                                              "19200"};

struct DoorSession {
  std::string gameTitle = "Korvanth";
  std::string versionText = "Version 2.0";
  std::string commandArgument;
  bool localMode = false;

  // From the configuration file.
  std::string dropFileKind;
  std::string bbsName;
  std::string sysopFirstName;
  std::string sysopLastName;
  std::string dropFilePath;
  std::string lockedRate;

  // The drop file's lines in DOOR.SYS order; dropLines[1] to dropLines[81], [0] unused.
  std::array<std::string, 82> dropLines{};

  std::string callerName;

  // The caller's line.
  std::string portName;
  std::string connectRate;
  std::string statusRate;
  std::string lineFraming;
  int modemControlPort = 0;  // 0: unset
  int modemStatusPort = 0;
  std::optional<std::array<std::uint8_t, 2>> savedPortTable;
  bool clearToSendWait = true;
  // Where the line is when it is not a named port: standard input and output (--stdio),
  // or a descriptor inherited from the BBS through DOOR32.SYS, with telnet on a telnet line.
  bool standardIo = false;
  std::optional<int> lineDescriptor;
  bool telnetLine = false;
  // From the command line: the terminal kind (nothing: ask the client), telnet handling,
  // the port to connect to (--connect) and the linger after an unanswered end.
  std::optional<TerminalKind> terminal = TerminalKind::kBbs;
  TelnetMode telnet = TelnetMode::kAuto;
  // Who started the door: its environment, and the BBS software DOOR32.SYS names.
  HostEnvironment hostEnvironment;
  std::string bbsSoftware;
  std::string connectHost;
  std::string connectPort;
  bool connectAnyAddress = false;
  double lingerSeconds = 0;
  // What the caller's terminal turned out to be once the line was open.
  TerminalKind terminalKind = TerminalKind::kBbs;
  // The line opened is standard input and output: a pseudo-terminal or pipes, whose
  // reader's progress the door cannot see.
  bool lineIsStandardIo = false;

  // Time, in seconds since the midnight that began the session (see Door::Now).
  std::optional<long> sessionStart;
  std::optional<long> sessionDeadline;
  std::string shownMinutes;
  long warnedMinutes = 0;
};

}  // namespace zq
