// What the line writes and when: the door sends into a line that gathers, and flushes it
// (and puts the sysop's view on the terminal) before every wait and before the line is
// released; the waits themselves last until a key
// or a deadline on a line that reports a hang-up, and a second on one that must be polled.
#include <gtest/gtest.h>

#include <numeric>

#include "game/game.h"
#include "game/screens.h"
#include "tests/scenario/door_scenario.h"
#include "tests/support/exit_status.h"
#include "tests/support/sessions.h"

namespace zq::test {
namespace {

// A remote session on the fakes with what its line wrote so far forgotten.
struct Rig {
  Rig() {
    StartFrom(machine, door, ShortStart());
    FakeLineState& line = machine.Line();
    line.gathered.clear();
    line.writes.clear();
  }
  // Notes what the line still held back, and whether the sysop's view had everything
  // drawn on it, each time something began to wait or pause.
  void RecordGatheredAtWaits() {
    machine.clock.onWait = [this] {
      gatheredAtWaits.push_back(machine.Line().gathered);
      presentedAtWaits.push_back(machine.console.AllPresented());
    };
  }
  void ExpectNothingHeldBackAtAnyWait() const {
    for (std::size_t i = 0; i < gatheredAtWaits.size(); ++i) {
      EXPECT_EQ(gatheredAtWaits[i], "") << "wait " << i;
      EXPECT_TRUE(presentedAtWaits[i]) << "the sysop's view was behind at wait " << i;
    }
  }
  std::string Sent() const { return machine.opener.state->sent; }
  std::string Written() const {
    const auto& writes = machine.opener.state->writes;
    return std::accumulate(writes.begin(), writes.end(), std::string());
  }
  void CallerTypes(double when, std::string text) {
    machine.clock.At(when, [this, text] { machine.Line().Type(text); });
  }
  int Run(const std::function<void()>& body) { return RunAsTheRunLoop(door, body); }

  FakeMachine machine;
  Door door{machine.Machine()};
  std::vector<std::string> gatheredAtWaits;
  std::vector<bool> presentedAtWaits;
};

TEST(GatheredOutput, APageGoesOutInOneWriteAndEachEchoBeforeTheNextWait) {
  Rig t;
  FakeMachine& machine = t.machine;
  Door& door = t.door;
  t.RecordGatheredAtWaits();
  const double start = machine.clock.now;
  t.CallerTypes(start + 5, "a");
  t.CallerTypes(start + 9, "b");
  t.CallerTypes(start + 12, "\r");

  door.ClearScreen();
  door.PutItem(Positioning::kEscapePrefix, 5, 10, "Target Area: Baghdad", Colour::kYellow);
  door.ShowInColour("Your orders? ", Colour::kBrightWhite);
  const std::string page = t.Sent();
  const std::string answer = door.ReadCallerLine();

  EXPECT_EQ(answer, "ab");
  ASSERT_GE(machine.Line().writes.size(), 3u);
  // The page, up to and with the prompt, is the first write; each echo is a write of its
  // own, made before the wait for the next key.
  EXPECT_EQ(machine.Line().writes[0], page);
  EXPECT_EQ(machine.Line().writes[1], "a");
  EXPECT_EQ(machine.Line().writes[2], "b");
  t.ExpectNothingHeldBackAtAnyWait();
  // Nothing is lost or reordered on the way: the writes so far are every byte sent.
  door.FlushOutput();
  EXPECT_EQ(t.Written(), t.Sent());
}

TEST(GatheredOutput, APauseShowsWhatWasDrawnBeforeIt) {
  Rig t;
  t.RecordGatheredAtWaits();
  t.door.ShowInColour("Bombs away!", Colour::kLightRed);
  t.door.Pause(0.3);
  EXPECT_EQ(t.machine.clock.pausedSeconds, 0.3);
  ASSERT_EQ(t.gatheredAtWaits.size(), 1u);
  t.ExpectNothingHeldBackAtAnyWait();
  EXPECT_NE(t.Sent(), "");
  EXPECT_EQ(t.Written(), t.Sent());
}

TEST(GatheredOutput, AWholeMissionPausesAndWaitsWithNothingHeldBack) {
  // The flight's animation pauses between its frames; every pause and every prompt of a
  // mission must find the line flushed.
  Visit visit;
  StartRemote(visit.machine, visit.door);
  ResetTargets(visit.game);
  visit.game.choice = {"Iraq", "Basra", "Da Boss Man", 1000000};
  std::vector<std::string> gatheredAtWaits;
  std::vector<bool> presentedAtWaits;
  visit.machine.clock.onWait = [&] {
    gatheredAtWaits.push_back(visit.machine.Line().gathered);
    presentedAtWaits.push_back(visit.machine.console.AllPresented());
  };
  visit.machine.random.values.assign({0.75, 0.75});
  ASSERT_EQ(DrawFlightDeck(visit.game).run, &FlyMission);
  visit.machine.Line().Type("d\ra\rb\rr\rok\r");
  EXPECT_EQ(FlyMission(visit.game).run, &DebriefMission);
  EXPECT_GT(visit.machine.clock.pausedSeconds, 0);
  EXPECT_GT(gatheredAtWaits.size(), 5u);
  for (std::size_t i = 0; i < gatheredAtWaits.size(); ++i) {
    EXPECT_EQ(gatheredAtWaits[i], "") << "wait " << i;
    EXPECT_TRUE(presentedAtWaits[i]) << "the sysop's view was behind at wait " << i;
  }
}

TEST(GatheredOutput, EveryExitFlushesBeforeTheLineIsReleased) {
  struct Case {
    const char* name;
    std::function<void(Rig&)> exit;
    std::string lastBytes;  // how the last write ends
  };
  const Case cases[] = {
      {"the closing", [](Rig& t) { t.door.CloseDoor(); }, "\xaf\r\n"},
      {"the sysop's return", [](Rig& t) { t.door.ForcedReturn(); }, "\xaf\r\n"},
      {"the input time-out", [](Rig& t) { t.door.ReadCallerLine(); }, "Returning to BBS.\r\n"},
      {"the time limit",
       [](Rig& t) {
         t.machine.clock.Advance(2 * 3600);
         t.door.EndLine();
       },
       "TIME LIMIT EXCEEDED!\r"},
      {"the error trap", [](Rig& t) { t.door.ErrorTrap(kFileNotFound, kAtLoadScoreFile); },
       "\xaf\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig t;
    EXPECT_EQ(t.Run([&] { c.exit(t); }),
              c.name == std::string("the error trap") ? kExitErrorTrap : kExitNormal);
    const FakeLineState& line = t.machine.Line();
    EXPECT_FALSE(line.open);
    EXPECT_EQ(line.gatheredAtClose, "");
    ASSERT_FALSE(line.writes.empty());
    EXPECT_TRUE(line.writes.back().ends_with(c.lastBytes)) << line.writes.back();
    EXPECT_EQ(t.Written(), t.Sent());
    EXPECT_TRUE(t.machine.console.AllPresented()) << "the sysop's view missed the last page";
  }
}

TEST(GatheredOutput, AFailedGatheredWriteIsAFailedSend) {
  // Whether the failure comes at the send or only at the gathered write, the error trap
  // records the same failure, the line is handed back once, and the
  // session ends as a failure.
  for (const bool atFlush : {false, true}) {
    SCOPED_TRACE(atFlush ? "at the gathered write" : "at the send");
    Rig t;
    FakeLineState& line = t.machine.Line();
    (atFlush ? line.failFlushes : line.failSends) = true;
    const int status = t.Run([&] { t.door.CloseDoor(); });
    EXPECT_EQ(status, kExitErrorTrap);
    const std::string log = t.machine.dir.Read("DPERR.LOG");
    EXPECT_NE(log.find("Korvanth ERROR 57 at line 31 on "), std::string::npos) << log;
    EXPECT_EQ(std::count(line.events.begin(), line.events.end(), "close"), 1);
    EXPECT_EQ(line.events.back(), "close");
    EXPECT_FALSE(t.door.LineOpen());
  }
}

TEST(GatheredOutput, HowLongAWaitMayLastFollowsTheLine) {
  // A line that reports a hang-up itself: the prompt's wait lasts until its time-out, the
  // chat's until a key. A serial port, whose lost carrier wakes nothing: a second.
  struct Case {
    const char* name;
    bool needsPolling;
    double promptLimit;
    std::size_t promptWaits;  // for a key 40 s after the prompt
    double chatLimit;
  };
  for (const Case& c : {Case{"pseudo-terminal", false, 301, 1, kNoTimeLimit},
                        Case{"serial port", true, 1, 40, 1}}) {
    SCOPED_TRACE(c.name);
    Rig t;
    t.machine.Line().needsPolling = c.needsPolling;
    t.machine.Line().waitDescriptor = 7;
    const double start = t.machine.clock.now;
    t.CallerTypes(start + 40, "\r");
    t.door.ReadCallerLine();
    // Before its first byte the door looks once, waiting no time.
    ASSERT_GE(t.machine.clock.waitLimits.size(), 2u);
    EXPECT_EQ(t.machine.clock.waitLimits.front(), 0);
    EXPECT_EQ(t.machine.clock.waitLimits[1], c.promptLimit);
    EXPECT_EQ(t.machine.clock.waitLimits.size(), c.promptWaits + 1);

    t.machine.clock.waitLimits.clear();
    t.machine.clock.At(t.machine.clock.now + 30,
                       [&t] { t.machine.console.keys.push_back(Key::F8()); });
    t.machine.console.keys.push_back(Key::F7());
    t.door.EndLine();
    ASSERT_FALSE(t.machine.clock.waitLimits.empty());
    EXPECT_EQ(t.machine.clock.waitLimits.front(), c.chatLimit);
  }
}

}  // namespace
}  // namespace zq::test
