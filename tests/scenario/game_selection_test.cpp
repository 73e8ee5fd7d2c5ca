// The mission selection: country, city, target, value and confirmation.
#include <gtest/gtest.h>

#include "game/screens.h"
#include "tests/scenario/game_scenario.h"
#include "tests/support/caller_bytes.h"
#include "tests/support/screen_picture.h"
#include "tests/support/sessions.h"

namespace zq::test {
namespace {

// Drives the mission selection with scripted answers and checks the bytes the caller is sent, the
// picture on the local screen and the choice left in the game. The selection goes from country to
// city to target, each step lighting its column and asking on rows 16 and 17, and then shows the
// value and asks for a confirmation. Its returned step gives the outcome: DrawFlightDeck when
// confirmed, MissionSelection again when declined, FinishGame on Q. The constants and helpers hold
// the expected boxes, prompts and first screen, so a change in the layout has to be made in them
// as well as in the tests.
constexpr unsigned char kBullet = 254;

// The three rows of a box with name cell width w, as drawn from its left edge.
std::string BoxTop(int w) {
  // A row is w + 6 columns wide: two walls, a divider, a bullet cell of three columns and the name
  // cell. The country box has w = 8 and covers columns 10 to 23.
  return "\xDA\xC4\xC4\xC4\xC2" + Repeat(196, w) + "\xBF";
}
std::string BoxMiddle(int w) {
  // The bullet goes in the middle of the three blanks, two columns right of the box's left edge,
  // and the name starts six columns right of it.
  return "\xB3   \xB3" + Blanks(w) + "\xB3";
}
std::string BoxBottom(int w) {
  return "\xC0\xC4\xC4\xC4\xC1" + Repeat(196, w) + "\xD9";
}

// Builds the two-line prompt of a step. It is positioned once, the second line follows from the
// line end, and the last bytes switch to colour 9 for the caller's answer. The highest key is "3"
// for countries and cities and "5" for targets.
std::string PromptBytes(const std::string& question, const std::string& highestKey) {
  return At(16, 1) + kColour15 + question + "\r\n" + kColour15 + "(Enter " + kColour9 + "1" +
         kColour15 + " - " + kColour9 + highestKey + kColour15 + " or [" + kColour9 + "Q" +
         kColour15 + "]uit. " + kColour9;
}

// Rows 16 and 17 blanked: one positioning, two lines of 30 blanks.
const std::string kBlankPrompt = At(16, 1) + Blanks(30) + "\r\n" + Blanks(30) + "\r\n";

// The question is 36 columns wide, more than the 30 blanks used for the step prompts would cover;
// a refusal here is therefore wiped with 40.
const std::string kConfirmBytes = At(16, 1) + kColour15 + "Is this the mission you want (" +
                                  kColour9 + "Y" + kColour15 + "/" + kColour9 + "N" + kColour15 +
                                  ")? " + kColour9;

// The selection's first screen, rows 1 to 19, after "q" at its prompt: the country step lit
// (10) and its choices listed, the city and target steps in 2 with their boxes empty.
const std::vector<std::string> kCountryStep = {
    "                       KORVANTH MISSION SELECTION",
    Cp437("                       ══════════════════════════"),
    "",
    "             COUNTRY                CITY                     TARGET",
    Cp437("         ┌───┬────────┐      ┌───┬───────────┐        ┌───┬──────────────┐"),
    Cp437("       1 │ ■ │ IRAN   │      │   │           │        │   │              │"),
    Cp437("         └───┴────────┘      └───┴───────────┘        └───┴──────────────┘"),
    Cp437("         ┌───┬────────┐      ┌───┬───────────┐        ┌───┬──────────────┐"),
    Cp437("       2 │ ■ │ IRAQ   │      │   │           │        │   │              │"),
    Cp437("         └───┴────────┘      └───┴───────────┘        └───┴──────────────┘"),
    Cp437("         ┌───┬────────┐      ┌───┬───────────┐        ┌───┬──────────────┐"),
    Cp437("       3 │ ■ │ JORDAN │      │   │           │        │   │              │"),
    Cp437("         └───┴────────┘      └───┴───────────┘        └───┴──────────────┘"),
    Cp437("                                                      ┌───┬──────────────┐"),
    Cp437("                                                      │   │              │"),
    Cp437("Select a country.                                     └───┴──────────────┘"),
    Cp437("(Enter 1 - 3 or [Q]uit. q                             ┌───┬──────────────┐"),
    Cp437("                                                      │   │              │"),
    Cp437("                                                      └───┴──────────────┘"),
};
// One hexadecimal digit per column, so A is 10 and F is 15. The lit heading is in A and the
// waiting ones in 2; frames and numbers are in F, bullets in 2 and names in 6. The "q" on row 17
// is in 9, the colour the prompt leaves on.
const std::vector<std::string> kCountryStepColours = {
    ".......................BBBBBBBBBBBBBBBBBBBBBBBBBB",
    ".......................99999999999999999999999999",
    "",
    ".............AAAAAAA................2222.....................222222",
    ".........FFFFFFFFFFFFFF......FFFFFFFFFFFFFFFFF........FFFFFFFFFFFFFFFFFFFF",
    ".......FFF.2.F.6666...F......FFFFFFFFFFFFFFFFF........FFFFFFFFFFFFFFFFFFFF",
    ".........FFFFFFFFFFFFFF......FFFFFFFFFFFFFFFFF........FFFFFFFFFFFFFFFFFFFF",
    ".........FFFFFFFFFFFFFF......FFFFFFFFFFFFFFFFF........FFFFFFFFFFFFFFFFFFFF",
    ".......FFF.2.F.6666...F......FFFFFFFFFFFFFFFFF........FFFFFFFFFFFFFFFFFFFF",
    ".........FFFFFFFFFFFFFF......FFFFFFFFFFFFFFFFF........FFFFFFFFFFFFFFFFFFFF",
    ".........FFFFFFFFFFFFFF......FFFFFFFFFFFFFFFFF........FFFFFFFFFFFFFFFFFFFF",
    ".......FFF.2.F.666666.F......FFFFFFFFFFFFFFFFF........FFFFFFFFFFFFFFFFFFFF",
    ".........FFFFFFFFFFFFFF......FFFFFFFFFFFFFFFFF........FFFFFFFFFFFFFFFFFFFF",
    "......................................................FFFFFFFFFFFFFFFFFFFF",
    "......................................................FFFFFFFFFFFFFFFFFFFF",
    "FFFFFFFFFFFFFFFFF.....................................FFFFFFFFFFFFFFFFFFFF",
    "FFFFFF.9.F.9.FFFF9FFFFF.9.............................FFFFFFFFFFFFFFFFFFFF",
    "......................................................FFFFFFFFFFFFFFFFFFFF",
    "......................................................FFFFFFFFFFFFFFFFFFFF",
};

// Gives each test a remote visit with its targets reset. No choice is set beforehand, because
// filling it in is the work of the selection.
class SelectionTest : public GameScenario {
 protected:
  void SetUp() override { Start({}); }
  void Start(const DoorSys& drop) {
    StartRemote(visit.machine, visit.door, drop);
    ResetTargets(game);
    // Leaves out what the start of the visit sent, so the stream begins with the selection's own
    // clear-screen.
    Line().sent.clear();
  }
};

TEST_F(SelectionTest, SetsUpTheScreenWithTheCountryStepActive) {
  Line().Type("q\r");
  EXPECT_EQ(MissionSelection(game).run, &FinishGame);

  const std::string& sent = Line().sent;
  // The title is 26 letters from column 24 and its underline repeats one character 26 times to
  // match. The middle row of the first box starts at column 8 rather than 10, because the number
  // "1 " is sent together with it.
  const std::string opening =
      ClearScreenBytes() + At(1, 24) + kColour11 + "KORVANTH MISSION SELECTION\r\n" + At(2, 24) +
      kColour9 + Repeat(205, 26) + "\r\n" + At(5, 10) + kColour15 + BoxTop(8) + "\r\n" + At(6, 8) +
      kColour15 + "1 " + BoxMiddle(8) + "\r\n" + At(7, 10) + kColour15 + BoxBottom(8) + "\r\n";
  EXPECT_EQ(sent.substr(0, opening.size()), opening);
  // Nothing may follow the echoed "q": the step ends the game without wiping the prompt.
  const std::string ending = PromptBytes("Select a country.", "3") + "q\r\n";
  EXPECT_EQ(sent.substr(sent.size() - ending.size()), ending);
  // The selection must have switched the caller's paging to non-stop by the time it returns.
  EXPECT_TRUE(visit.door.Paging().NonStop());

  EXPECT_TRUE(ScreenShows(Screen(), 1, kCountryStep, kCountryStepColours));
}

// An item: positioned, shown in its colour, its line ended.
std::string Item(int row, int column, const std::string& text, const std::string& colour) {
  return At(row, column) + colour + text + "\r\n";
}

// The choice of a country and a city and the target step up to its answer: the labels of
// each chosen column erased, the choice highlighted, the next column lit and filled.
TEST_F(SelectionTest, TheCityAndTargetStepsReachTheCallerByteForByte) {
  // Struck before the selection runs, so the target column is filled with one row already gone.
  StrikeTarget(game, "Depot");
  Line().Type("2\r3\rq\r");
  EXPECT_EQ(MissionSelection(game).run, &FinishGame);
  const std::string bullet = Repeat(kBullet, 1);
  // The comparison starts at the first prompt; the drawing before it is pinned by the test above.
  std::string expected = PromptBytes("Select a country.", "3") + "2\r\n";
  // All three numbers are blanked once an answer is accepted, the chosen one included, since they
  // are no longer keys for the next prompt.
  for (int m : {6, 9, 12}) expected += At(m, 8) + "  \r\n";
  // Row 9 belongs to the second country. Its bullet goes to 10 and its name to 14, and then the
  // lit heading passes from COUNTRY to CITY.
  expected += Item(9, 12, bullet, kColour10) + Item(9, 16, "IRAQ", kColour14) +
              Item(4, 14, "COUNTRY", kColour2) + Item(4, 37, "CITY", kColour10);
  // Choice i stands on row 6 + 3 * i, as each box is three rows high: 6, 9 and 12. All the numbers
  // are sent first, and the bullets and names follow in a second pass.
  for (int i = 0; i < 3; ++i)
    expected += Item(6 + 3 * i, 28, std::to_string(i + 1) + " ", kColour15);
  const char* const cities[] = {"BAGHDAD", "BASRA", "MOSUL"};
  for (int i = 0; i < 3; ++i) {
    expected += Item(6 + 3 * i, 32, bullet, kColour2) + Item(6 + 3 * i, 36, cities[i], kColour6);
  }
  // The prompt rows are wiped only after the new column has been filled, and then the next
  // question is asked.
  expected += kBlankPrompt + PromptBytes("Select a city.", "3") + "3\r\n";
  for (int m : {6, 9, 12}) expected += At(m, 28) + "  \r\n";
  expected += Item(12, 32, bullet, kColour10) + Item(12, 36, "MOSUL", kColour14) +
              Item(4, 37, "CITY", kColour2) + Item(4, 62, "TARGET", kColour10);
  // Five targets reach down to row 18. The struck depot on row 15 still gets its number, so the
  // keys of the others do not move.
  for (int i = 0; i < 5; ++i)
    expected += Item(6 + 3 * i, 53, std::to_string(i + 1) + " ", kColour15);
  // Names are shown in capitals, and one carries quotation marks. With them it is 13 characters
  // from column 61 and ends at column 73, right against the wall at 74.
  const char* const targets[] = {"AIRBASE", "BUNKER", "\"DA BOSS MAN\"", "", "SAM LAUNCHER"};
  for (int i = 0; i < 5; ++i) {
    expected += Item(6 + 3 * i, 57, bullet, kColour2) + Item(6 + 3 * i, 61, targets[i], kColour6);
  }
  expected += kBlankPrompt + PromptBytes("Select a target.", "5") + "q\r\n";
  const std::string& sent = Line().sent;
  ASSERT_GE(sent.size(), expected.size());
  EXPECT_EQ(sent.substr(sent.size() - expected.size()), expected);
}

TEST_F(SelectionTest, QAtEachStepEndsTheGame) {
  // Q is tried in both cases at the country and target steps and in small letters at the city
  // step. One fixture serves all the scripts, because each call of MissionSelection starts again
  // from the country.
  for (const std::string answers : {"q\r", "Q\r", "2\rq\r", "3\r1\rq\r", "1\r2\rQ\r"}) {
    SCOPED_TRACE(answers);
    Line().Type(answers);
    EXPECT_EQ(MissionSelection(game).run, &FinishGame);
    EXPECT_TRUE(Line().incoming.empty());
  }
}

TEST_F(SelectionTest, AConfirmedMissionCarriesTheChoiceAndItsValue) {
  // The cases cover every country, every city position and four of the targets; the Bunker, worth
  // 500, has its value checked in the next test.
  const struct {
    const char* answers;
    struct {
      const char* country;
      const char* city;
      const char* target;
      // The values are whole numbers small enough for a float to hold exactly, which is why the
      // test can compare them for equality.
      float value;
    } choice;
    const char* valueText;
    // Rows 6, 9, 12, 15 and 18, where the choices stand: the chosen ones highlighted (10
    // and 14), every number label gone, the value on row 15.
    std::vector<std::string> choices, colours;
  } cases[] = {
      {"1\r3\r1\r",
       {"Iran", "Tehran", "Airbase", 10000},
       "10,000",
       {
           Cp437("         │ ■ │ IRAN   │      │ ■ │ BAKHTARAN │        │ ■ │ AIRBASE      │"),
           Cp437("         │ ■ │ IRAQ   │      │ ■ │ TABRIZ    │        │ ■ │ BUNKER       │"),
           Cp437("         │ ■ │ JORDAN │      │ ■ │ TEHRAN    │        │ ■ │ \"DA BOSS MAN\"│"),
           Cp437("Target Value: 10,000                                  │ ■ │ DEPOT        │"),
           Cp437("                                                      │ ■ │ SAM LAUNCHER │"),
       },
       {
           ".........F.A.F.EEEE...F......F.2.F.666666666.F........F.A.F.EEEEEEE......F",
           ".........F.2.F.6666...F......F.2.F.666666....F........F.2.F.666666.......F",
           ".........F.2.F.666666.F......F.A.F.EEEEEE....F........F.2.F.6666666666666F",
           "FFFFFFFFFFFFF.333333..................................F.2.F.66666........F",
           "......................................................F.2.F.666666666666.F",
       }},
      {"3\r1\r1\r",
       {"Jordan", "Amman", "Airbase", 10000},
       "10,000",
       {
           Cp437("         │ ■ │ IRAN   │      │ ■ │ AMMAN     │        │ ■ │ AIRBASE      │"),
           Cp437("         │ ■ │ IRAQ   │      │ ■ │ IRBID     │        │ ■ │ BUNKER       │"),
           Cp437("         │ ■ │ JORDAN │      │ ■ │ MADABA    │        │ ■ │ \"DA BOSS MAN\"│"),
           Cp437("Target Value: 10,000                                  │ ■ │ DEPOT        │"),
           Cp437("                                                      │ ■ │ SAM LAUNCHER │"),
       },
       {
           ".........F.2.F.6666...F......F.A.F.EEEEE.....F........F.A.F.EEEEEEE......F",
           ".........F.2.F.6666...F......F.2.F.66666.....F........F.2.F.666666.......F",
           ".........F.A.F.EEEEEE.F......F.2.F.666666....F........F.2.F.6666666666666F",
           "FFFFFFFFFFFFF.333333..................................F.2.F.66666........F",
           "......................................................F.2.F.666666666666.F",
       }},
      {"2\r2\r3\r",
       {"Iraq", "Basra", "Da Boss Man", 1000000},
       "1,000,000",
       {
           Cp437("         │ ■ │ IRAN   │      │ ■ │ BAGHDAD   │        │ ■ │ AIRBASE      │"),
           Cp437("         │ ■ │ IRAQ   │      │ ■ │ BASRA     │        │ ■ │ BUNKER       │"),
           Cp437("         │ ■ │ JORDAN │      │ ■ │ MOSUL     │        │ ■ │ \"DA BOSS MAN\"│"),
           Cp437("Target Value: 1,000,000                               │ ■ │ DEPOT        │"),
           Cp437("                                                      │ ■ │ SAM LAUNCHER │"),
       },
       {
           ".........F.2.F.6666...F......F.2.F.6666666...F........F.2.F.6666666......F",
           ".........F.A.F.EEEE...F......F.A.F.EEEEE.....F........F.2.F.666666.......F",
           ".........F.2.F.666666.F......F.2.F.66666.....F........F.A.F.EEEEEEEEEEEEEF",
           "FFFFFFFFFFFFF.333333333...............................F.2.F.66666........F",
           "......................................................F.2.F.666666666666.F",
       }},
      {"1\r1\r5\r",
       {"Iran", "Bakhtaran", "SAM Launcher", 100},
       "100",
       {
           Cp437("         │ ■ │ IRAN   │      │ ■ │ BAKHTARAN │        │ ■ │ AIRBASE      │"),
           Cp437("         │ ■ │ IRAQ   │      │ ■ │ TABRIZ    │        │ ■ │ BUNKER       │"),
           Cp437("         │ ■ │ JORDAN │      │ ■ │ TEHRAN    │        │ ■ │ \"DA BOSS MAN\"│"),
           Cp437("Target Value: 100                                     │ ■ │ DEPOT        │"),
           Cp437("                                                      │ ■ │ SAM LAUNCHER │"),
       },
       {
           ".........F.A.F.EEEE...F......F.A.F.EEEEEEEEE.F........F.2.F.6666666......F",
           ".........F.2.F.6666...F......F.2.F.666666....F........F.2.F.666666.......F",
           ".........F.2.F.666666.F......F.2.F.666666....F........F.2.F.6666666666666F",
           "FFFFFFFFFFFFF.333.....................................F.2.F.66666........F",
           "......................................................F.A.F.EEEEEEEEEEEE.F",
       }},
      {"3\r3\r4\r",
       {"Jordan", "Madaba", "Depot", 1000},
       "1,000",
       {
           Cp437("         │ ■ │ IRAN   │      │ ■ │ AMMAN     │        │ ■ │ AIRBASE      │"),
           Cp437("         │ ■ │ IRAQ   │      │ ■ │ IRBID     │        │ ■ │ BUNKER       │"),
           Cp437("         │ ■ │ JORDAN │      │ ■ │ MADABA    │        │ ■ │ \"DA BOSS MAN\"│"),
           Cp437("Target Value: 1,000                                   │ ■ │ DEPOT        │"),
           Cp437("                                                      │ ■ │ SAM LAUNCHER │"),
       },
       {
           ".........F.2.F.6666...F......F.2.F.66666.....F........F.2.F.6666666......F",
           ".........F.2.F.6666...F......F.2.F.66666.....F........F.2.F.666666.......F",
           ".........F.A.F.EEEEEE.F......F.A.F.EEEEEE....F........F.2.F.6666666666666F",
           "FFFFFFFFFFFFF.33333...................................F.A.F.EEEEE........F",
           "......................................................F.2.F.666666666666.F",
       }},
  };
  // The same game goes through all the cases. The Airbase is chosen in the first two, so
  // confirming a mission must not strike its target.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers);
    // Without this, the value text of an earlier case could satisfy the search below; the first
    // two cases share "10,000".
    Line().sent.clear();
    // Adds what the three steps do not ask for: an empty answer at the ENTER prompt and "y" at the
    // confirmation.
    Line().Type(std::string(c.answers) + "\ry\r");
    EXPECT_EQ(MissionSelection(game).run, &DrawFlightDeck);
    // The game keeps names in mixed case, such as "Da Boss Man", while the screen shows them in
    // capitals.
    EXPECT_EQ(game.choice.countryName, c.choice.country);
    EXPECT_EQ(game.choice.cityName, c.choice.city);
    EXPECT_EQ(game.choice.targetName, c.choice.target);
    EXPECT_EQ(game.choice.targetValue, c.choice.value);
    EXPECT_NE(Line().sent.find(At(15, 1) + kColour15 + "Target Value: " + kColour3 + c.valueText +
                               "\r\n"),
              std::string::npos);
    // Looks at the rows that hold choices and skips the frame rows between them. On the fourth
    // pass the row is 6 + 3 * 3 = 15, which also carries the value at its left edge.
    for (int i = 0; i < 5; ++i) {
      EXPECT_TRUE(ScreenShows(Screen(), 6 + 3 * i, {c.choices[i]}, {c.colours[i]}));
    }
  }
}

TEST_F(SelectionTest, TheValueComesOnlyAfterTheEnterPrompt) {
  // The "abc" goes to the ENTER prompt, which accepts any text, and the capital Y confirms.
  Line().Type("1\r1\r2\rabc\rY\r");
  EXPECT_EQ(MissionSelection(game).run, &DrawFlightDeck);
  // Fixes the order: the ENTER prompt on row 19, its answer, the wiping of rows 16, 17 and 19, the
  // value on row 15, then the confirmation. Each wiped row is positioned separately, so
  // kBlankPrompt would not match.
  const std::string expected = At(19, 1) + kColour15 + "Press [" + kColour10 + "ENTER" + kColour15 +
                               "] to continue..." + "abc\r\n" + At(16, 1) + Blanks(30) + "\r\n" +
                               At(17, 1) + Blanks(30) + "\r\n" + At(19, 1) + Blanks(30) + "\r\n" +
                               At(15, 1) + kColour15 + "Target Value: " + kColour3 + "500\r\n" +
                               kConfirmBytes + "Y\r\n";
  const std::string& sent = Line().sent;
  ASSERT_GE(sent.size(), expected.size());
  EXPECT_EQ(sent.substr(sent.size() - expected.size()), expected);
  // The comparison above covers only the end of the stream; the count makes sure that the value
  // was not already shown before the prompt.
  EXPECT_EQ(Count("Target Value: "), 1u);
}

TEST_F(SelectionTest, AStruckTargetKeepsAnEmptyRowAndIsRefused) {
  StrikeTarget(game, "Bunker");
  // At the target step "2" asks for the struck Bunker and is refused, then "4" is taken. It still
  // means the Depot, as a struck target does not renumber those after it.
  Line().Type("1\r1\r2\r4\r\rY\r");
  EXPECT_EQ(MissionSelection(game).run, &DrawFlightDeck);
  EXPECT_EQ(game.choice.targetName, "Depot");
  // The prompt rows are wiped twice, once by the refusal and once by the step as it asks again.
  const std::string refusal = PromptBytes("Select a target.", "5") + "2\r\n" + kBell +
                              kBlankPrompt + kBlankPrompt + PromptBytes("Select a target.", "5") +
                              "4\r\n";
  EXPECT_NE(Line().sent.find(refusal), std::string::npos);
  // Its row was drawn with its bullet and empty text.
  EXPECT_NE(Line().sent.find(At(9, 57) + kColour2 + Repeat(kBullet, 1) + "\r\n" + At(9, 61) +
                             kColour6 + "\r\n"),
            std::string::npos);
  EXPECT_TRUE(ScreenShows(
      Screen(), 9,
      {Cp437("         │ ■ │ IRAQ   │      │ ■ │ TABRIZ    │        │ ■ │              │")},
      {".........F.2.F.6666...F......F.2.F.666666....F........F.2.FFFFFFFFFFFFFFFF"}));
}

TEST_F(SelectionTest, AnInvalidAnswerRedrawsOnlyThePromptAndKeepsTheChoices) {
  // One refusal at the country step ("0"), one at the city step ("x") and two at the target step
  // (an empty answer and "9"), each followed by an answer that the step accepts.
  Line().Type("0\r2\rx\r1\r\r9\rq\r");
  EXPECT_EQ(MissionSelection(game).run, &FinishGame);
  const std::string& sent = Line().sent;
  // The country step does not blank again before asking; the later steps do.
  EXPECT_NE(
      sent.find("0\r\n" + kBell + kBlankPrompt + PromptBytes("Select a country.", "3") + "2\r\n"),
      std::string::npos);
  EXPECT_NE(sent.find("x\r\n" + kBell + kBlankPrompt + kBlankPrompt +
                      PromptBytes("Select a city.", "3") + "1\r\n"),
            std::string::npos);
  EXPECT_NE(sent.find(PromptBytes("Select a target.", "5") + "\r\n" + kBell + kBlankPrompt +
                      kBlankPrompt + PromptBytes("Select a target.", "5") + "9\r\n" + kBell),
            std::string::npos);
  // The title was sent once, so a refusal does not draw the whole screen again.
  EXPECT_EQ(Count("KORVANTH"), 1u);
  // Country and city are stored as each step is answered, so they are in the game although the
  // caller quit at the target.
  EXPECT_EQ(game.choice.countryName, "Iraq");
  EXPECT_EQ(game.choice.cityName, "Baghdad");
  // Iraq and Baghdad chosen; the target step lit and numbered.
  EXPECT_TRUE(ScreenShows(
      Screen(), 4,
      {
          "             COUNTRY                CITY                     TARGET",
          Cp437("         ┌───┬────────┐      ┌───┬───────────┐        ┌───┬──────────────┐"),
          Cp437("         │ ■ │ IRAN   │      │ ■ │ BAGHDAD   │      1 │ ■ │ AIRBASE      │"),
          Cp437("         └───┴────────┘      └───┴───────────┘        └───┴──────────────┘"),
          Cp437("         ┌───┬────────┐      ┌───┬───────────┐        ┌───┬──────────────┐"),
          Cp437("         │ ■ │ IRAQ   │      │ ■ │ BASRA     │      2 │ ■ │ BUNKER       │"),
          Cp437("         └───┴────────┘      └───┴───────────┘        └───┴──────────────┘"),
          Cp437("         ┌───┬────────┐      ┌───┬───────────┐        ┌───┬──────────────┐"),
          Cp437("         │ ■ │ JORDAN │      │ ■ │ MOSUL     │      3 │ ■ │ \"DA BOSS MAN\"│"),
      },
      {
          ".............2222222................2222.....................AAAAAA",
          ".........FFFFFFFFFFFFFF......FFFFFFFFFFFFFFFFF........FFFFFFFFFFFFFFFFFFFF",
          ".........F.2.F.6666...F......F.A.F.EEEEEEE...F......FFF.2.F.6666666......F",
          ".........FFFFFFFFFFFFFF......FFFFFFFFFFFFFFFFF........FFFFFFFFFFFFFFFFFFFF",
          ".........FFFFFFFFFFFFFF......FFFFFFFFFFFFFFFFF........FFFFFFFFFFFFFFFFFFFF",
          ".........F.A.F.EEEE...F......F.2.F.66666.....F......FFF.2.F.666666.......F",
          ".........FFFFFFFFFFFFFF......FFFFFFFFFFFFFFFFF........FFFFFFFFFFFFFFFFFFFF",
          ".........FFFFFFFFFFFFFF......FFFFFFFFFFFFFFFFF........FFFFFFFFFFFFFFFFFFFF",
          ".........F.2.F.666666.F......F.2.F.66666.....F......FFF.2.F.6666666666666F",
      }));
}

TEST_F(SelectionTest, TheConfirmationRefusesQAndDecliningStartsOverFromScratch) {
  // After the ENTER prompt, "q" is refused at the confirmation, where it does not quit as in the
  // steps before, and "n" declines.
  Line().Type("1\r1\r1\r\rq\rn\r");
  // Declining returns the selection itself as the next step, leaving it to the caller of the steps
  // to run it again.
  EXPECT_EQ(MissionSelection(game).run, &MissionSelection);
  // The refusal wipes row 16 alone, with 40 blanks, and the question follows at once.
  EXPECT_NE(Line().sent.find(kConfirmBytes + "q\r\n" + kBell + At(16, 1) + Blanks(40) + "\r\n" +
                             kConfirmBytes + "n\r\n"),
            std::string::npos);
  // Everything sent before the first prompt, that is, the whole screen as first drawn, kept for
  // comparison with the second run.
  const std::string firstDraw =
      Line().sent.substr(0, Line().sent.find(PromptBytes("Select a country.", "3")));

  Line().sent.clear();
  Line().Type("q\r");
  EXPECT_EQ(MissionSelection(game).run, &FinishGame);
  // The second run must send the same opening bytes, so none of the declined choices may show up
  // as highlighted, numbered or filled in.
  EXPECT_EQ(Line().sent.substr(0, firstDraw.size()), firstDraw);
  EXPECT_TRUE(ScreenShows(Screen(), 1, kCountryStep, kCountryStepColours));
  // The declined mission struck nothing.
  EXPECT_TRUE(IsTargetAvailable(game, "1"));
}

// A caller without graphics is treated differently by the two screens: the main menu keeps full
// cursor sequences, while the selection sends the same kind of sequence without its ESC.
TEST_F(SelectionTest, WithoutColourTheCursorSequencesLoseTheirEscButTheMenusKeepIt) {
  Visit plain;
  StartRemote(plain.machine, plain.door, {.graphics = "NG"});
  FakeLineState& line = plain.machine.Line();
  line.sent.clear();
  line.Type("1\r");
  EXPECT_EQ(MainMenu(plain.game).run, &MissionSelection);
  // The clear-screen already has its plain form here, yet the positioning after it is the one that
  // At builds for callers with colour.
  const std::string menuStart = ClearScreenBytes(false) + At(8, 26) + "\xC9";
  EXPECT_EQ(line.sent.substr(0, menuStart.size()), menuStart);

  // The menu's bytes have to go first, since the ESC characters in them would fail the search
  // below.
  line.sent.clear();
  line.Type("q\r");
  EXPECT_EQ(MissionSelection(plain.game).run, &FinishGame);
  EXPECT_EQ(line.sent.find('\x1b'), std::string::npos);
  // Without the ESC the position "[1;24H" is sent as ordinary text in front of the title.
  const std::string title = ClearScreenBytes(false) + "[1;24HKORVANTH MISSION SELECTION\r\n[2;24H";
  EXPECT_EQ(line.sent.substr(0, title.size()), title);
  // The local screen is not affected by the caller's setting: the title and its underline still
  // stand at column 24.
  EXPECT_TRUE(ScreenShows(plain.machine.screen, 1,
                          {"                       KORVANTH MISSION SELECTION",
                           Cp437("                       ══════════════════════════")}));
}

}  // namespace
}  // namespace zq::test
