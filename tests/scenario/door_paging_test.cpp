// Paging on the smallest screens (drop line 21 from "1" to "4", page limits -1 to 2):
// the page prompt never raises another one inside itself, so a caller who floods it with
// Enters keeps the stack flat, and every exit that speaks to a caller who may be gone
// (input time-out, time limit, forced return, lost carrier, error trap) ends the visit
// without stopping at a page prompt.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <exception>

#include "tests/scenario/door_scenario.h"
#include "tests/support/exit_status.h"

namespace zq::test {
namespace {

const std::string kScreenLengths[] = {"1", "2", "3", "4"};

const std::string kTimeOut = "No input in 5 minutes!  Returning to BBS.";
const std::string kTimeLimit = kColour12 + "TIME LIMIT EXCEEDED!\r";
const std::string kPrompt = kColour15 + "More: (" + kColour10 + "Enter" + kColour15 + ") or (" +
                            kColour10 + "C" + kColour15 + ")ontinue, or (" + kColour10 + "N" +
                            kColour15 + ")onstop? ";

std::size_t Count(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Runs `body` on a thread whose stack is `stackBytes` long and fixed, so that a session
// that nests deeper and deeper cannot hide in the main thread's large stack. What the
// body throws is thrown again here.
void RunOnStack(std::size_t stackBytes, const std::function<void()>& body) {
  struct Job {
    const std::function<void()>* body;
    std::exception_ptr thrown;
  } job{&body, nullptr};
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, stackBytes), 0);
  pthread_t thread;
  const int created = pthread_create(
      &thread, &attributes,
      [](void* argument) -> void* {
        Job& running = *static_cast<Job*>(argument);
        try {
          (*running.body)();
        } catch (...) {
          running.thrown = std::current_exception();
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attributes);
  ASSERT_EQ(created, 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  if (job.thrown) std::rethrow_exception(job.thrown);
}

std::uintptr_t FrameAddress() {
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

// One visit on a screen of `length` lines: a screen that shows a line, asks for orders
// and waits for Enter, again and again, while the caller sends nothing but Enters.
struct Flood {
  int status = -1;
  std::string sent;
  std::size_t entersLeft = 0;
  double seconds = 0;  // from the first Enter to the end
  // The deepest the stack went below the visit's first frame, at any check of the
  // carrier (every pass of the line reader and every line written).
  std::size_t deepest = 0;
  // The stack went past kRunaway and the visit was stopped there.
  bool runaway = false;
};

// Not a std::exception, so that nothing in the door takes it for a failure of its own.
struct Runaway {};

// The thread's stack, and the depth at which a visit counts as runaway: far beyond the
// few kilobytes a page prompt needs, short of what would overflow.
constexpr std::size_t kStackBytes = 256 * 1024;
constexpr std::size_t kRunaway = kStackBytes / 2;

Flood FloodOfEnters(const std::string& length, std::size_t enters, double secondsPerClockRead) {
  FakeMachine machine;
  Door door(machine.Machine());
  DoorSys drop = ScenarioDrop();
  drop.screenLength = length;
  drop.minutes = "30";
  StartFrom(machine, door, ShortStart(drop));
  machine.Line().Type(std::string(enters, '\r'));
  machine.clock.stepPerRead = secondsPerClockRead;
  const double start = machine.clock.now;

  Flood flood;
  RunOnStack(kStackBytes, [&] {
    const std::uintptr_t top = FrameAddress();
    machine.Line().onStatusRead = [&](FakeLineState&) {
      const std::uintptr_t here = FrameAddress();
      const std::size_t depth = here < top ? top - here : 0;
      if (depth > flood.deepest) flood.deepest = depth;
      // Ends a runaway visit with a failure rather than a crash.
      if (depth > kRunaway) throw Runaway{};
    };
    try {
      flood.status = ExitStatusOf([&] {
        for (;;) {
          door.ShowInColour("Orders received.", Colour::kBrightWhite);
          door.EndLine();
          door.ShowInColour("Your orders? ", Colour::kYellow);
          door.ReadCallerLine();
          door.WaitForEnter();
        }
      });
    } catch (const Runaway&) {
      flood.runaway = true;
    }
  });
  flood.sent = machine.Line().sent;
  flood.entersLeft = machine.Line().incoming.size();
  flood.seconds = machine.clock.now - start;
  return flood;
}

TEST(PagingTest, AFloodOfEntersKeepsTheStackFlatAndTheIdleCallerIsSentBack) {
  for (const std::string& length : kScreenLengths) {
    SCOPED_TRACE("screen length " + length);
    const Flood few = FloodOfEnters(length, 100, 0);
    const Flood flood = FloodOfEnters(length, 30000, 0);
    for (const Flood* visit : {&few, &flood}) {
      EXPECT_FALSE(visit->runaway);
      EXPECT_EQ(visit->status, kExitNormal);
      EXPECT_EQ(visit->entersLeft, 0u);
      // The one read left waiting times out, and that ends the visit.
      EXPECT_TRUE(EndsWith(visit->sent, kTimeOut + "\r\n"));
      EXPECT_EQ(Count(visit->sent, kTimeOut), 1u);
      EXPECT_EQ(Count(visit->sent, "TIME LIMIT"), 0u);
      EXPECT_GE(visit->seconds, 301);
      EXPECT_LT(visit->seconds, 303);
    }
    // 300 times the Enters, the same depth: a prompt nested in a prompt would go deeper
    // with every Enter.
    EXPECT_LE(flood.deepest, few.deepest + 16 * 1024);
    if (length != "1") {
      EXPECT_GE(Count(flood.sent, kPrompt), 10000u);
    }
  }
}

TEST(PagingTest, TheTimeLimitEndsAFloodOfEnters) {
  for (const std::string& length : kScreenLengths) {
    SCOPED_TRACE("screen length " + length);
    // Every reading of the clock takes a little time, so the 29 minutes run out while the
    // caller is still sending Enters.
    const Flood flood = FloodOfEnters(length, 30000, 0.01);
    EXPECT_FALSE(flood.runaway);
    EXPECT_EQ(flood.status, kExitNormal);
    EXPECT_GT(flood.entersLeft, 0u);
    EXPECT_TRUE(EndsWith(flood.sent, kTimeLimit));
    EXPECT_EQ(Count(flood.sent, kTimeOut), 0u);
    EXPECT_GT(flood.seconds, 29 * 60);
    EXPECT_LT(flood.seconds, 29 * 60 + 5);
  }
}

// A remote session on a screen of this length; what start-up sent is forgotten.
struct PagedSession {
  explicit PagedSession(const std::string& length) {
    DoorSys drop = ScenarioDrop();
    drop.screenLength = length;
    StartFrom(machine, door, ShortStart(drop));
  }
  FakeMachine machine;
  Door door{machine.Machine()};
};

class SmallPageTest : public ::testing::Test {};

TEST_F(SmallPageTest, ThePromptsOwnLinesNeverRaiseAnotherPrompt) {
  struct Case {
    std::string length;
    int lineCount;  // when the prompt is raised
  };
  // For each page limit: the count a line leaves when it raises the prompt, the count one
  // below it, at which the prompt's own empty line reaches the limit, and 0, where a screen
  // raises a prompt of its own.
  const Case cases[] = {{"1", 0}, {"2", 0}, {"3", 1}, {"3", 0}, {"4", 2}, {"4", 1}, {"4", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("screen length " + c.length + ", line count " + std::to_string(c.lineCount));
    PagedSession session(c.length);
    FakeMachine& fresh = session.machine;
    Door& remote = session.door;
    fresh.Line().Type("\r\r");
    remote.SetLinesOnPage(c.lineCount);
    remote.MorePrompt();
    // One prompt, answered by one Enter; the second Enter is the next read's.
    EXPECT_CALLER_BYTES(fresh.Line().sent, "\r\n" + kPrompt + "\r\n");
    EXPECT_EQ(fresh.Line().incoming.size(), 1u);
    EXPECT_EQ(remote.LinesOnPage(), 0);
    EXPECT_FALSE(remote.Paging().NonStop());
  }
}

TEST_F(SmallPageTest, APromptRaisedByAnAnswersLineEndAnswersForThatRead) {
  // A page of one line: the answer's own line end fills it, and the prompt's answer is
  // what the read returns.
  PagedSession session("3");
  session.machine.Line().Type("ab\rn\r");
  EXPECT_EQ(session.door.ReadCallerLine(), "N");
  EXPECT_TRUE(session.door.Paging().NonStop());
  EXPECT_CALLER_BYTES(session.machine.Line().sent, "ab\r\n\r\n" + kPrompt + "n\r\n");
}

TEST_F(SmallPageTest, AWarningAtThePromptsAnswerRaisesNoPrompt) {
  // The answer's line end warns of the last minutes, and the warning's own empty line
  // reaches the limit of 2.
  for (const std::string& length : kScreenLengths) {
    SCOPED_TRACE("screen length " + length);
    PagedSession session(length);
    FakeMachine& fresh = session.machine;
    Door& remote = session.door;
    const double deadline = static_cast<double>(*remote.Time().Deadline());
    fresh.clock.now = deadline - 200;
    fresh.clock.At(deadline - 170, [&fresh] { fresh.Line().Type("\r"); });
    remote.SetLinesOnPage(0);
    remote.MorePrompt();
    EXPECT_CALLER_BYTES(fresh.Line().sent,
                        "\r\n" + kPrompt + "\r\n** You have 2 minutes remaining! **\n\x07\r\n");
    EXPECT_EQ(remote.LinesOnPage(), 0);
  }
}

TEST_F(SmallPageTest, AnIdleCallerIsSentBackAtTheFirstTimeOut) {
  struct Case {
    std::string typed, sent;
  };
  const Case cases[] = {
      {"", kTimeOut + "\r\n"},
      // The keys typed leave the line open, so the message follows them uncounted.
      {"ab", "ab" + kTimeOut},
  };
  for (const std::string& length : kScreenLengths) {
    for (const Case& c : cases) {
      SCOPED_TRACE("screen length " + length + ", typed \"" + c.typed + "\"");
      PagedSession session(length);
      FakeMachine& fresh = session.machine;
      Door& remote = session.door;
      fresh.Line().Type(c.typed);
      // Clear of every limit, so that the read's own prompt raises no page.
      remote.SetLinesOnPage(5);
      const double start = fresh.clock.now;
      EXPECT_EQ(ExitStatusOf([&] { remote.ReadCallerLine(); }), kExitNormal);
      EXPECT_CALLER_BYTES(fresh.Line().sent, c.sent);
      EXPECT_GE(fresh.clock.now, start + 301);
      EXPECT_LT(fresh.clock.now, start + 303);
      EXPECT_EQ(fresh.Line().events, (std::vector<std::string>{"open", "close"}));
    }
  }
}

TEST_F(SmallPageTest, AChatRaisesNoPromptInsideIt) {
  for (const std::string& length : kScreenLengths) {
    SCOPED_TRACE("screen length " + length);
    PagedSession session(length);
    FakeMachine& fresh = session.machine;
    Door& remote = session.door;
    // The sysop opens a chat during an answer, types two letters and closes it; the caller
    // then answers the prompt the chat leaves, and any page prompt after it.
    fresh.clock.At(fresh.clock.now + 1, [&fresh] {
      for (const Key& key : {Key::F7(), Key::Byte('h'), Key::Byte('i'), Key::F8()}) {
        fresh.console.keys.push_back(key);
      }
    });
    fresh.clock.At(fresh.clock.now + 2, [&fresh] { fresh.Line().Type("\r\r\r"); });
    remote.SetLinesOnPage(5);
    remote.ReadCallerLine();
    const std::string& sent = fresh.Line().sent;
    const std::size_t chatEnd = sent.find("Sysop CHAT Deactivated.");
    ASSERT_NE(chatEnd, std::string::npos) << sent;
    // Both letters reached the caller in the sysop's colour, and no prompt came between.
    EXPECT_NE(sent.find("\x1b[1;34;40mh\x1b[1;34;40mi"), std::string::npos) << sent;
    EXPECT_EQ(sent.substr(0, chatEnd).find("More:"), std::string::npos) << sent;
  }
}

TEST_F(SmallPageTest, NoExitStopsAtAPagePrompt) {
  const std::string forcedReturn =
      "\r\n\r\n" + kColour12 + "Sysop has requested that you return to " + kColour14 +
      "Test BBS\r\n\r\n\r\n" + kColour15 +
      "\xae Closing Door and Returning you to your BBS -- Please Wait \xaf\r\n";
  const std::string errorTrap =
      "File not found\r\nPlease notify SYSOP: Pgm failure in Korvanth\r\nError  53 in line  "
      "0\r\n\r\n" +
      kColour15 + kClosingDoor + "\r\n";
  struct Case {
    std::string exit;
    // Brings the exit about, within a second, while the caller sends nothing more.
    std::function<void(FakeMachine&, Door&)> run;
    int status;
    // Everything the caller receives, or its end where earlier lines vary with the page.
    std::string sent;
    bool whole;
  };
  const Case cases[] = {
      {"forced return during a read",
       [](FakeMachine& m, Door& d) {
         m.clock.At(m.clock.now + 1, [&m] { m.console.keys.push_back(Key::F10()); });
         // Clear of every limit, so that the read's own prompt raises no page.
         d.SetLinesOnPage(5);
         d.ReadCallerLine();
       },
       kExitNormal, forcedReturn, true},
      {"forced return at a page prompt",
       [](FakeMachine& m, Door& d) {
         m.clock.At(m.clock.now + 1, [&m] { m.console.keys.push_back(Key::F10()); });
         d.SetLinesOnPage(0);
         d.MorePrompt();
       },
       kExitNormal, "\r\n" + kPrompt + forcedReturn, true},
      {"time limit at the answer",
       [](FakeMachine& m, Door& d) {
         // The answer comes a second after the deadline, which the read begins too close
         // to for a warning (under a minute left).
         d.Time().SetDeadline(d.Now());
         m.clock.At(m.clock.now + 1, [&m] { m.Line().Type("\r"); });
         d.SetLinesOnPage(5);
         d.ReadCallerLine();
       },
       kExitNormal, kTimeLimit, false},
      {"lost carrier at a page prompt",
       [](FakeMachine& m, Door& d) {
         m.clock.At(m.clock.now + 1, [&m] { m.Line().carrier = false; });
         d.SetLinesOnPage(0);
         d.MorePrompt();
       },
       kExitNormal, "\r\n" + kPrompt, true},
      {"error trap",
       [](FakeMachine&, Door& d) {
         d.SetLinesOnPage(0);
         d.ErrorTrap(kFileNotFound, 0);
       },
       kExitErrorTrap, errorTrap, true},
  };
  for (const std::string& length : kScreenLengths) {
    for (const Case& c : cases) {
      SCOPED_TRACE("screen length " + length + ": " + c.exit);
      PagedSession session(length);
      FakeMachine& fresh = session.machine;
      Door& remote = session.door;
      const double start = fresh.clock.now;
      EXPECT_EQ(ExitStatusOf([&] { c.run(fresh, remote); }), c.status);
      const std::string& sent = fresh.Line().sent;
      if (c.whole) {
        EXPECT_CALLER_BYTES(sent, c.sent);
      } else {
        EXPECT_TRUE(EndsWith(sent, c.sent)) << sent;
        EXPECT_EQ(Count(sent, kPrompt), 0u);
      }
      // Ended there and then, not by a time-out at a prompt nobody answers.
      EXPECT_LE(fresh.clock.now, start + 2);
      EXPECT_EQ(fresh.Line().events.back(), "close");
    }
  }
}

}  // namespace
}  // namespace zq::test
