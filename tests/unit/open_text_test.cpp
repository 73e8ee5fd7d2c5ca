#include "platform/open_text.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/failures.h"
#include "tests/support/runtime_failure.h"

namespace zq {
namespace {

const Framing kEven7{Parity::kEven, 7, 1};
const Framing kNone8{Parity::kNone, 8, 1};

// Paths that exist on the pretend machine.
bool Exists(const std::string& path) {
  static const std::set<std::string> existing = {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/odd:"};
  return existing.count(path) > 0;
}

struct Case {
  const char* portName;
  const char* lockedRate;
  const char* lineFraming;
  LineSettings settings;
};

TEST(ParseOpenText, OpenTextsGiveLineSettings) {
  const Case cases[] = {
      {"COM1:", "2400", ",N,8,1,CS,DS,CD", {"/dev/ttyS0", 2400, kNone8}},
      {"COM2:", "19200", ",E,7,1,CS,DS,CD", {"/dev/ttyS1", 19200, kEven7}},
      // Without the colon, as some BBS programs write the port.
      {"COM1", "9600", "", {"/dev/ttyS0", 9600, std::nullopt}},
      {"com2", "", "", {"/dev/ttyS1", std::nullopt, std::nullopt}},
      // A caller at an unknown rate on an unlocked line: no rate, the framing follows.
      {"COM1:", "", ",N,8,1,CS,DS,CD", {"/dev/ttyS0", std::nullopt, kNone8}},
      {"COM1:", "300", "", {"/dev/ttyS0", 300, std::nullopt}},
      {"COM1:", "115200", ",N,8,1", {"/dev/ttyS0", 115200, kNone8}},
      {"COM1:", "38400", ",O,7,2,CS0,DS,CD500", {"/dev/ttyS0", 38400, Framing{Parity::kOdd, 7, 2}}},
      // A device path and a rate stay apart although the joined text would run together.
      {"/dev/ttyUSB0", "2400", ",N,8,1,CS,DS,CD", {"/dev/ttyUSB0", 2400, kNone8}},
      {"/dev/ttyUSB02400", "", "", {"/dev/ttyUSB02400", std::nullopt, std::nullopt}},
      // The colon the CALLINFO.BBS conversion appends goes when the path with it is missing.
      {"/dev/ttyUSB0:", "57600", "", {"/dev/ttyUSB0", 57600, std::nullopt}},
      {"/dev/pts/7:", "", "", {"/dev/pts/7", std::nullopt, std::nullopt}},
      {"/dev/odd:", "", "", {"/dev/odd:", std::nullopt, std::nullopt}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseOpenText(c.portName, c.lockedRate, c.lineFraming, &Exists), c.settings)
        << c.portName << c.lockedRate << c.lineFraming;
  }
}

TEST(ParseOpenText, TextsThePortLayerCannotAcceptAreBadFileNames) {
  const Case cases[] = {
      {"COM0:", "2400", "", {}},
      {"COM3:", "2400", "", {}},
      {"", "2400", ",N,8,1", {}},
      {"ttyUSB0", "", "", {}},
      {"dev/ttyS0", "", "", {}},
      {"/", "", "", {}},
      // The colon a CALLINFO.BBS conversion adds leaves the root directory.
      {"/:", "", "", {}},
      {"COM1:", "14400", ",N,8,1", {}},
      {"COM1:", "2401", "", {}},
      {"COM1:", "0", "", {}},
      {"COM1:", "NO", "", {}},
      {"COM1:", "2400 ", "", {}},
      {"COM1:", "99999999999999999999", "", {}},
      {"COM1:", "2400", "N,8,1", {}},
      {"COM1:", "2400", ",X,8,1", {}},
      {"COM1:", "2400", ",N,9,1", {}},
      {"COM1:", "2400", ",N,8,3", {}},
      {"COM1:", "2400", ",N,8", {}},
      {"COM1:", "2400", ",N,8,1,LF", {}},
      {"COM1:", "2400", ",N,8,1,CSX", {}},
  };
  for (const Case& c : cases) {
    EXPECT_RUNTIME_FAILURE(ParseOpenText(c.portName, c.lockedRate, c.lineFraming, &Exists),
                           kBadFileName, kNoLocation)
        << c.portName << c.lockedRate << c.lineFraming;
  }
}

}  // namespace
}  // namespace zq
