// Caller input: type-ahead, backspace, the full line, ignored keys, the time-out (also
// across midnight), the page prompt's answers and WaitForEnter.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/scenario/door_scenario.h"
#include "tests/support/exit_status.h"
#include "tests/support/screen_picture.h"

namespace zq::test {
namespace {

// Runs the door's caller input against fakes: a test queues bytes on the line or keys on the
// console, reads, then compares the returned text with the bytes echoed. Time is the fake clock's,
// so five minutes pass without a real wait. The table tests build a new FakeMachine and Door for
// each case, so type-ahead and page counts cannot leak from one case into the next.
class InputTest : public DoorScenario {
 protected:
  std::string Read() { return door.ReadCallerLine(); }
  // Stops a read that would never end, so a missing time-out fails instead of hanging.
  void FailAfter(double seconds) {
    // The deadline counts from the clock at the moment of the call, so set the clock first and
    // call this before the read.
    machine.clock.At(machine.clock.now + seconds,
                     [] { throw std::runtime_error("the read never timed out"); });
  }
};

TEST_F(InputTest, TypeAheadServesTheFollowingReads) {
  StartRemote();
  machine.Line().Type("2;1;Y\r");
  EXPECT_EQ(Read(), "2");
  // The semicolons have already become carriage returns here: "2;1;Y\r" gives up "2" and leaves
  // "1\rY\r", two complete answers.
  EXPECT_EQ(door.Reader().TypedAhead(), "1\rY\r");
  // The first read echoes the typed text whole, semicolons included; each later read then echoes
  // just the answer it takes.
  EXPECT_CALLER_BYTES(Sent(), "2;1;Y\r\n");
  Sent().clear();
  const double before = machine.clock.now;
  EXPECT_EQ(Read(), "1");
  EXPECT_EQ(Read(), "Y");
  EXPECT_CALLER_BYTES(Sent(), "1\r\nY\r\n");
  EXPECT_EQ(door.Reader().TypedAhead(), "");
  // An unmoved clock shows that reads served from type-ahead never waited.
  EXPECT_EQ(machine.clock.now, before);

  machine.Line().Type("2;\r");
  EXPECT_EQ(Read(), "2");
  // A semicolon right before Enter leaves an empty answer behind, which the next read returns at
  // once.
  EXPECT_EQ(door.Reader().TypedAhead(), "\r");
  EXPECT_EQ(Read(), "");
  EXPECT_EQ(machine.clock.now, before);
}

TEST_F(InputTest, KeysOfALine) {
  struct Case {
    // The line as the reader keeps it is also all that row 5 shows.
    std::string name, typed, line, sent;
  };
  // In the bell case "ab" loses b to the bell, gains c, loses it to the backspace and takes d,
  // giving "ad". Its literal is split because \x07c would be read as one hex escape.
  const Case cases[] = {
      {"backspace and bell on an empty line", "\b\x07ok\r", "ok", "ok\r\n"},
      {"bell erases like backspace",
       "ab\x07"
       "c\bd\r",
       "ad", "ab\b \bc\b \bd\r\n"},
      {"DEL from a terminal of today erases too",
       "ab\x7f"
       "c\r",
       "ac", "ab\b \bc\r\n"},
      {"control bytes, ESC and a lone LF are ignored", "a\x01\x1b\nb\x1f\r", "ab", "ab\r\n"},
      {"cp437 bytes are kept", "\xae\xdb\r", "\xae\xdb", "\xae\xdb\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMachine fresh;
    Door remote(fresh.Machine());
    StartFrom(fresh, remote, ShortStart());
    // Starting on row 5 gives the picture below its 4 blank rows above the answer and 18 under it.
    fresh.screen.MoveCursor(5, 1);
    fresh.Line().Type(c.typed);
    EXPECT_EQ(remote.ReadCallerLine(), c.line);
    EXPECT_CALLER_BYTES(fresh.Line().sent, c.sent);
    EXPECT_TRUE(ScreenShows(fresh.screen, 1, Stacked({BlankRows(4), {c.line}, BlankRows(18)})));
  }
}

TEST_F(InputTest, The256thCharacterIsEchoedAndDropped) {
  StartRemote();
  const std::string full(255, 'a');
  // 255 characters fill the line, so both b and c are echoed but not kept, while the Enter after
  // them still ends the read.
  machine.Line().Type(full + "bc\r");
  EXPECT_EQ(Read(), full);
  EXPECT_CALLER_BYTES(Sent(), full + "bc\r\n");
}

TEST_F(InputTest, LocalKeysComeFirstAndSpecialKeysAreIgnored) {
  StartRemote();
  // The caller's "R" is already waiting, yet the first read takes the console's "L" and leaves "R"
  // for the second.
  machine.console.keys = {Key::Other(), Key::F8(), Key::Byte('L'), Key::Byte('\r')};
  machine.Line().Type("R\r");
  EXPECT_EQ(Read(), "L");
  EXPECT_CALLER_BYTES(Sent(), "L\r\n");
  EXPECT_EQ(Read(), "R");
}

TEST_F(InputTest, APromptWithoutALineEndIsNotCountedTheAnswerIs) {
  StartRemote();
  door.EmitLine("Your choice? ", Ending::kNone);
  machine.Line().Type("3\r");
  EXPECT_EQ(Read(), "3");
  EXPECT_CALLER_BYTES(Sent(), "Your choice? 3\r\n");
  // The prompt ended with Ending::kNone adds nothing; the line end echoed after the answer adds
  // the one.
  EXPECT_EQ(door.LinesOnPage(), 1);
}

TEST_F(InputTest, WaitingForAKeySleepsInsteadOfSpinning) {
  StartRemote();
  machine.clock.At(machine.clock.now + 120, [this] { machine.Line().Type("x\r"); });
  EXPECT_EQ(Read(), "x");
  // The reader sleeps in the clock's wait, waking at most once a second, instead of
  // polling in a loop.
  EXPECT_GE(machine.clock.waits, 1);
  // The key comes after 120 seconds, so one wait a second plus one more look stays within 121.
  EXPECT_LE(machine.clock.waits, 121);
}

TEST_F(InputTest, TimeOutAfterFiveMinutes) {
  struct Case {
    std::string name, typed, sent;
  };
  const std::string message = "No input in 5 minutes!  Returning to BBS.";
  const Case cases[] = {
      {"nothing typed", "", message + "\r\n"},
      {"typed but not ended", "ab", "ab" + message},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMachine fresh;
    Door remote(fresh.Machine());
    StartOnCom2(fresh, remote);
    fresh.Line().Type(c.typed);
    const double start = fresh.clock.now;

    // On a time-out the read does not return: it leaves through the door's exit, even when "ab"
    // was typed without Enter.
    EXPECT_EQ(ExitStatusOf([&] { remote.ReadCallerLine(); }), kExitNormal);
    EXPECT_CALLER_BYTES(fresh.Line().sent, c.sent);
    // Gives up at the first reading past the deadline.
    EXPECT_GE(fresh.clock.now, start + 301);
    EXPECT_LT(fresh.clock.now, start + 303);
    EXPECT_EQ(fresh.Line().events, (std::vector<std::string>{"open", "close"}));
  }
}

TEST_F(InputTest, TimeOutAcrossMidnight) {
  // 23:58:00 plus the 301 second limit is 00:03:01, which the clock counts on as 86400 + 181
  // rather than starting again from zero.
  machine.clock.Set(23, 58, 0);
  StartRemote();
  FailAfter(3600);
  EXPECT_EQ(ExitStatusOf([&] { door.ReadCallerLine(); }), kExitNormal);
  EXPECT_CALLER_BYTES(Sent(), "No input in 5 minutes!  Returning to BBS.\r\n");
  // 00:03:01 of the next day.
  EXPECT_GE(machine.clock.now, 86400 + 181);
  EXPECT_LT(machine.clock.now, 86400 + 183);
}

TEST_F(InputTest, MorePromptAnswers) {
  struct Case {
    std::string typed;
    int prompts;
    bool nonStop;
  };
  // Only an empty answer, C or N in either case settles the prompt; other text asks again. So "x",
  // "y", "N" takes three prompts, and the N turns non-stop on.
  const Case cases[] = {
      {"\r", 1, false},       {"c\r", 1, false},      {"C\r", 1, false},      {"n\r", 1, true},
      {"yes\rc\r", 2, false}, {"x\ry\rN\r", 3, true}, {"ship\r\r", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    FakeMachine fresh;
    Door remote(fresh.Machine());
    StartFrom(fresh, remote, ShortStart());
    fresh.Line().Type(c.typed);
    // A count other than zero, so that the zero checked below proves a reset.
    remote.SetLinesOnPage(7);
    remote.MorePrompt();
    const std::string& sent = fresh.Line().sent;
    int prompts = 0;
    for (auto at = sent.find("More: ("); at != std::string::npos;
         at = sent.find("More: (", at + 1)) {
      ++prompts;
    }
    EXPECT_EQ(prompts, c.prompts);
    EXPECT_EQ(remote.Paging().NonStop(), c.nonStop);
    EXPECT_EQ(remote.LinesOnPage(), 0);
    // Nothing left over means the prompt took each typed answer and stopped at the one that
    // settled it.
    EXPECT_TRUE(fresh.Line().incoming.empty());
  }
}

TEST_F(InputTest, MorePromptInNonStopReturnsAtOnce) {
  StartRemote();
  door.SetNonStop(true);
  // Non-stop skips the prompt and sends nothing, but the page count must still go back to zero.
  door.SetLinesOnPage(22);
  door.MorePrompt();
  EXPECT_EQ(door.LinesOnPage(), 0);
  EXPECT_CALLER_BYTES(Sent(), "");
}

TEST_F(InputTest, WaitForEnterAcceptsAnyText) {
  StartRemote();
  machine.Line().Type("whatever\r");
  door.WaitForEnter();
  EXPECT_CALLER_BYTES(Sent(), kColour15 + "Press [" + kColour10 + "ENTER" + kColour15 +
                                  "] to continue...whatever\r\n");
}

TEST_F(InputTest, LocalGameReadsTheKeyboardOnly) {
  StartLocal();
  machine.console.Type("hi\r");
  EXPECT_EQ(Read(), "hi");
  EXPECT_TRUE(ScreenShows(machine.screen, 1, Stacked({{"hi"}, BlankRows(22)})));
  EXPECT_CALLER_BYTES(Sent(), "");
}

}  // namespace
}  // namespace zq::test
