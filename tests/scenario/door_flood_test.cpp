// A caller (or a sysop) who keeps typing while the door waits for something else: the wait
// for the client's terminal type, the linger after an end nobody answered, a chat, the read
// of an answer. Each ends at its own deadline however fast the keys come, and keeps no more
// of them than a fixed amount. The keys come from the fake line, which moves the clock by
// the time each byte takes to arrive, so a wait that never looked at its clock would run
// for as long as the typing lasts.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "tests/scenario/door_scenario.h"
#include "tests/support/exit_status.h"

namespace zq::test {
namespace {

// From the first read at which `begins` holds, for `seconds`, the line always has the next
// byte of `pattern` waiting, and each read takes `perByte` of the clock. Gives the moment
// the typing began, once it has.
std::shared_ptr<std::optional<double>> KeepTyping(
    FakeMachine& m, std::string pattern, double perByte, double seconds,
    std::function<bool(const FakeLineState&)> begins = [](const FakeLineState&) { return true; }) {
  auto began = std::make_shared<std::optional<double>>();
  auto next = std::make_shared<std::size_t>(0);
  m.Line().onRead = [&clock = m.clock, pattern, perByte, seconds, begins, began,
                     next](FakeLineState& line) {
    if (!*began && begins(line)) *began = clock.now;
    if (!*began || clock.now >= **began + seconds) return;
    clock.Advance(perByte);
    if (line.incoming.empty()) {
      line.incoming.push_back(static_cast<std::uint8_t>(pattern[(*next)++ % pattern.size()]));
    }
  };
  return began;
}

// The sysop's keyboard, which can be made to give a key at every look, each taking
// `perKey` of the clock, once the line has been seen off.
class TypingConsole : public ScriptedConsole {
 public:
  explicit TypingConsole(FakeMachine& m) : m_(m) {}
  std::optional<Key> PollKey() override {
    if (perKey > 0 && m_.Line().finishedSending > 0 && m_.clock.now < until) {
      if (!began) began = m_.clock.now;
      m_.clock.Advance(perKey);
      return Key::Byte('k');
    }
    return ScriptedConsole::PollKey();
  }
  double perKey = 0;
  double until = 0;
  std::optional<double> began;

 private:
  FakeMachine& m_;
};

struct Machine {
  FakeMachine fake;
  TypingConsole console{fake};
  Door door{{fake.screen, console, fake.clock, fake.random, fake.files, fake.opener}};
  FakeLineState& Line() { return fake.Line(); }
};

TEST(DoorFlood, TheTerminalTypeWaitEndsAtItsDeadlineAndKeepsAtMost256Bytes) {
  using State = TerminalTypeAnswer::State;
  struct Case {
    const char* name;
    double perByte;
    std::optional<double> answerAt;  // the client names xterm then
    double waitFrom;
    double waitTo;
    // Lines of "x" the first reads return: what was kept is two bytes a line.
    int keptLines;
  } const cases[] = {
      {"100,000 keys a second, no answer", 1e-5, std::nullopt, 1.0, 1.1, 128},
      {"1,000 keys a second, no answer", 1e-3, std::nullopt, 1.0, 1.1, 128},
      {"100 keys a second, no answer: all kept", 1e-2, std::nullopt, 1.0, 1.1, 50},
      {"100,000 keys a second, answered after half a second", 1e-5, 0.5, 0.5, 0.6, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.Line().canAskTerminalType = true;
    m.Line().terminalType = {State::kWaiting, ""};
    const double before = m.fake.clock.now;
    if (c.answerAt) {
      m.fake.clock.At(before + *c.answerAt, [&] {
        m.Line().terminalType = {State::kNamed, "xterm"};
      });
    }
    // Far longer than the wait.
    KeepTyping(m.fake, "x\r", c.perByte, 30);
    StartOptions options = Arg("ZQ-3.CFG");
    options.terminal = std::nullopt;
    StartFrom(m.fake, m.door, ShortStart(), options);
    const double waited = m.fake.clock.now - before;
    EXPECT_GE(waited, c.waitFrom);
    EXPECT_LE(waited, c.waitTo);
    // A client that never answers gets the clears every terminal takes.
    EXPECT_EQ(m.door.Line().Kind(), c.answerAt ? TerminalKind::kUtf8 : TerminalKind::kAnsi);

    // The typing stops; what is left on the line is not the wait's.
    m.Line().onRead = nullptr;
    m.Line().incoming.clear();
    m.Line().Type("END\r");
    int lines = 0;
    for (;;) {
      const std::string answer = m.door.ReadCallerLine();
      if (answer == "END") break;
      ASSERT_EQ(answer, "x");
      ASSERT_LE(++lines, 200);
    }
    if (c.keptLines == 128) {
      EXPECT_EQ(lines, c.keptLines);
    } else {
      EXPECT_NEAR(lines, c.keptLines, 1);
    }
  }
}

using End = DoorEnd;

int EndTheVisit(Machine& m, End end) {
  return test::EndTheVisit(m.door, m.fake, m.console, end);
}

TEST(DoorFlood, TheLingerEndsWithinATenthOfItsDeadlineHoweverFastTheKeysCome) {
  struct Case {
    const char* name;
    End end;
    double perCallerByte;  // 0: the caller does not type
    double perSysopKey;    // 0: the sysop does not type
  } const cases[] = {
      {"refusal, 100,000 keys a second", End::kRefusal, 1e-5, 0},
      {"refusal, 1,000 keys a second", End::kRefusal, 1e-3, 0},
      {"time-out", End::kTimeOut, 1e-5, 0},
      {"time limit", End::kTimeLimit, 1e-5, 0},
      {"forced return", End::kForcedReturn, 1e-5, 0},
      {"error trap", End::kErrorTrap, 1e-5, 0},
      {"refusal, the sysop's keyboard", End::kRefusal, 0, 1e-5},
      {"refusal, both at once", End::kRefusal, 1e-5, 1e-5},
  };
  constexpr double kLinger = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    StartOptions options = Arg("ZQ-3.CFG");
    options.lingerSeconds = kLinger;
    StartFrom(m.fake, m.door, ShortStart(), options);
    // The keys come from the moment the last words have been sent, for far longer than
    // the linger.
    std::shared_ptr<std::optional<double>> callerBegan;
    if (c.perCallerByte > 0) {
      callerBegan = KeepTyping(m.fake, "y\r", c.perCallerByte, 60,
                               [](const FakeLineState& line) { return line.finishedSending > 0; });
    }
    m.console.perKey = c.perSysopKey;
    m.console.until = m.fake.clock.now + 3 * 3600;
    EXPECT_EQ(EndTheVisit(m, c.end), c.end == End::kErrorTrap ? kExitErrorTrap : kExitNormal);
    EXPECT_FALSE(m.Line().open);
    const std::optional<double> began = callerBegan ? **callerBegan : m.console.began;
    ASSERT_TRUE(began.has_value());
    const double lingered = m.fake.clock.now - *began;
    EXPECT_GE(lingered, kLinger);
    EXPECT_LE(lingered, kLinger + 0.1);
  }
}

TEST(DoorFlood, ACallerWhoKeepsTypingCannotKeepTheSysopFromEndingAChat) {
  for (const double perByte : {1e-5, 1e-3}) {
    SCOPED_TRACE(perByte);
    Machine m;
    StartFrom(m.fake, m.door, ShortStart());
    m.console.keys = {Key::F7(), Key::F8()};
    std::optional<double> chatEnded;
    const double before = m.fake.clock.now;
    KeepTyping(m.fake, "chat ", perByte, 600);
    // Once the chat is over, an Enter among the keys ends the read the chat interrupted.
    auto typing = m.Line().onRead;
    m.Line().onRead = [&, typing](FakeLineState& line) {
      if (!chatEnded && line.sent.find("CHAT Deactivated") != std::string::npos) {
        chatEnded = m.fake.clock.now;
        line.incoming.clear();
        line.Type("\r");
        return;
      }
      if (!chatEnded) typing(line);
    };
    const std::string answer = m.door.ReadCallerLine();
    ASSERT_TRUE(chatEnded.has_value());
    EXPECT_LE(*chatEnded - before, 0.1);
    EXPECT_EQ(answer, "");
  }
}

TEST(DoorFlood, TheReadOfAnAnswerKeepsItsTimeOutAnd255Bytes) {
  Machine m;
  StartFrom(m.fake, m.door, ShortStart());
  // No Enter, for longer than the five minutes.
  KeepTyping(m.fake, "abcdefgh", 1e-2, 600);
  const double before = m.fake.clock.now;
  std::size_t longest = 0;
  m.fake.clock.At(before + 299, [&] { longest = m.door.Reader().Answer().size(); });
  EXPECT_EQ(ExitStatusOf([&] { m.door.ReadCallerLine(); }), kExitNormal);
  EXPECT_GE(m.fake.clock.now - before, 300);
  EXPECT_LE(m.fake.clock.now - before, 302);
  EXPECT_EQ(longest, 255u);
  EXPECT_NE(m.Line().sent.find("No input in 5 minutes!  Returning to BBS."), std::string::npos);
}

}  // namespace
}  // namespace zq::test
