// DOOR32.SYS, the drop file of BBS programs that hand a door its caller as an inherited
// descriptor: rewritten into the DOOR.SYS lines the game reads, so the rest of the game
// still reads one layout only.
#include <climits>
#include <string>

#include "door/door.h"
#include "text/text_helpers.h"

namespace zq {

namespace {

// DOOR32.SYS lines.
constexpr int kCommType = 1;
constexpr int kCommHandle = 2;
constexpr int kRate = 3;
constexpr int kSoftware = 4;
constexpr int kRealName = 6;
constexpr int kMinutesLeft = 9;
constexpr int kEmulation = 10;
constexpr int kNode = 11;

constexpr double kLocal = 0;
constexpr double kTelnet = 2;

}  // namespace

void Door::ConvertDoor32() {
  // Every move takes its value from the lines as read.
  const auto read = session_.dropLines;
  auto& lines = session_.dropLines;
  for (std::string& line : lines) line.clear();

  const double commType = TextValue(read[kCommType]);
  lines[1] = commType == kLocal ? "COM0:" : "COM1:";
  lines[2] = read[kRate];
  lines[4] = read[kNode];
  lines[10] = read[kRealName];
  lines[19] = read[kMinutesLeft];
  // 1 ANSI and every emulation above it can show colour; 0 is plain ASCII.
  lines[20] = TextValue(read[kEmulation]) >= 1 ? "GR" : "NG";
  session_.bbsSoftware = read[kSoftware];

  if (commType == kLocal) return;
  const double handle = TextValue(read[kCommHandle]);
  // A handle that cannot be a descriptor is kept as -1, which names none.
  session_.lineDescriptor = handle >= 0 && handle <= INT_MAX ? static_cast<int>(handle) : -1;
  session_.telnetLine = commType == kTelnet;
}

}  // namespace zq
