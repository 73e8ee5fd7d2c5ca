// DOOR32.SYS, the drop file of BBS programs that hand a door its caller as an inherited
// descriptor: read into the same start information as the other drop files, with the
// inherited descriptor as the caller's line.
#include <climits>
#include <string>
#include <vector>

#include "door/start_info.h"
#include "text/text_helpers.h"

namespace zq {

namespace {

// DOOR32.SYS lines.
constexpr std::size_t kCommType = 1;
constexpr std::size_t kCommHandle = 2;
constexpr std::size_t kRate = 3;
constexpr std::size_t kSoftware = 4;
constexpr std::size_t kRealName = 6;
constexpr std::size_t kMinutesLeft = 9;
constexpr std::size_t kEmulation = 10;
constexpr std::size_t kNode = 11;

constexpr double kLocal = 0;
constexpr double kTelnet = 2;

}  // namespace

StartInfo ConvertDoor32(const std::vector<std::string>& lines) {
  StartInfo start;
  const double commType = TextValue(DropLine(lines, kCommType));
  start.portName = commType == kLocal ? "COM0:" : "COM1:";
  start.connectRate = ConnectRateOf(TextValue(DropLine(lines, kRate)));
  start.node = NodeNumber(TextValue(DropLine(lines, kNode)));
  start.callerName = DropLine(lines, kRealName);
  start.minutesLeft = TextValue(DropLine(lines, kMinutesLeft));
  // 1 ANSI and every emulation above it can show colour; 0 is plain ASCII.
  start.colour = start.ansi = TextValue(DropLine(lines, kEmulation)) >= 1;
  start.bbsSoftware = DropLine(lines, kSoftware);

  if (commType == kLocal) return start;
  const double handle = TextValue(DropLine(lines, kCommHandle));
  // A handle that cannot be a descriptor is kept as -1, which names none.
  start.lineDescriptor = handle >= 0 && handle <= INT_MAX ? static_cast<int>(handle) : -1;
  start.telnetLine = commType == kTelnet;
  return start;
}

}  // namespace zq
