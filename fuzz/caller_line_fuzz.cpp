// Whatever a caller's terminal sends (NUL, ESC sequences, 255, backspaces, semicolons,
// kilobytes without a CR) typed at a prompt, then a CR: every read ends at a CR with at
// most 255 bytes kept, type-ahead never holds more than was typed, and the echo is
// bounded by what was typed.
#include "fuzz/fuzz_door.h"

namespace {

constexpr std::size_t kLongestLine = 255;
// Every byte is echoed at most twice (typed, then served from the type-ahead), at most
// three bytes each time ("\b \b"); a read adds its own line end.
constexpr std::size_t kEchoPerByte = 6;
constexpr std::size_t kBytesPerRead = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zq;
  using namespace zq::fuzz;
  FuzzDoor fuzz;
  fuzz.files.contents["ZQ-3.CFG"] = ConfigText("2", "DOOR.SYS");
  fuzz.files.contents["DOOR.SYS"] = DoorSysText();
  StartOptions options;
  options.argument = "ZQ-3.CFG";
  try {
    fuzz.door.StartSession(options);
  } catch (...) {
    Require(false, "the session starts from the fixture");
  }

  test::FakeLineState& line = *fuzz.opener.state;
  const DoorSession& session = fuzz.door.Session();
  line.Type(Bytes(data, size));
  line.Type("\r");
  const std::size_t typed = size + 1;
  const std::size_t sentBefore = line.sent.size();
  std::size_t reads = 0;
  try {
    do {
      fuzz.door.ReadCallerLine();
      ++reads;
      Require(session.InputText.size() <= kLongestLine, "InputText within 255 bytes");
      Require(session.stackedInput.size() <= typed, "type-ahead within what was typed");
      Require(reads <= typed, "a read for each CR at most");
    } while (!line.incoming.empty() || !session.stackedInput.empty());
  } catch (const SessionEnd&) {
    Require(false, "typed bytes end the session");
  } catch (const RuntimeFailure&) {
    Require(false, "typed bytes make a run-time failure");
  }
  Require(line.sent.size() - sentBefore <= kEchoPerByte * typed + kBytesPerRead * reads,
          "the echo within what was typed");
  return 0;
}
