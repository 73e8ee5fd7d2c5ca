// The debriefing: the hit class, the points, the total and the question of another mission.
#include <gtest/gtest.h>

#include "game/screens.h"
#include "tests/scenario/game_scenario.h"
#include "tests/support/caller_bytes.h"
#include "tests/support/screen_picture.h"
#include "tests/support/sessions.h"

namespace zq::test {
namespace {

// Plays the debriefing against scripted answers and a scripted die, then checks the bytes sent,
// the points, the running total and the targets left standing. The fixture's tests go through
// Debrief, which runs the screen once and hands back the screen it chose to follow. The game
// carries over between such calls within a test, so a loop must reset whatever an earlier round
// changed. The last test drives a whole session from typed keys instead and reads the score file
// it leaves.
constexpr double kDirect = 0.1;
constexpr double kPartial = 0.5;
constexpr double kMissed = 0.9;

const std::string kAnotherMission = At(12, 28) + kColour15 + "Another mission (" + kColour9 + "Y" +
                                    kColour15 + "/" + kColour9 + "N" + kColour15 + ")? " + kColour9;

// The lead brings its own indent and trailing space, and the points arrive already grouped with
// commas; only colours and punctuation are added here.
std::string ResultRow(const std::string& lead, const std::string& word, const std::string& points) {
  return kColour15 + lead + kColour12 + word + kColour15 + "!  " + kColour10 + points + kColour15 +
         " Points.\r\n";
}

class DebriefingTest : public GameScenario {
 protected:
  void SetUp() override {
    StartRemote(visit.machine, visit.door);
    ResetTargets(game);
    // A total above zero shows that points are added to it and do not replace it: 2,500 points
    // must give 7,500.
    game.callerTotal = 5000;
    Line().sent.clear();
  }
  // The answers must match the prompts exactly: the first line is for the ENTER pause, the rest
  // for the question of another mission. A leftover line fails the test, as does any seed count
  // but one, hence the clearing of the seeds. The sent bytes and the total are left to the caller
  // to reset.
  Next::Run Debrief(double die, const std::string& answers) {
    visit.machine.random.values.assign({die});
    visit.machine.random.seeds.clear();
    Line().Type(answers);
    const Next::Run next = DebriefMission(game).run;
    EXPECT_TRUE(Line().incoming.empty()) << "answers left over";
    EXPECT_EQ(visit.machine.random.seeds.size(), 1u);
    return next;
  }
};

TEST_F(DebriefingTest, ThePageReportsTheMissionAndAsksForAnother) {
  game.choice = {"Iraq", "Mosul", "Airbase", 10000};
  EXPECT_EQ(Debrief(kPartial, "seen\rn\r"), &FinishGame);
  const std::string expected =
      ClearScreenBytes() + At(2, 31) + kColour11 + "MISSION DEBRIEFING\r\n" + At(3, 31) + kColour9 +
      Repeat(205, 18) + "\r\n" + " \r\n" + kColour15 +
      "     A squadron of ZQ-3Gs departed base today for Mosul, Iraq\r\n" + kColour15 +
      "     with orders to destroy Airbase nearby.  The following is your\r\n" + kColour15 +
      "     mission score:\r\n" + " \r\n" +
      ResultRow("          Target scored a ", "PARTIAL HIT", "2,500") + " \r\n" + kColour15 +
      "     Fair work Commander John Doe!\r\n" + " \r\n" + kColour15 + "Press [" + kColour10 +
      "ENTER" + kColour15 + "] to continue..." + "seen\r\n" + ClearScreenBytes() + kAnotherMission +
      "n\r\n";
  EXPECT_CALLER_BYTES(Line().sent, expected);
  // The question alone on its page.
  EXPECT_TRUE(ScreenShows(Screen(), 1,
                          Stacked({BlankRows(11),
                                   {"                           Another mission (Y/N)? n"},
                                   BlankRows(11)})));
  EXPECT_EQ(game.callerTotal, 7500);
}

// A partial hit pays a quarter of the value, so 1,000,000 gives 250,000 and 100 gives 25. A miss
// pays nothing and also changes the lead from "scored a" to "was".
TEST_F(DebriefingTest, EachHitClassTurnsTheValueIntoItsPoints) {
  const struct {
    double die;
    const char* target;
    float value;
    const char* lead;
    const char* word;
    const char* pointsText;
    double points;
    const char* remark;
  } cases[] = {
      {.die = kDirect,
       .target = "Da Boss Man",
       .value = 1000000,
       .lead = "          Target scored a ",
       .word = "DIRECT HIT",
       .pointsText = "1,000,000",
       .points = 1000000,
       .remark = "     Good work Commander "},
      {.die = kPartial,
       .target = "Da Boss Man",
       .value = 1000000,
       .lead = "          Target scored a ",
       .word = "PARTIAL HIT",
       .pointsText = "250,000",
       .points = 250000,
       .remark = "     Fair work Commander "},
      {.die = kMissed,
       .target = "Da Boss Man",
       .value = 1000000,
       .lead = "          Target was ",
       .word = "COMPLETELY MISSED",
       .pointsText = "0",
       .points = 0,
       .remark = "     Poor work Commander "},
      {.die = kDirect,
       .target = "SAM Launcher",
       .value = 100,
       .lead = "          Target scored a ",
       .word = "DIRECT HIT",
       .pointsText = "100",
       .points = 100,
       .remark = "     Good work Commander "},
      {.die = kPartial,
       .target = "SAM Launcher",
       .value = 100,
       .lead = "          Target scored a ",
       .word = "PARTIAL HIT",
       .pointsText = "25",
       .points = 25,
       .remark = "     Fair work Commander "},
      {.die = kMissed,
       .target = "SAM Launcher",
       .value = 100,
       .lead = "          Target was ",
       .word = "COMPLETELY MISSED",
       .pointsText = "0",
       .points = 0,
       .remark = "     Poor work Commander "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " " + c.word);
    // SetUp runs once for all the cases, so the bytes and the total of the case before must go.
    // The targets need no refill, as the answer N strikes none.
    Line().sent.clear();
    game.callerTotal = 5000;
    game.choice = {"Jordan", "Amman", c.target, c.value};
    EXPECT_EQ(Debrief(c.die, "\rN\r"), &FinishGame);
    EXPECT_TRUE(Sent("     mission score:\r\n \r\n" + ResultRow(c.lead, c.word, c.pointsText) +
                     " \r\n" + kColour15 + c.remark + "John Doe!\r\n"));
    EXPECT_EQ(game.MissionPoints, c.points);
    EXPECT_EQ(game.callerTotal, 5000 + c.points);
  }
}

// Two answers are refused before the "n", all within one call of the screen. A direct hit on 1,000
// must still leave 6,000, not 8,000 after three askings.
TEST_F(DebriefingTest, TheTotalIsAddedOnceHoweverOftenTheQuestionIsAsked) {
  game.choice = {"Iran", "Tehran", "Depot", 1000};
  EXPECT_EQ(Debrief(kDirect, "\ryes\rq\rn\r"), &FinishGame);
  EXPECT_EQ(game.callerTotal, 6000);
  // The blanks wipe the row before the question returns; without them the end of "yes" would stay
  // visible behind the shorter "q".
  const std::string blankRow = At(12, 1) + Blanks(79) + "\r\n";
  EXPECT_TRUE(Sent(kAnotherMission + "yes\r\n" + kBell + blankRow + kAnotherMission + "q\r\n" +
                   kBell + blankRow + kAnotherMission + "n\r\n"));
  // "N" ends the game without striking anything.
  EXPECT_TRUE(IsTargetAvailable(game, "4"));
}

TEST_F(DebriefingTest, OnlyADirectHitStrikesTheTargetBeforeTheNextMission) {
  const struct {
    double die;
    const char* answer;
    bool struck;
  } cases[] = {
      {kDirect, "Y", true}, {kDirect, "y", true}, {kPartial, "y", false}, {kMissed, "Y", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.die);
    // The first two cases strike the Bunker, key 2, so without a refill the partial hit after them
    // would find it already gone.
    ResetTargets(game);
    game.choice = {"Iraq", "Baghdad", "Bunker", 500};
    EXPECT_EQ(Debrief(c.die, std::string("\r") + c.answer + "\r"), &MissionSelection);
    EXPECT_EQ(IsTargetAvailable(game, "2"), !c.struck);
    for (const char* other : {"1", "3", "4", "5"}) EXPECT_TRUE(IsTargetAvailable(game, other));
  }
}

TEST_F(DebriefingTest, ADirectHitOnTheLastTargetEndsTheGame) {
  for (const char* name : {"Airbase", "Bunker", "Da Boss Man", "SAM Launcher"}) {
    StrikeTarget(game, name);
  }
  game.choice = {"Jordan", "Madaba", "Depot", 1000};
  // A partial hit leaves the last target standing, so the game goes on.
  EXPECT_EQ(Debrief(kPartial, "\rY\r"), &MissionSelection);
  EXPECT_FALSE(AllTargetsStruck(game));

  // Four targets are already struck, so this hit takes the fifth, and even the answer Y leads to
  // FinishGame. The 250 points of the partial hit stay in the total.
  EXPECT_EQ(Debrief(kDirect, "\rY\r"), &FinishGame);
  EXPECT_TRUE(AllTargetsStruck(game));
  EXPECT_EQ(game.callerTotal, 5000 + 250 + 1000);
}

// The whole visit from the score file to the closing page: two missions, the points of
// both saved once, and the target of the direct hit gone from the second selection.
TEST(DebriefingVisitTest, TheMissionsPointsReachTheScoreFile) {
  Visit visit;
  WriteRemoteSetup(visit.machine.dir);
  visit.machine.dir.Write("ZQ-3.SCO", "\"\",0\r\n\"John Doe\",1500,\"05-13-1992\"\r\n");
  // Fighters on neither leg, then a direct hit; then a partial hit on the depot.
  visit.machine.random.values.assign({0.75, 0.75, 0.1, 0.75, 0.75, 0.5});
  // The last ENTER passes the debriefing pause, so the y or n typed after it answers the question
  // of another mission.
  const std::string mission = "d\ra\rb\rr\r\r\r";
  visit.machine.Line().Type("1\r" + std::string("2\r3\r1\r\ry\r") + mission + "y\r" +
                            "2\r3\r1\r4\r\ry\r" + mission + "n\rn\r\r");
  StartOptions options;
  options.argument = "ZQ-3.CFG";

  EXPECT_EQ(RunGame(visit.door, options, {LoadScoreFile}), kExitNormal);

  const std::string& sent = visit.machine.Line().sent;
  EXPECT_TRUE(visit.machine.Line().incoming.empty());
  // The struck airbase's key was refused in the second selection.
  EXPECT_NE(sent.find("]uit. " + kColour9 + "1\r\n" + kBell), std::string::npos);
  // The 1,500 on file, 10,000 for the airbase and a quarter of 1,000 for the depot make 11,750.
  // Saving the points twice would give more.
  EXPECT_EQ(visit.machine.dir.Read("ZQ-3.SCO"), "\"\",0\r\n\"John Doe\",11750,\"05-14-1992\"\r\n");
}

}  // namespace
}  // namespace zq::test
