// The flight deck, the mission sequence and the die.
#include <gtest/gtest.h>

#include "game/screens.h"
#include "tests/scenario/game_scenario.h"
#include "tests/support/caller_bytes.h"
#include "tests/support/screen_picture.h"
#include "tests/support/sessions.h"

namespace zq::test {
namespace {

// Checks what a remote caller is sent, and what the local screen then holds, when the flight deck
// is drawn and a mission is flown over it with scripted answers and dice. The helpers below build
// the expected bytes piece by piece, and the tests compare them with the start, the end or a
// stretch of the sent stream. A flight always needs the deck drawn first, since FlyMission then
// recolours single cells of it. The step FlyMission returns tells how the flight ended:
// DebriefMission once the bombs are dropped, FinishGame when the caller turns back before that.
const std::string kLamp = "\xB2";

// Builds one frame row from a left wall, a one-column cell, a divider, w fill characters and a
// right wall, so the row is w + 4 columns wide. Top(10) is 14 wide and covers columns 5 to 18 on
// the deck. The numbers are codes in the DOS character set, which the pictures below reach through
// Cp437.
std::string Frame(unsigned char left, unsigned char cell, unsigned char divider, unsigned char fill,
                  unsigned char right, int w) {
  return Repeat(left, 1) + Repeat(cell, 1) + Repeat(divider, 1) + Repeat(fill, w) +
         Repeat(right, 1);
}
std::string Top(int w) {
  return Frame(218, 196, 194, 196, 191, w);
}
std::string Entry(int w) {
  return Frame(179, ' ', 179, ' ', 179, w);
}
// The row between two entries of the same panel; its w must equal that of the Top, Entry and
// Bottom around it or the walls no longer line up.
std::string Separator(int w) {
  return Frame(195, 196, 197, 196, 180, w);
}
std::string Bottom(int w) {
  return Frame(192, 196, 193, 196, 217, w);
}

// Joins coloured pieces by putting each colour's bytes before its text. The colours are passed by
// pointer, so each must be a string that outlives the call, as the named colour constants do.
std::string Pieces(std::initializer_list<std::pair<std::string, const std::string*>> pieces) {
  std::string bytes;
  for (const auto& [text, colour] : pieces) bytes += *colour + text;
  return bytes;
}

// The visible text is 38 columns wide, so the 40 blanks that wipe it also cover an answer of up to
// two characters.
const std::string kReadyPrompt = Pieces({{"(Enter [", &kColour15},
                                         {"D", &kColour9},
                                         {"]epart or [", &kColour15},
                                         {"R", &kColour9},
                                         {"]eturn to Base). ", &kColour15},
                                         {"", &kColour9}});
const std::string kArmingPrompt = Pieces({{"(Enter [", &kColour15},
                                          {"A", &kColour9},
                                          {"]rm) or [", &kColour15},
                                          {"R", &kColour9},
                                          {"]eturn to Base). ", &kColour15},
                                          {"", &kColour9}});

// An item: positioned, shown in its colour, its line ended.
std::string Item(int row, int column, const std::string& text, const std::string& colour) {
  return At(row, column) + colour + text + "\r\n";
}

// Messages stand on row 16, and the line end leaves the cursor at the start of row 17, where a
// prompt can follow without being positioned.
std::string Message(const std::string& text) {
  return At(16, 1) + kColour15 + text + "\r\n";
}
// Wipes the message alone; whatever is on row 17 stays.
std::string ClearRow16() {
  return At(16, 1) + Blanks(40) + "\r\n";
}
// Wipes rows 16 and 17 with a single positioning, the second row being reached by the first one's
// line end. Places where the game positions each row separately must be spelt out instead, because
// the bytes differ.
std::string ClearArea(int w) {
  return At(16, 1) + Blanks(w) + "\r\n" + Blanks(w) + "\r\n";
}

// Values that make a two-sided die fall on 1 and on 2, since the border lies at 0.5, as the die's
// own test shows. A 1 brings fighters on that leg and a 2 leaves it quiet.
constexpr double kDieOne = 0.25;
constexpr double kDieTwo = 0.75;
// The seconds a whole flight, out and back, holds its messages on the screen, with or
// without fighters.
constexpr double kFlightPauses = 5.4;

// Gives each test a remote visit with a chosen mission, so that a flight can run without going
// through the selection.
class MissionTest : public GameScenario {
 protected:
  void SetUp() override { Start({}); }
  // The choice stands in for what the selection would have left behind. The total of 1234 is an
  // arbitrary mark by which a test can tell that a flight did not touch it.
  void Start(const DoorSys& drop) {
    StartRemote(visit.machine, visit.door, drop);
    ResetTargets(game);
    game.choice = {"Iraq", "Basra", "Da Boss Man", 1000000};
    game.callerTotal = 1234;
    // Drops what the start of the visit sent, so that comparisons with the beginning of the stream
    // begin at the deck.
    Line().sent.clear();
  }
  // Draws the deck, then flies with these answers and dice.
  Next::Run Fly(const std::string& answers, std::initializer_list<double> dice = {}) {
    // The dice are used in the order of the legs: first the way out, then the way home.
    visit.machine.random.values.assign(dice);
    visit.machine.random.seeds.clear();
    EXPECT_EQ(DrawFlightDeck(game).run, &FlyMission);
    // From here on the record holds the flight alone, so no test that uses Fly can find the deck's
    // own bytes in it.
    Line().sent.clear();
    // The pauses are counted from zero for each flight, which lets one test fly several times and
    // compare each sum by itself.
    visit.machine.clock.pausedSeconds = 0;
    Line().Type(answers);
    const Next::Run next = FlyMission(game).run;
    // A leftover answer means that the flight asked fewer questions than the script expects, so
    // the later answers may have gone to the wrong prompts.
    EXPECT_TRUE(Line().incoming.empty()) << "answers left over";
    return next;
  }
};

TEST_F(MissionTest, TheFlightDeckShowsTheMissionAndThePanelsInTheirFirstState) {
  EXPECT_EQ(DrawFlightDeck(game).run, &FlyMission);
  // The area is shown as city, then country, and the value with thousands separators. The weapons
  // frame is sent as whole rows that start with four blanks at column 1, without positioning each
  // row.
  const std::string header =
      ClearScreenBytes() + At(2, 2) + kColour15 + "Target Area: " + kColour9 + "Basra, Iraq\r\n" +
      At(3, 2) + kColour15 + "Target: " + kColour6 + "Da Boss Man\r\n" + At(4, 2) + kColour15 +
      "Target Value: " + kColour2 + "1,000,000\r\n" + At(6, 5) + kColour15 + "Weapons\r\n" +
      kColour15 + "    " + Top(10) + "\r\n" + kColour15 + "    " + Entry(10) + "\r\n";
  EXPECT_EQ(Line().sent.substr(0, header.size()), header);
  // The command is spelt "Missles" when the deck is drawn; a later test relies on the other
  // spelling that appears once it is used against fighters on the way home.
  EXPECT_TRUE(Sent(At(10, 29) + kColour7 + "Launch Missles\r\n"));

  // The lamps in 2 and the commands' letters in 2, their texts in 7, the frames in 15.
  EXPECT_TRUE(ScreenShows(
      Screen(), 2,
      {
          " Target Area: Basra, Iraq",
          " Target: Da Boss Man",
          " Target Value: 1,000,000",
          "",
          "    Weapons             W. S. O.                 Navigator",
          Cp437("    ┌─┬──────────┐      ┌─┬────────────────┐     ┌─┬──────────────────┐"),
          Cp437("    │▓│ Bombs    │      │B│ Drop Bombs     │     │D│ Depart to Target │"),
          Cp437("    ├─┼──────────┤      ├─┼────────────────┤     ├─┼──────────────────┤"),
          Cp437("    │▓│ E.C.M.   │      │M│ Launch Missles │     │R│ Return to Base   │"),
          Cp437("    ├─┼──────────┤      └─┴────────────────┘     └─┴──────────────────┘"),
          Cp437("    │▓│ Missiles │"),
          Cp437("    └─┴──────────┘"),
      },
      {
          ".FFFFFFFFFFFF.99999999999",
          ".FFFFFFF.66666666666",
          ".FFFFFFFFFFFFF.222222222",
          "",
          "....FFFFFFF.............FFFFFFFF.................FFFFFFFFF",
          "....FFFFFFFFFFFFFF......FFFFFFFFFFFFFFFFFFFF.....FFFFFFFFFFFFFFFFFFFFFF",
          "....F2F.77777....F......F2F.7777777777.....F.....F2F.7777777777777777.F",
          "....FFFFFFFFFFFFFF......FFFFFFFFFFFFFFFFFFFF.....FFFFFFFFFFFFFFFFFFFFFF",
          "....F2F.777777...F......F2F.77777777777777.F.....F2F.77777777777777...F",
          "....FFFFFFFFFFFFFF......FFFFFFFFFFFFFFFFFFFF.....FFFFFFFFFFFFFFFFFFFFFF",
          "....F2F.77777777.F",
          "....FFFFFFFFFFFFFF",
      }));
}

// Pins the order of the pieces, which the finished picture cannot show: each panel sends its
// title, then its empty frame, then its lamps or letters and their texts.
TEST_F(MissionTest, TheFlightDeckPanelsReachTheCallerPieceByPiece) {
  EXPECT_EQ(DrawFlightDeck(game).run, &FlyMission);
  std::string panels = Item(6, 5, "Weapons", kColour15);
  for (const std::string& row :
       {Top(10), Entry(10), Separator(10), Entry(10), Separator(10), Entry(10), Bottom(10)}) {
    panels += kColour15 + "    " + row + "\r\n";
  }
  // In every panel the lamp or letter stands one column right of the frame's left edge and the
  // text four columns right of it: 5, 6 and 9 here, then 25, 26 and 29, then 50, 51 and 54.
  panels += Item(8, 6, kLamp, kColour2) + Item(8, 9, "Bombs", kColour7) +
            Item(10, 6, kLamp, kColour2) + Item(10, 9, "E.C.M.", kColour7) +
            Item(12, 6, kLamp, kColour2) + Item(12, 9, "Missiles", kColour7);
  // Unlike the weapons, this panel and the navigator's have each frame row positioned on its own,
  // since they stand beside something already drawn.
  panels += Item(6, 25, "W. S. O.", kColour15) + Item(7, 25, Top(16), kColour15) +
            Item(8, 25, Entry(16), kColour15) + Item(9, 25, Separator(16), kColour15) +
            Item(10, 25, Entry(16), kColour15) + Item(11, 25, Bottom(16), kColour15) +
            Item(8, 26, "B", kColour2) + Item(8, 29, "Drop Bombs", kColour7) +
            Item(10, 26, "M", kColour2) + Item(10, 29, "Launch Missles", kColour7);
  panels += Item(6, 50, "Navigator", kColour15) + Item(7, 50, Top(18), kColour15) +
            Item(8, 50, Entry(18), kColour15) + Item(9, 50, Separator(18), kColour15) +
            Item(10, 50, Entry(18), kColour15) + Item(11, 50, Bottom(18), kColour15) +
            Item(8, 51, "D", kColour2) + Item(8, 54, "Depart to Target", kColour7) +
            Item(10, 51, "R", kColour2) + Item(10, 54, "Return to Base", kColour7);
  const std::string& sent = Line().sent;
  // Stops the test when too little was sent. Otherwise the unsigned subtraction below would wrap
  // round and substr would throw instead of giving a readable failure.
  ASSERT_GE(sent.size(), panels.size());
  EXPECT_EQ(sent.substr(sent.size() - panels.size()), panels);
}

// With graphics "NG" the caller still gets the positions, but as plain text such as "[2;2H" with
// no ESC before them and no colours between the pieces. The local screen must still show each line
// in its place.
TEST_F(MissionTest, TheFlightDeckShowsSmallValuesAndPositionsWithoutEscForAPlainCaller) {
  Visit plain;
  StartRemote(plain.machine, plain.door, {.graphics = "NG"});
  plain.game.choice = {"Jordan", "Irbid", "SAM Launcher", 100};
  plain.machine.Line().sent.clear();
  EXPECT_EQ(DrawFlightDeck(plain.game).run, &FlyMission);
  const std::string& sent = plain.machine.Line().sent;
  EXPECT_EQ(sent.find('\x1b'), std::string::npos);
  const std::string header = ClearScreenBytes(false) +
                             "[2;2HTarget Area: Irbid, Jordan\r\n[3;2HTarget: SAM Launcher\r\n"
                             "[4;2HTarget Value: 100\r\n[6;5HWeapons\r\n";
  EXPECT_EQ(sent.substr(0, header.size()), header);
  EXPECT_TRUE(
      ScreenShows(plain.machine.screen, 2,
                  {" Target Area: Irbid, Jordan", " Target: SAM Launcher", " Target Value: 100"}));
}

// The missiles' lamp records a shot on either leg, but the missile command is greyed and spelt
// anew only by a shot on the way home. The second case shows the difference: it fires on the way
// out, so the lamp is 10 while the command stays as drawn.
TEST_F(MissionTest, BothFighterLegsLeaveTheirLampsAndTheMissileCommand) {
  // Row 10: the missile command used against the fighters on the way home, greyed and its
  // text spelt anew, or left as it was drawn.
  const std::string used =
      Cp437("    │▓│ E.C.M.   │      │M│ Launch Missiles│     │R│ Return to Base   │");
  const std::string usedColours =
      "....F2F.777777...F......F8F.888888888888888F.....F8F.88888888888888...F";
  const std::string left =
      Cp437("    │▓│ E.C.M.   │      │M│ Launch Missles │     │R│ Return to Base   │");
  const std::string leftColours =
      "....F2F.777777...F......F2F.77777777777777.F.....F8F.88888888888888...F";
  // Each script gives one answer per prompt. The first reads: depart, arm, fire with an empty
  // answer, bomb, return, fire with "zz", and an empty answer for the closing ENTER.
  const struct {
    double out, back;
    const char* answers;
    std::string commands, commandColours;
    const char* lampColours;  // row 12: the missiles' lamp, fired (10) or armed (4)
  } cases[] = {
      // Any answer at the fighters prompt fires, the empty one included.
      {kDieOne, kDieOne, "d\ra\r\rb\rr\rzz\r\r", used, usedColours, "....FAF.77777777.F"},
      {kDieOne, kDieTwo, "d\ra\rm\rb\rr\r\r", left, leftColours, "....FAF.77777777.F"},
      {kDieTwo, kDieOne, "D\rA\rB\rR\rx\r\r", used, usedColours, "....FAF.77777777.F"},
      {kDieTwo, kDieTwo, "d\ra\rb\rr\r\r", left, leftColours, "....F4F.77777777.F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers);
    // A new visit for each case, so no lamp, die or sent byte carries over from the one before.
    Visit fresh;
    StartRemote(fresh.machine, fresh.door);
    fresh.game.choice = {"Iran", "Tabriz", "Bunker", 500};
    fresh.machine.random.values.assign({c.out, c.back});
    DrawFlightDeck(fresh.game);
    // Cleared after the deck is drawn, so that the count below covers the rolls of the flight
    // alone.
    fresh.machine.random.seeds.clear();
    fresh.machine.clock.pausedSeconds = 0;
    fresh.machine.Line().sent.clear();
    fresh.machine.Line().Type(c.answers);

    EXPECT_EQ(FlyMission(fresh.game).run, &DebriefMission);

    const TextScreen& screen = fresh.machine.screen;
    EXPECT_TRUE(fresh.machine.Line().incoming.empty());
    // RollDie seeds before each draw, so two seeds mean one roll per leg, whether or not fighters
    // came.
    EXPECT_EQ(fresh.machine.random.seeds.size(), 2u);
    EXPECT_DOUBLE_EQ(fresh.machine.clock.pausedSeconds, kFlightPauses);
    // Bombs dropped, both navigator commands used, E.C.M. untouched.
    EXPECT_TRUE(ScreenShows(
        screen, 8,
        {Cp437("    │▓│ Bombs    │      │B│ Drop Bombs     │     │D│ Depart to Target │"),
         Cp437("    ├─┼──────────┤      ├─┼────────────────┤     ├─┼──────────────────┤"),
         c.commands,
         Cp437("    ├─┼──────────┤      └─┴────────────────┘     └─┴──────────────────┘"),
         Cp437("    │▓│ Missiles │")},
        {"....FAF.77777....F......F8F.8888888888.....F.....F8F.8888888888888888.F", "",
         c.commandColours, "", c.lampColours}));
    const std::string& sent = fresh.machine.Line().sent;
    std::size_t attacks = 0;
    for (auto at = sent.find("Incoming Fighters, Sir!"); at != std::string::npos;
         at = sent.find("Incoming Fighters, Sir!", at + 1)) {
      ++attacks;
    }
    // Each comparison counts as 0 or 1, which adds up to the number of legs with fighters. Exact
    // comparison works because both fields are copied from the same constants.
    EXPECT_EQ(attacks, std::size_t(c.out == kDieOne) + std::size_t(c.back == kDieOne));
  }
}

TEST_F(MissionTest, TheChainRunsFromReadyToTheReturnByteForByte) {
  EXPECT_EQ(Fly("d\ra\rb\rr\rok\r", {kDieTwo, kDieTwo}), &DebriefMission);
  // The letter D is sent twice at the same place, lit in 10 and then greyed in 8, before its text
  // is greyed. Row 17 is positioned separately here, so ClearArea would not match.
  const std::string start =
      Message("Ready to depart, Sir!") + kReadyPrompt + "d\r\n" + At(8, 51) + kColour10 + "D\r\n" +
      At(8, 51) + kColour8 + "D\r\n" + At(8, 54) + kColour8 + "Depart to Target\r\n" +
      ClearRow16() + At(17, 1) + Blanks(40) + "\r\n" + Message("Now heading for Basra, Sir!") +
      ClearRow16() + Message("Time to arms weapons, Sir!") + At(17, 1) + kArmingPrompt + "a\r\n" +
      At(8, 6) + kColour4 + kLamp + "\r\n" + At(12, 6) + kColour4 + kLamp + "\r\n" + ClearArea(40) +
      Message("Weapons armed, Sir!") + ClearRow16() + Message("Target approaching, Sir!") +
      ClearRow16() + Message("Overhead target, Sir!");
  EXPECT_EQ(Line().sent.substr(0, start.size()), start);
  // The closing prompt takes any text, here "ok", and the flight then goes on to the debriefing.
  const std::string end = ClearArea(40) + Message("We've made it back, Sir!") + " \r\n" +
                          kColour15 + "Press [" + kColour10 + "ENTER" + kColour15 +
                          "] to continue..." + "ok\r\n";
  EXPECT_EQ(Line().sent.substr(Line().sent.size() - end.size()), end);
  EXPECT_TRUE(Sent(ClearArea(40) + At(10, 51) + kColour8 + "R\r\n" + At(10, 54) + kColour8 +
                   "Return to Base\r\n"));
  // The overhead prompt is 47 columns wide, so 40 blanks would leave its last seven columns
  // standing; that is why these rows are wiped with 60.
  EXPECT_TRUE(Sent(At(16, 1) + Blanks(60) + "\r\n" + At(17, 1) + Blanks(60) + "\r\n" +
                   Message("Bombs away, Sir!")));
}

// Fighters on both legs and a refusal overhead: every prompt of the chain, the 60-column
// clears and the used missile command, from the arming to the end.
TEST_F(MissionTest, FightersOnBothLegsByteForByte) {
  // The "x" answers the overhead prompt and is refused; "m" and "fire" answer the two fighters
  // prompts.
  EXPECT_EQ(Fly("d\ra\rm\rx\rb\rr\rfire\r\r", {kDieOne, kDieOne}), &DebriefMission);
  // These prompts end by switching to colour 9, in which the caller's answer then appears.
  const std::string fighters =
      kColour15 + "(Enter [" + kColour9 + "M" + kColour15 + "] to fire missiles). " + kColour9;
  const std::string overhead = At(17, 1) + kColour15 + "(Enter [" + kColour9 + "B" + kColour15 +
                               "] to drop bombs or [" + kColour9 + "R" + kColour15 +
                               "]eturn to Base). " + kColour9;
  const std::string homeward =
      kColour15 + "(Enter [" + kColour9 + "R" + kColour15 + "]eturn to Base). " + kColour9;
  // Starts at the arming prompt, as the departure is pinned by the test before. On the way out a
  // shot sends just the lamp on row 12; on the way home it also sends the M and the new text on
  // row 10.
  const std::string expected =
      At(17, 1) + kArmingPrompt + "a\r\n" + Item(8, 6, kLamp, kColour4) +
      Item(12, 6, kLamp, kColour4) + ClearArea(40) + Message("Weapons armed, Sir!") + ClearRow16() +
      Message("Incoming Fighters, Sir!") + fighters + "m\r\n" + Item(12, 6, kLamp, kColour10) +
      ClearRow16() + Message("Target approaching, Sir!") + ClearRow16() +
      Message("Overhead target, Sir!") + overhead + "x\r\n" + kBell + ClearArea(60) + ClearRow16() +
      Message("Overhead target, Sir!") + overhead + "b\r\n" + Item(8, 6, kLamp, kColour10) +
      Item(8, 26, "B", kColour8) + Item(8, 29, "Drop Bombs", kColour8) + At(16, 1) + Blanks(60) +
      "\r\n" + At(17, 1) + Blanks(60) + "\r\n" + Message("Bombs away, Sir!") + ClearArea(40) +
      Message("Let's get home, Sir!") + homeward + "r\r\n" + ClearArea(40) +
      Item(10, 51, "R", kColour8) + Item(10, 54, "Return to Base", kColour8) + ClearRow16() +
      Message("Incoming Fighters, Sir!") + fighters + "fire\r\n" + Item(12, 6, kLamp, kColour10) +
      Item(10, 26, "M", kColour8) + Item(10, 29, "Launch Missiles", kColour8) + ClearArea(40) +
      Message("We've made it back, Sir!") + " \r\n" + kColour15 + "Press [" + kColour10 + "ENTER" +
      kColour15 + "] to continue..." + "\r\n";
  const std::string& sent = Line().sent;
  ASSERT_GE(sent.size(), expected.size());
  EXPECT_EQ(sent.substr(sent.size() - expected.size()), expected);
  // The refusal overhead holds nothing longer.
  EXPECT_DOUBLE_EQ(visit.machine.clock.pausedSeconds, kFlightPauses);
}

TEST_F(MissionTest, ReturningBeforeTheBombsEndsTheGameWithoutADebriefing) {
  // Rows 8 and 12 in colour: the departure command used or not, the bombs' and missiles'
  // lamps armed (4), fired (10) or neither (2).
  const struct {
    const char* answers;
    // At most one die is given, because turning back before the bombs ends the flight without a
    // roll for the way home.
    std::initializer_list<double> dice;
    // The pauses grow with the distance flown: 0.3 seconds when turning back at once, 3 at the
    // arming prompt and 4.8 overhead, with or without fighters.
    double paused;
    const char* bombsColours;
    const char* missilesColours;
  } cases[] = {
      {"r\r",
       {},
       0.3,
       "....F2F.77777....F......F2F.7777777777.....F.....F2F.7777777777777777.F",
       "....F2F.77777777.F"},
      {"d\rR\r",
       {},
       3,
       "....F2F.77777....F......F2F.7777777777.....F.....F8F.8888888888888888.F",
       "....F2F.77777777.F"},
      {"d\ra\rr\r",
       {kDieTwo},
       4.8,
       "....F4F.77777....F......F2F.7777777777.....F.....F8F.8888888888888888.F",
       "....F4F.77777777.F"},
      {"d\ra\rm\rr\r",
       {kDieOne},
       4.8,
       "....F4F.77777....F......F2F.7777777777.....F.....F8F.8888888888888888.F",
       "....FAF.77777777.F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers);
    // Fly draws the deck anew for each case, so commands greyed by the previous case are back in
    // their first colours.
    EXPECT_EQ(Fly(c.answers, c.dice), &FinishGame);
    EXPECT_DOUBLE_EQ(visit.machine.clock.pausedSeconds, c.paused);
    // The return command used, whatever came before it.
    EXPECT_TRUE(ScreenShows(
        Screen(), 8,
        {Cp437("    │▓│ Bombs    │      │B│ Drop Bombs     │     │D│ Depart to Target │"),
         Cp437("    ├─┼──────────┤      ├─┼────────────────┤     ├─┼──────────────────┤"),
         Cp437("    │▓│ E.C.M.   │      │M│ Launch Missles │     │R│ Return to Base   │"),
         Cp437("    ├─┼──────────┤      └─┴────────────────┘     └─┴──────────────────┘"),
         Cp437("    │▓│ Missiles │")},
        {c.bombsColours, "",
         "....F2F.777777...F......F2F.77777777777777.F.....F8F.88888888888888...F", "",
         c.missilesColours}));
    EXPECT_FALSE(Sent("made it back"));
    // The total is still the fixture's mark: turning back neither adds nor takes points.
    EXPECT_EQ(game.callerTotal, 1234);
  }
}

TEST_F(MissionTest, InvalidAnswersRingTheBellAndAskAgain) {
  // An answer must match as a whole: "depart", " d", "r d" and "bomb" are refused although each
  // contains a valid letter. The accepted ones are d, a, b, r and the closing ENTER.
  EXPECT_EQ(Fly("depart\r d\rd\rr d\ra\rbomb\rb\rb\ra\r\rr\r\r", {kDieTwo, kDieTwo}),
            &DebriefMission);
  // Ready and Arming clear 40 columns; Overhead clears 60.
  EXPECT_TRUE(Sent("depart\r\n" + kBell + ClearArea(40) + Message("Ready to depart, Sir!")));
  EXPECT_TRUE(Sent(" d\r\n" + kBell + ClearArea(40) + Message("Ready to depart, Sir!")));
  EXPECT_TRUE(Sent("r d\r\n" + kBell + ClearArea(40) + ClearRow16() +
                   Message("Time to arms weapons, Sir!")));
  EXPECT_TRUE(
      Sent("bomb\r\n" + kBell + ClearArea(60) + ClearRow16() + Message("Overhead target, Sir!")));
  // At Homeward only R goes on: B, A and the empty answer are refused.
  for (const std::string answer : {"b", "a", ""}) {
    EXPECT_TRUE(Sent(answer + "\r\n" + kBell + ClearArea(40) + Message("Let's get home, Sir!")))
        << answer;
  }
  EXPECT_EQ(Count("Let's get home, Sir!"), 4u);
  EXPECT_EQ(Count("Ready to depart, Sir!"), 3u);
  EXPECT_EQ(Count("Overhead target, Sir!"), 2u);
  // Two refusals at Ready, one at Arming, one overhead and three at Homeward make seven bells.
  EXPECT_EQ(Count(kBell), 7u);
  // The deck is never redrawn.
  EXPECT_EQ(Count("Target Area: "), 0u);
}

// The whole visit from the score file to the closing page: the return at Ready saves the
// caller's row with the total it had and nothing for the mission.
TEST(MissionVisitTest, ReturningAtReadySavesNoPointsForTheMission) {
  Visit visit;
  WriteRemoteSetup(visit.machine.dir);
  visit.machine.dir.Write("ZQ-3.SCO", "\"\",0\r\n\"John Doe\",1500,\"05-13-1992\"\r\n");
  // The answers are the main menu, country, city, target, ENTER and the confirmation, then "r" at
  // Ready; the last two serve what follows the end of the game.
  visit.machine.Line().Type("1\r1\r1\r1\r\ry\rr\rn\r\r");
  StartOptions options;
  options.argument = "ZQ-3.CFG";

  EXPECT_EQ(RunGame(visit.door, options, {LoadScoreFile}), kExitNormal);

  EXPECT_TRUE(visit.machine.Line().incoming.empty());
  EXPECT_NE(visit.machine.Line().sent.find("Ready to depart, Sir!"), std::string::npos);
  EXPECT_EQ(visit.machine.Line().sent.find("MISSION DEBRIEFING"), std::string::npos);
  // The row keeps its 1500 points and gets a new date, so the row was written back even though the
  // mission earned nothing.
  EXPECT_EQ(visit.machine.dir.Read("ZQ-3.SCO"), "\"\",0\r\n\"John Doe\",1500,\"05-14-1992\"\r\n");
}

// The seed is minutes times 100 plus seconds, and the hour plays no part: 23:59:59 gives 5959 and
// 14:05:09 gives 509.
TEST(RollDieTest, ReseedsFromMinutesAndSecondsBeforeEveryDraw) {
  Visit visit;
  FakeClock& clock = visit.machine.clock;
  FakeRandom& random = visit.machine.random;
  clock.Set(0, 0, 7);
  random.values.assign({0.0, 0.999});
  EXPECT_EQ(RollDie(visit.game, 3), 1);
  clock.Set(23, 59, 59);
  EXPECT_EQ(RollDie(visit.game, 3), 3);
  clock.Set(14, 5, 9);
  random.values.assign({0.5});
  EXPECT_EQ(RollDie(visit.game, 2), 2);
  // Compared before the loop below, because every further roll adds a seed.
  EXPECT_EQ(random.seeds, (std::vector<double>{7, 5959, 509}));

  const struct {
    double r;
    int n;
    int face;
  } faces[] = {{0.3333, 3, 1}, {0.3334, 3, 2}, {0.6667, 3, 3}, {0.4999, 2, 1}, {0.5, 2, 2}};
  for (const auto& f : faces) {
    random.values.assign({f.r});
    EXPECT_EQ(RollDie(visit.game, f.n), f.face) << f.r << " of " << f.n;
  }
}

}  // namespace
}  // namespace zq::test
