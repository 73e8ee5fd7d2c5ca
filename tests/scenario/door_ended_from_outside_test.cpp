// SIGHUP and SIGTERM as the door sees them: the console says the program is to end, and
// the next carrier check ends the session as a lost carrier does, with a caller or without.
#include <gtest/gtest.h>

#include "tests/scenario/door_scenario.h"
#include "tests/support/exit_status.h"
#include "tests/support/screen_picture.h"

namespace zq::test {
namespace {

struct Case {
  const char* name;
  const char* argument;
  // Row 5 of the local screen once the game has ended, alone on the screen.
  std::string row5;
  std::string sent;
  std::vector<std::string> lineEvents;
};

TEST(DoorEndedFromOutside, AtAPromptEndsAsALostCarrier) {
  const Case cases[] = {
      // Nothing to report and nothing to hand back: the prompt stays as it was.
      {"LOCAL", "LOCAL", "Name?", "", {}},
      {"with a caller",
       "ZQ-3.CFG",
       std::string(20, ' ') + "Carrier Dropped - Returning to Test BBS",
       "Name? ",
       {"open", "close"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMachine machine;
    EndingConsole console;
    Door door(
        {machine.screen, console, machine.clock, machine.random, machine.files, machine.opener});
    StartFrom(machine, door, ShortStart(), Arg(c.argument));
    machine.screen.MoveCursor(5, 1);
    door.EmitLine("Name? ", Ending::kNone);
    const double start = machine.clock.now;
    machine.clock.At(start + 30, [&console] { console.ended = true; });

    EXPECT_EQ(ExitStatusOf([&] { door.ReadCallerLine(); }), kExitNormal);

    // Gone at once, long before the answer's time-out.
    EXPECT_LT(machine.clock.now, start + 32);
    EXPECT_TRUE(ScreenShows(machine.screen, 1, Stacked({BlankRows(4), {c.row5}, BlankRows(18)})));
    EXPECT_CALLER_BYTES(machine.Line().sent, c.sent);
    EXPECT_EQ(machine.Line().events, c.lineEvents);
    EXPECT_FALSE(machine.dir.Exists("DPERR.LOG"));
  }
}

}  // namespace
}  // namespace zq::test
