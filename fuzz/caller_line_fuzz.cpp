// Whatever a caller's terminal sends (NUL, ESC sequences, 255, backspaces, semicolons,
// kilobytes without a CR) typed at a prompt, then a CR, on a screen of any length (the
// input's first line, see SplitCallerInput), so that page prompts come and take their
// share of the Enters: every read ends at a CR with at most 255 bytes kept, type-ahead
// never holds more than was typed, the echo is bounded by what was typed and prompted,
// and the stack stays flat. A page prompt may be left waiting once the bytes run out;
// then the first time-out must send the caller back.
//
// The caller also keeps typing the same bytes, one a millisecond and without end, while the
// door waits for the client's terminal type (a client that never answers) and through the
// linger after the time-out: each wait must end within a tenth of a second of its deadline,
// and at most 256 of the bytes typed during the first are kept for the reads.
#include <optional>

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
constexpr std::size_t kMostKeptFromTheWait = 256;
constexpr double kPerTypedByte = 1e-3;
// Far longer than either wait.
constexpr double kTypingSeconds = 30;
constexpr double kTerminalTypeWait = 1;
constexpr double kLinger = 2;
constexpr double kLeeway = 0.1;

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
  options.terminal = std::nullopt;
  options.lingerSeconds = kLinger;
  test::FakeLineState& line = *fuzz.opener.state;
  line.canAskTerminalType = true;
  line.terminalType = {TerminalTypeAnswer::State::kWaiting, ""};

  // The caller who keeps typing: during start-up, and from the moment the last words have
  // been sent.
  const std::string keys = input.sent.empty() ? std::string("x") : input.sent;
  bool started = false;
  const double startedAt = fuzz.clock.now;
  std::optional<double> lingerAt;
  std::size_t next = 0;
  line.onRead = [&](test::FakeLineState& l) {
    const bool lingering = l.finishedSending > 0;
    if (lingering && !lingerAt) {
      lingerAt = fuzz.clock.now;
      Require(l.incoming.empty() && fuzz.door.Reader().TypedAhead().empty(),
              "the session ends only once the caller's bytes are used up");
    }
    const double from = lingering ? *lingerAt : startedAt;
    if ((started && !lingering) || fuzz.clock.now >= from + kTypingSeconds) return;
    fuzz.clock.Advance(kPerTypedByte);
    if (l.incoming.empty())
      l.incoming.push_back(static_cast<std::uint8_t>(keys[next++ % keys.size()]));
  };
  try {
    fuzz.door.StartSession(options);
  } catch (...) {
    Require(false, "the session starts from the fixture");
  }
  started = true;
  Require(fuzz.clock.now - startedAt <= kTerminalTypeWait + kLeeway,
          "the terminal-type wait ends at its deadline however the caller types");

  const LineReader& reader = fuzz.door.Reader();
  // What was typed and not read during the wait is not the wait's.
  line.incoming.clear();
  line.Type(input.sent);
  line.Type("\r");
  const std::size_t typed = input.sent.size() + 1 + kMostKeptFromTheWait;
  const std::size_t sentBefore = line.sent.size();
  // The fake clock moves only while the reader waits, which it does once the bytes run out.
  const double start = fuzz.clock.now;
  std::size_t reads = 0;
  bool ended = false;
  try {
    do {
      const std::string answer = fuzz.door.ReadCallerLine();
      ++reads;
      Require(answer.size() <= kLongestLine, "an answer within 255 bytes");
      Require(reader.TypedAhead().size() <= typed, "type-ahead within what was typed");
      Require(reads <= typed, "a read for each CR at most");
    } while (!line.incoming.empty() || !reader.TypedAhead().empty());
  } catch (const SessionEnd& end) {
    ended = true;
    Require(lingerAt.has_value(), "the time-out lingers");
    Require(fuzz.clock.now - *lingerAt <= kLinger + kLeeway,
            "the linger ends at its deadline however the caller types");
    RequireSentBackAtTheTimeOut(line.sent, *lingerAt - start);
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
