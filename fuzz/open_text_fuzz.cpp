// The open text of the caller's line as the configuration and drop files may make it,
// one piece a line: the port name, the locked rate, the framing, and then a path that
// exists on the pretend machine (so a port name ending in a colon can name it). Every
// text is taken apart or refused as a bad file name at the line's open, never anything
// else; what is taken apart follows from the pieces, and written back as an open text it
// is taken apart the same way again.
#include <string>
#include <string_view>

#include "fuzz/fuzz_door.h"
#include "platform/open_text.h"

namespace {

using zq::fuzz::Require;

// The next piece of `rest` up to an LF, which it removes; the last piece is all the rest.
std::string NextPiece(std::string_view& rest, bool last) {
  const std::size_t lineEnd = last ? std::string_view::npos : rest.find('\n');
  const std::string piece(rest.substr(0, lineEnd));
  rest.remove_prefix(lineEnd == std::string_view::npos ? rest.size() : lineEnd + 1);
  return piece;
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::string FramingText(const zq::Framing& framing) {
  const char parity = framing.parity == zq::Parity::kNone   ? 'N'
                      : framing.parity == zq::Parity::kEven ? 'E'
                                                            : 'O';
  return std::string(",") + parity + "," + std::to_string(framing.dataBits) + "," +
         std::to_string(framing.stopBits);
}

void RequireFollowsFromThePieces(const zq::LineSettings& settings, const std::string& portName,
                                 const std::string& lockedRate, const std::string& lineFraming,
                                 bool portNameExists) {
  const std::string port = Upper(portName);
  if (port == "COM1" || port == "COM1:") {
    Require(settings.devicePath == "/dev/ttyS0", "COM1 is the first serial port");
  } else if (port == "COM2" || port == "COM2:") {
    Require(settings.devicePath == "/dev/ttyS1", "COM2 is the second serial port");
  } else {
    const bool colonDropped =
        !portNameExists && portName.ends_with(':') && settings.devicePath + ":" == portName;
    Require(settings.devicePath == portName || colonDropped,
            "a device path is the port name, less a colon that the path lacks");
    Require(settings.devicePath.size() >= 2 && settings.devicePath.front() == '/',
            "a device path is absolute and names more than the root");
    Require(settings.devicePath.find('\0') == std::string::npos, "no NUL in a device path");
  }

  Require(settings.rate.has_value() == !lockedRate.empty(), "a rate exactly when one is given");
  if (settings.rate) {
    Require(zq::IsLineRate(*settings.rate), "the rate is one a tty can be set to");
    long spelled = 0;
    for (char c : lockedRate) {
      Require(c >= '0' && c <= '9' && spelled <= 1000000, "a rate is a short run of digits");
      spelled = spelled * 10 + (c - '0');
    }
    Require(spelled == *settings.rate, "the rate is the number its digits spell");
  }

  Require(settings.framing.has_value() == !lineFraming.empty(),
          "a framing exactly when one is given");
  if (settings.framing) {
    const zq::Framing& framing = *settings.framing;
    Require(framing.dataBits >= 5 && framing.dataBits <= 8, "5 to 8 data bits");
    Require(framing.stopBits == 1 || framing.stopBits == 2, "1 or 2 stop bits");
    Require(Upper(lineFraming).starts_with(FramingText(framing)),
            "the framing is the parity, data bits and stop bits written first");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zq;
  const std::string input = fuzz::Bytes(data, size);
  std::string_view rest = input;
  const std::string portName = NextPiece(rest, false);
  const std::string lockedRate = NextPiece(rest, false);
  const std::string lineFraming = NextPiece(rest, false);
  const std::string existing = NextPiece(rest, true);
  const auto exists = [&existing](const std::string& path) { return path == existing; };

  LineSettings settings;
  try {
    settings = ParseOpenText(portName, lockedRate, lineFraming, exists);
  } catch (const RuntimeFailure& failure) {
    Require(failure.number == kBadFileName && failure.location == kNoLocation,
            "a refused open text is a bad file name, with no location of its own");
    return 0;
  }
  RequireFollowsFromThePieces(settings, portName, lockedRate, lineFraming, exists(portName));

  // Written back with the device path as the port name (which exists now), the rate in
  // digits and the framing without its options: the same settings.
  const std::string rateText = settings.rate ? std::to_string(*settings.rate) : std::string();
  const std::string framingText = settings.framing ? FramingText(*settings.framing) : std::string();
  try {
    const LineSettings again = ParseOpenText(settings.devicePath, rateText, framingText,
                                             [](const std::string&) { return true; });
    Require(again == settings, "the settings written back read the same");
  } catch (const RuntimeFailure&) {
    Require(false, "the settings written back are accepted");
  }
  return 0;
}
