// Whatever a caller's terminal sends (NUL, ESC sequences, 255, backspaces, semicolons,
// kilobytes without a CR) typed at a prompt, then a CR, on a screen of any length (the
// input's first line, see SplitCallerInput), so that page prompts come and take their
// share of the Enters: every read ends at a CR with at most 255 bytes kept, type-ahead
// never holds more than was typed, the echo is bounded by what was typed and prompted,
// and the stack stays flat. A page prompt may be left waiting once the bytes run out;
// then the first time-out must send the caller back.
#include "fuzz/fuzz_door.h"

namespace {

constexpr std::size_t kLongestLine = 255;
// Every byte is echoed at most twice (typed, then served from the type-ahead), at most
// three bytes each time ("\b \b"); a read adds its own line end.
constexpr std::size_t kEchoPerByte = 6;
constexpr std::size_t kBytesPerRead = 8;
// A page prompt: its empty line, seven coloured pieces, the answer's line end.
constexpr std::size_t kBytesPerPrompt = 128;
constexpr std::size_t kTimeOutBytes = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zq;
  using namespace zq::fuzz;
  const CallerInput input = SplitCallerInput(Bytes(data, size));
  FuzzDoor fuzz;
  fuzz.files.contents["ZQ-3.CFG"] = FuzzConfig("2", "DOOR.SYS").Text();
  fuzz.files.contents["DOOR.SYS"] =
      test::DoorSys{.lineCount = 20}.Text() + input.screenLength + "\r\n";
  StartOptions options;
  options.argument = "ZQ-3.CFG";
  try {
    fuzz.door.StartSession(options);
  } catch (...) {
    Require(false, "the session starts from the fixture");
  }

  test::FakeLineState& line = *fuzz.opener.state;
  const DoorSession& session = fuzz.door.Session();
  line.Type(input.sent);
  line.Type("\r");
  const std::size_t typed = input.sent.size() + 1;
  const std::size_t sentBefore = line.sent.size();
  // The fake clock moves only while the reader waits, which it does once the bytes run out.
  const double start = fuzz.clock.now;
  std::size_t reads = 0;
  bool ended = false;
  try {
    do {
      fuzz.door.ReadCallerLine();
      ++reads;
      Require(session.InputText.size() <= kLongestLine, "InputText within 255 bytes");
      Require(session.stackedInput.size() <= typed, "type-ahead within what was typed");
      Require(reads <= typed, "a read for each CR at most");
    } while (!line.incoming.empty() || !session.stackedInput.empty());
  } catch (const SessionEnd& end) {
    ended = true;
    Require(line.incoming.empty() && session.stackedInput.empty(),
            "the session ends only once the caller's bytes are used up");
    RequireSentBackAtTheTimeOut(line.sent, fuzz.clock.now - start);
    RequireCleanEnd(fuzz, end.status);
  } catch (const RuntimeFailure&) {
    Require(false, "typed bytes make a run-time failure");
  }
  RequireFlatStack(fuzz);
  const std::string_view sent = std::string_view(line.sent).substr(sentBefore);
  Require(sent.size() <= kEchoPerByte * typed + kBytesPerRead * reads +
                             kBytesPerPrompt * Count(sent, "More: (") + (ended ? kTimeOutBytes : 0),
          "the echo within what was typed");
  return 0;
}
