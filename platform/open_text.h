// The open text of the caller's line, taken apart: which device, at what rate and with
// what framing. The three pieces arrive separately and are checked as the one text
// "portName" + "lockedRate" + "lineFraming" would be, so that a device path followed by
// a rate ("/dev/ttyUSB0" and "2400") is never confused with a longer device name.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zq {

enum class Parity { kNone, kEven, kOdd };

struct Framing {
  Parity parity = Parity::kNone;
  int dataBits = 8;
  int stopBits = 1;
  bool operator==(const Framing&) const = default;
};

struct LineSettings {
  std::string devicePath;
  // Nothing: keep the device's speed.
  std::optional<int> rate;
  // Nothing: keep the device's parity, data bits and stop bits.
  std::optional<Framing> framing;
  bool operator==(const LineSettings&) const = default;
};

// Throws RuntimeFailure{64} for a text the port layer cannot accept:
// a port name other than COM1/COM2 (with or without the colon) or an absolute device
// path, a rate no tty speed matches, or a framing it does not understand. `exists` tells
// whether a path exists; a trailing colon on a device path is dropped when the path with
// it does not.
LineSettings ParseOpenText(std::string_view portName, std::string_view lockedRate,
                           std::string_view lineFraming,
                           const std::function<bool(const std::string&)>& exists);

// Whether a tty can be set to this rate (300 to 115200 bits per second).
bool IsLineRate(int rate);

// Whether the line opens with this locked rate: empty (the device keeps its speed) or one
// of the line rates in digits.
bool IsLockedRateText(std::string_view lockedRate);

}  // namespace zq
