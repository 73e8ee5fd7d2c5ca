// The start information: what the BBS's drop file tells the door about the caller and the
// line, whichever of the three layouts it came in. The readers (door/drop_files.cpp,
// door/door32.cpp) build it once from the file's lines; nothing else reads those lines.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace zq {

// Which drop file the configuration file's first line names: "1" CALLINFO.BBS, "2"
// DOOR.SYS; a DOOR32.SYS given on the command line is known by its name. Any other first
// line still has the file read as DOOR.SYS.
enum class DropKind { kOther, kCallInfo, kDoorSys, kDoor32 };

// The configuration file's first line as a kind.
DropKind DropKindOf(const std::string& configLine);

// The rates a CALLINFO.BBS line 2 codes, in the order of their codes 0 to 4; they are also
// the only connect rates the line takes from the drop file.
inline constexpr std::array<const char*, 5> kCallInfoRates = {"2400", "300", "1200", "9600",
                                                              "19200"};

struct StartInfo {
  // The port, "COM0:" for a caller at the sysop's keyboard; with its colon however the
  // BBS wrote it.
  std::string portName;
  // The connect rate when it is one of kCallInfoRates, else empty.
  std::string connectRate;
  // 7 or 8 for a file that names either, else 0.
  int dataBits = 0;
  // The node, 0 for none or for a number no BBS has.
  long node = 0;
  // The caller's name as the file has it, control bytes and all.
  std::string callerName;
  // The minutes the BBS grants, as the file's number (0 for none).
  double minutesLeft = 0;
  // DOOR.SYS line 20: GR for a caller with ANSI, NG or 7E for one without it. The game's
  // colours come with GR written so only; the terminal kind takes GR in any letter case.
  bool colour = false;
  bool ansi = false;
  // The caller's screen length, as the file's number (0 for none).
  double screenLength = 0;
  // DOOR32.SYS only: the BBS software it names, the inherited descriptor (-1 for a handle
  // that cannot be one) and whether that descriptor is a telnet connection.
  std::string bbsSoftware;
  std::optional<int> lineDescriptor;
  bool telnetLine = false;
};

// Line n of a drop file as read, counted from 1; empty past its end.
const std::string& DropLine(const std::vector<std::string>& lines, std::size_t n);

// The connect rate for a drop file's number: one of kCallInfoRates, else empty.
std::string ConnectRateOf(double rate);

// The node a drop file's number names: 0 for none or for a number no BBS has.
long NodeNumber(double node);

// The readers, from the file's lines as read (line 1 first; missing lines count as empty).
StartInfo ReadDoorSys(const std::vector<std::string>& lines);
StartInfo ConvertCallInfo(const std::vector<std::string>& lines);
StartInfo ConvertDoor32(const std::vector<std::string>& lines);

}  // namespace zq
