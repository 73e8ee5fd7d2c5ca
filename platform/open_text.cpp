/*
 * Turns the three pieces of an open text into LineSettings, taking port name, rate and framing in
 * that order, so the first unacceptable piece ends the parse. Rejections go through Refuse, which
 * throws kBadFileName without a location, while an empty rate or framing becomes nullopt. No
 * device is opened here; the file system is consulted only through the exists callback. Rate
 * relies on IsLockedRateText, so a text passes that public check exactly when parsing accepts it.
 */
#include "platform/open_text.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/failures.h"

namespace zq {
namespace {

constexpr std::array<int, 11> kLineRates = {300,  600,   1200,  1800,  2400,  4800,
                                            9600, 19200, 38400, 57600, 115200};

[[noreturn]] void Refuse() {
  throw RuntimeFailure{kBadFileName, kNoLocation};
}

// Changes only ASCII a to z, so the comparisons built on it do not depend on the locale.
std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// False for an empty text, so callers that allow one test for it first.
bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string DevicePath(std::string_view portName,
                       const std::function<bool(const std::string&)>& exists) {
  const std::string upper = Upper(portName);
  if (upper == "COM1:" || upper == "COM1") return "/dev/ttyS0";
  if (upper == "COM2:" || upper == "COM2") return "/dev/ttyS1";
  if (portName.size() < 2 || portName.front() != '/') Refuse();
  // System calls end a path at its first NUL, so one inside would name a different device.
  if (portName.find('\0') != std::string_view::npos) Refuse();
  std::string path(portName);
  // The CALLINFO.BBS conversion appends a colon to whatever the BBS wrote.
  if (path.back() == ':' && !exists(path)) path.pop_back();
  // "/:" would leave the root directory itself.
  if (path.size() < 2) Refuse();
  return path;
}

std::optional<int> Rate(std::string_view lockedRate) {
  if (lockedRate.empty()) return std::nullopt;
  if (!IsLockedRateText(lockedRate)) Refuse();
  // Cannot throw: the check above leaves at most six digits.
  return std::stoi(std::string(lockedRate));
}

// Keeps empty fields: "N,8,1," gives "N", "8", "1" and "", and an empty text gives one empty
// field. The results are views into the text, which must outlive them.
std::vector<std::string_view> Fields(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    fields.push_back(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

// ",P,D,S" and then options; of the options only CS, DS and CD (each with an optional
// timeout) are known, and the port layer never waits on those lines anyway: the door
// watches them itself.
std::optional<Framing> ParseFraming(std::string_view lineFraming) {
  if (lineFraming.empty()) return std::nullopt;
  if (lineFraming.front() != ',') Refuse();
  const std::vector<std::string_view> fields = Fields(lineFraming.substr(1));
  if (fields.size() < 3) Refuse();
  Framing framing;
  const std::string parity = Upper(fields[0]);
  if (parity == "N") {
    framing.parity = Parity::kNone;
  } else if (parity == "E") {
    framing.parity = Parity::kEven;
  } else if (parity == "O") {
    framing.parity = Parity::kOdd;
  } else {
    Refuse();
  }
  // The length is tested first, so an empty field is refused before its first character is read.
  if (fields[1].size() != 1 || fields[1][0] < '5' || fields[1][0] > '8') Refuse();
  framing.dataBits = fields[1][0] - '0';
  if (fields[2] != "1" && fields[2] != "2") Refuse();
  framing.stopBits = fields[2][0] - '0';
  for (std::size_t i = 3; i < fields.size(); ++i) {
    const std::string option = Upper(fields[i]);
    const std::string_view name = std::string_view(option).substr(0, 2);
    // "CS500" splits into "CS" and "500". The min keeps the start within a shorter option, where
    // substr would otherwise throw out_of_range; such an option is then refused by its name.
    const std::string_view timeout =
        std::string_view(option).substr(std::min<std::size_t>(2, option.size()));
    if (name != "CS" && name != "DS" && name != "CD") Refuse();
    if (!timeout.empty() && !AllDigits(timeout)) Refuse();
  }
  return framing;
}

}  // namespace

bool IsLineRate(int rate) {
  return std::find(kLineRates.begin(), kLineRates.end(), rate) != kLineRates.end();
}

bool IsLockedRateText(std::string_view lockedRate) {
  if (lockedRate.empty()) return true;
  // Longer than any rate: refused before it could overflow.
  if (!AllDigits(lockedRate) || lockedRate.size() > 6) return false;
  return IsLineRate(std::stoi(std::string(lockedRate)));
}

LineSettings ParseOpenText(std::string_view portName, std::string_view lockedRate,
                           std::string_view lineFraming,
                           const std::function<bool(const std::string&)>& exists) {
  LineSettings settings;
  settings.devicePath = DevicePath(portName, exists);
  settings.rate = Rate(lockedRate);
  settings.framing = ParseFraming(lineFraming);
  return settings;
}

}  // namespace zq
