// The configuration file and the BBS's drop file. Both are read line by line, as far as
// the lines the game keeps; DOOR.SYS and CALLINFO.BBS become the start information here,
// DOOR32.SYS in door/door32.cpp.
#include <cstddef>
#include <string>
#include <vector>

#include "door/door.h"
#include "text/text_helpers.h"

namespace zq {

namespace {

// Real lines are short; the cut keeps a garbage file from growing memory, and every line
// after a long one is still read.
constexpr std::size_t kMostLineBytes = 4 * 1024;
constexpr std::size_t kConfigLinesRead = 6;
constexpr std::size_t kDropLines = 81;

// DOOR.SYS lines.
constexpr std::size_t kPort = 1;
constexpr std::size_t kRate = 2;
constexpr std::size_t kDataBits = 3;
constexpr std::size_t kNode = 4;
constexpr std::size_t kName = 10;
constexpr std::size_t kMinutesLeft = 19;
constexpr std::size_t kGraphics = 20;
constexpr std::size_t kScreenLength = 21;

// CALLINFO.BBS lines.
constexpr std::size_t kCallInfoName = 1;
constexpr std::size_t kCallInfoRate = 2;
constexpr std::size_t kCallInfoMinutes = 5;
constexpr std::size_t kCallInfoGraphics = 6;
constexpr std::size_t kCallInfoDataBits = 27;
constexpr std::size_t kCallInfoPort = 29;

// Node numbers beyond any BBS's count as none.
constexpr double kMostNode = 99999;

// Both files are read as they stand: set-up replaces the configuration file whole, and
// the BBS writes its drop file without a lock.
std::vector<std::string> ReadLines(Files& files, std::string_view name, std::size_t count,
                                   int location) {
  if (name.empty()) throw RuntimeFailure{kBadFileName, location};
  return files.ReadLines(name, location, count, kMostLineBytes, Files::ReadLock::kNone);
}

int DataBits(const std::string& text) {
  if (text == "7") return 7;
  if (text == "8") return 8;
  return 0;
}

}  // namespace

const std::string& DropLine(const std::vector<std::string>& lines, std::size_t n) {
  static const std::string kNone;
  return n >= 1 && n <= lines.size() ? lines[n - 1] : kNone;
}

std::string ConnectRateOf(double rate) {
  for (const char* known : kCallInfoRates) {
    if (rate == TextValue(known)) return known;
  }
  return {};
}

DropKind DropKindOf(const std::string& configLine) {
  if (configLine == "1") return DropKind::kCallInfo;
  if (configLine == "2") return DropKind::kDoorSys;
  return DropKind::kOther;
}

long NodeNumber(double node) {
  return node >= 0 && node <= kMostNode ? static_cast<long>(node) : 0;
}

StartInfo ReadDoorSys(const std::vector<std::string>& lines) {
  StartInfo start;
  start.portName = DropLine(lines, kPort);
  // Some BBS programs write the port without its colon.
  for (const char* port : {"COM0", "COM1", "COM2"}) {
    if (start.portName == port) start.portName += ':';
  }
  start.connectRate = ConnectRateOf(TextValue(DropLine(lines, kRate)));
  start.dataBits = DataBits(DropLine(lines, kDataBits));
  start.node = NodeNumber(TextValue(DropLine(lines, kNode)));
  start.callerName = DropLine(lines, kName);
  start.minutesLeft = TextValue(DropLine(lines, kMinutesLeft));
  start.colour = DropLine(lines, kGraphics) == "GR";
  start.ansi = Capitals(DropLine(lines, kGraphics)) == "GR";
  start.screenLength = TextValue(DropLine(lines, kScreenLength));
  return start;
}

StartInfo ConvertCallInfo(const std::vector<std::string>& lines) {
  StartInfo start;
  start.portName = DropLine(lines, kCallInfoPort) + ":";
  // Line 2 codes the rate as 0 to 4; any other number is taken as a rate itself.
  const double code = TextValue(DropLine(lines, kCallInfoRate));
  double rate = code;
  for (std::size_t i = 0; i < kCallInfoRates.size(); ++i) {
    if (code == static_cast<double>(i)) rate = TextValue(kCallInfoRates[i]);
  }
  start.connectRate = ConnectRateOf(rate);
  start.dataBits = DataBits(DropLine(lines, kCallInfoDataBits));
  start.callerName = DropLine(lines, kCallInfoName);
  start.minutesLeft = TextValue(DropLine(lines, kCallInfoMinutes));
  start.colour = start.ansi = DropLine(lines, kCallInfoGraphics) == "COLOR";
  return start;
}

void Door::ReadConfigFile(std::string_view name) {
  const std::vector<std::string> lines =
      ReadLines(platform_.files, name, kConfigLinesRead, kAtReadConfigFile);
  if (lines.size() < kConfigLinesRead) throw RuntimeFailure{kReadPastEnd, kAtReadConfigFile};
  session_.dropKind = DropKindOf(lines[0]);
  session_.bbsName = lines[1];
  session_.sysopFirstName = lines[2];
  session_.sysopLastName = lines[3];
  session_.dropFilePath = lines[4];
  session_.lockedRate = lines[5];
}

void Door::ReadDropFile(std::string_view path) {
  // Only 81 lines have a place; the rest of the file is not needed.
  const std::vector<std::string> lines =
      ReadLines(platform_.files, path, kDropLines, kAtReadDropFile);
  switch (session_.dropKind) {
    case DropKind::kCallInfo:
      session_.start = ConvertCallInfo(lines);
      return;
    case DropKind::kDoor32:
      session_.start = ConvertDoor32(lines);
      return;
    case DropKind::kDoorSys:
    case DropKind::kOther:
      session_.start = ReadDoorSys(lines);
      return;
  }
}

}  // namespace zq
