// The mission selection: country, city, target, value and confirmation.
#include <gtest/gtest.h>

#include "game/screens.h"
#include "tests/scenario/game_scenario.h"
#include "tests/support/caller_bytes.h"
#include "tests/support/sessions.h"

namespace zq::test {
namespace {

constexpr unsigned char kBullet = 254;

// The three rows of a box with name cell width w, as drawn from its left edge.
std::string BoxTop(int w) {
  return "\xDA\xC4\xC4\xC4\xC2" + Repeat(196, w) + "\xBF";
}
std::string BoxMiddle(int w) {
  return "\xB3   \xB3" + Blanks(w) + "\xB3";
}
std::string BoxBottom(int w) {
  return "\xC0\xC4\xC4\xC4\xC1" + Repeat(196, w) + "\xD9";
}

std::string PromptBytes(const std::string& question, const std::string& highestKey) {
  return At(16, 1) + kColour15 + question + "\r\n" + kColour15 + "(Enter " + kColour9 + "1" +
         kColour15 + " - " + kColour9 + highestKey + kColour15 + " or [" + kColour9 + "Q" +
         kColour15 + "]uit. " + kColour9;
}

// Rows 16 and 17 blanked: one positioning, two lines of 30 blanks.
const std::string kBlankPrompt = At(16, 1) + Blanks(30) + "\r\n" + Blanks(30) + "\r\n";

const std::string kConfirmBytes = At(16, 1) + kColour15 + "Is this the mission you want (" +
                                  kColour9 + "Y" + kColour15 + "/" + kColour9 + "N" + kColour15 +
                                  ")? " + kColour9;

class SelectionTest : public GameScenario {
 protected:
  void SetUp() override { Start({}); }
  void Start(const DoorSys& drop) {
    StartRemote(visit.machine, visit.door, drop);
    ResetTargets(game);
    Line().sent.clear();
  }
};

TEST_F(SelectionTest, SetsUpTheScreenWithTheCountryStepActive) {
  Line().Type("q\r");
  EXPECT_EQ(MissionSelection(game).run, &FinishGame);

  const std::string& sent = Line().sent;
  const std::string opening =
      ClearScreenBytes() + At(1, 24) + kColour11 + "KORVANTH MISSION SELECTION\r\n" + At(2, 24) +
      kColour9 + Repeat(205, 26) + "\r\n" + At(5, 10) + kColour15 + BoxTop(8) + "\r\n" + At(6, 8) +
      kColour15 + "1 " + BoxMiddle(8) + "\r\n" + At(7, 10) + kColour15 + BoxBottom(8) + "\r\n";
  EXPECT_EQ(sent.substr(0, opening.size()), opening);
  const std::string countries = At(4, 14) + kColour10 + "COUNTRY\r\n" + At(6, 12) + kColour2 +
                                Repeat(kBullet, 1) + "\r\n" + At(6, 16) + kColour6 + "IRAN\r\n";
  EXPECT_NE(sent.find(countries), std::string::npos);
  const std::string ending = PromptBytes("Select a country.", "3") + "q\r\n";
  EXPECT_EQ(sent.substr(sent.size() - ending.size()), ending);
  EXPECT_TRUE(visit.door.Session().nonStop);

  EXPECT_EQ(Cells(1, 24, 26), "KORVANTH MISSION SELECTION");
  EXPECT_EQ(Screen().At(1, 24).foreground, 11);
  EXPECT_EQ(Screen().At(2, 24).foreground, 9);
  const Row header = Row().Put(14, "COUNTRY").Put(37, "CITY").Put(62, "TARGET");
  EXPECT_EQ(Screen().RowText(4), header.text);
  EXPECT_EQ(Screen().At(4, 14).foreground, 10);
  EXPECT_EQ(Screen().At(4, 37).foreground, 2);
  EXPECT_EQ(Screen().At(4, 62).foreground, 2);
  const char* const names[] = {"IRAN", "IRAQ", "JORDAN"};
  for (int i = 0; i < 3; ++i) {
    const int m = 6 + 3 * i;
    SCOPED_TRACE(m);
    const Row top = Row().Put(10, BoxTop(8)).Put(30, BoxTop(11)).Put(55, BoxTop(14));
    Row middle = Row()
                     .Put(8, std::to_string(i + 1) + " " + BoxMiddle(8))
                     .Put(30, BoxMiddle(11))
                     .Put(55, BoxMiddle(14));
    middle.Put(12, Repeat(kBullet, 1)).Put(16, names[i]);
    const Row bottom = Row().Put(10, BoxBottom(8)).Put(30, BoxBottom(11)).Put(55, BoxBottom(14));
    EXPECT_EQ(Screen().RowText(m - 1), top.text);
    EXPECT_EQ(Screen().RowText(m), middle.text);
    EXPECT_EQ(Screen().RowText(m + 1), bottom.text);
    EXPECT_EQ(Screen().At(m, 12).foreground, 2);
    EXPECT_EQ(Screen().At(m, 16).foreground, 6);
    EXPECT_EQ(Screen().At(m, 10).foreground, 15);
  }
  EXPECT_EQ(Screen().RowText(18), Row().Put(55, BoxMiddle(14)).text);
}

// An item: positioned, shown in its colour, its line ended.
std::string Item(int row, int column, const std::string& text, const std::string& colour) {
  return At(row, column) + colour + text + "\r\n";
}

// The choice of a country and a city and the target step up to its answer: the labels of
// each chosen column erased, the choice highlighted, the next column lit and filled.
TEST_F(SelectionTest, TheCityAndTargetStepsReachTheCallerByteForByte) {
  StrikeTarget(game, "Depot");
  Line().Type("2\r3\rq\r");
  EXPECT_EQ(MissionSelection(game).run, &FinishGame);
  const std::string bullet = Repeat(kBullet, 1);
  std::string expected = PromptBytes("Select a country.", "3") + "2\r\n";
  for (int m : {6, 9, 12}) expected += At(m, 8) + "  \r\n";
  expected += Item(9, 12, bullet, kColour10) + Item(9, 16, "IRAQ", kColour14) +
              Item(4, 14, "COUNTRY", kColour2) + Item(4, 37, "CITY", kColour10);
  for (int i = 0; i < 3; ++i)
    expected += Item(6 + 3 * i, 28, std::to_string(i + 1) + " ", kColour15);
  const char* const cities[] = {"BAGHDAD", "BASRA", "MOSUL"};
  for (int i = 0; i < 3; ++i) {
    expected += Item(6 + 3 * i, 32, bullet, kColour2) + Item(6 + 3 * i, 36, cities[i], kColour6);
  }
  expected += kBlankPrompt + PromptBytes("Select a city.", "3") + "3\r\n";
  for (int m : {6, 9, 12}) expected += At(m, 28) + "  \r\n";
  expected += Item(12, 32, bullet, kColour10) + Item(12, 36, "MOSUL", kColour14) +
              Item(4, 37, "CITY", kColour2) + Item(4, 62, "TARGET", kColour10);
  for (int i = 0; i < 5; ++i)
    expected += Item(6 + 3 * i, 53, std::to_string(i + 1) + " ", kColour15);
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
  for (const std::string answers : {"q\r", "Q\r", "2\rq\r", "3\r1\rq\r", "1\r2\rQ\r"}) {
    SCOPED_TRACE(answers);
    Line().Type(answers);
    EXPECT_EQ(MissionSelection(game).run, &FinishGame);
    EXPECT_TRUE(Line().incoming.empty());
  }
}

TEST_F(SelectionTest, AConfirmedMissionCarriesTheChoiceAndItsValue) {
  const struct {
    const char* answers;
    const char* country;
    const char* city;
    const char* target;
    float value;
    const char* valueText;
    int targetRow;
    const char* listed;
  } cases[] = {
      {"1\r3\r1\r", "Iran", "Tehran", "Airbase", 10000, "10,000", 6, "AIRBASE"},
      {"3\r1\r1\r", "Jordan", "Amman", "Airbase", 10000, "10,000", 6, "AIRBASE"},
      {"2\r2\r3\r", "Iraq", "Basra", "Da Boss Man", 1000000, "1,000,000", 12, "\"DA BOSS MAN\""},
      {"1\r1\r5\r", "Iran", "Bakhtaran", "SAM Launcher", 100, "100", 18, "SAM LAUNCHER"},
      {"3\r3\r4\r", "Jordan", "Madaba", "Depot", 1000, "1,000", 15, "DEPOT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers);
    Line().sent.clear();
    Line().Type(std::string(c.answers) + "\ry\r");
    EXPECT_EQ(MissionSelection(game).run, &DrawFlightDeck);
    EXPECT_EQ(game.choice.countryName, c.country);
    EXPECT_EQ(game.choice.cityName, c.city);
    EXPECT_EQ(game.choice.targetName, c.target);
    EXPECT_EQ(game.choice.targetValue, c.value);
    EXPECT_NE(Line().sent.find(At(15, 1) + kColour15 + "Target Value: " + kColour3 + c.valueText +
                               "\r\n"),
              std::string::npos);
    EXPECT_EQ(Cells(15, 1, 14) + Cells(15, 15, int(std::string(c.valueText).size())),
              std::string("Target Value: ") + c.valueText);
    // The chosen target is highlighted and every number label of its column is gone.
    EXPECT_EQ(Cells(c.targetRow, 61, int(std::string(c.listed).size())), c.listed);
    EXPECT_EQ(Screen().At(c.targetRow, 61).foreground, 14);
    EXPECT_EQ(Screen().At(c.targetRow, 57).foreground, 10);
    for (int m : {6, 9, 12}) {
      EXPECT_EQ(Cells(m, 8, 2), "  ");
      EXPECT_EQ(Cells(m, 28, 2), "  ");
    }
    for (int m : {6, 9, 12, 15, 18}) EXPECT_EQ(Cells(m, 53, 2), "  ");
  }
}

TEST_F(SelectionTest, TheValueComesOnlyAfterTheEnterPrompt) {
  Line().Type("1\r1\r2\rabc\rY\r");
  EXPECT_EQ(MissionSelection(game).run, &DrawFlightDeck);
  const std::string expected = At(19, 1) + kColour15 + "Press [" + kColour10 + "ENTER" + kColour15 +
                               "] to continue..." + "abc\r\n" + At(16, 1) + Blanks(30) + "\r\n" +
                               At(17, 1) + Blanks(30) + "\r\n" + At(19, 1) + Blanks(30) + "\r\n" +
                               At(15, 1) + kColour15 + "Target Value: " + kColour3 + "500\r\n" +
                               kConfirmBytes + "Y\r\n";
  const std::string& sent = Line().sent;
  ASSERT_GE(sent.size(), expected.size());
  EXPECT_EQ(sent.substr(sent.size() - expected.size()), expected);
  EXPECT_EQ(Count("Target Value: "), 1u);
}

TEST_F(SelectionTest, AStruckTargetKeepsAnEmptyRowAndIsRefused) {
  StrikeTarget(game, "Bunker");
  Line().Type("1\r1\r2\r4\r\rY\r");
  EXPECT_EQ(MissionSelection(game).run, &DrawFlightDeck);
  EXPECT_EQ(game.choice.targetName, "Depot");
  const std::string refusal = PromptBytes("Select a target.", "5") + "2\r\n" + kBell +
                              kBlankPrompt + kBlankPrompt + PromptBytes("Select a target.", "5") +
                              "4\r\n";
  EXPECT_NE(Line().sent.find(refusal), std::string::npos);
  // Its row was drawn with its bullet and empty text.
  EXPECT_NE(Line().sent.find(At(9, 57) + kColour2 + Repeat(kBullet, 1) + "\r\n" + At(9, 61) +
                             kColour6 + "\r\n"),
            std::string::npos);
  EXPECT_EQ(Cells(9, 55, 20), BoxMiddle(14).substr(0, 2) + Repeat(kBullet, 1) + " " +
                                  BoxMiddle(14).substr(4, 1) + Blanks(14) + "\xB3");
  EXPECT_EQ(Screen().At(9, 57).foreground, 2);
}

TEST_F(SelectionTest, AnInvalidAnswerRedrawsOnlyThePromptAndKeepsTheChoices) {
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
  EXPECT_EQ(Count("KORVANTH"), 1u);
  EXPECT_EQ(game.choice.countryName, "Iraq");
  EXPECT_EQ(game.choice.cityName, "Baghdad");
  EXPECT_EQ(Cells(9, 16, 4), "IRAQ");
  EXPECT_EQ(Screen().At(9, 16).foreground, 14);
  EXPECT_EQ(Screen().At(9, 12).foreground, 10);
  EXPECT_EQ(Cells(6, 36, 7), "BAGHDAD");
  EXPECT_EQ(Screen().At(6, 36).foreground, 14);
  EXPECT_EQ(Cells(9, 36, 5), "BASRA");
  EXPECT_EQ(Screen().At(9, 36).foreground, 6);
  EXPECT_EQ(Screen().At(4, 62).foreground, 10);
  EXPECT_EQ(Screen().At(4, 37).foreground, 2);
}

TEST_F(SelectionTest, TheConfirmationRefusesQAndDecliningStartsOverFromScratch) {
  Line().Type("1\r1\r1\r\rq\rn\r");
  EXPECT_EQ(MissionSelection(game).run, &MissionSelection);
  EXPECT_NE(Line().sent.find(kConfirmBytes + "q\r\n" + kBell + At(16, 1) + Blanks(40) + "\r\n" +
                             kConfirmBytes + "n\r\n"),
            std::string::npos);
  const std::string firstDraw =
      Line().sent.substr(0, Line().sent.find(PromptBytes("Select a country.", "3")));

  Line().sent.clear();
  Line().Type("q\r");
  EXPECT_EQ(MissionSelection(game).run, &FinishGame);
  EXPECT_EQ(Line().sent.substr(0, firstDraw.size()), firstDraw);
  EXPECT_EQ(Screen().RowText(6), Row()
                                     .Put(8, "1 " + BoxMiddle(8))
                                     .Put(12, Repeat(kBullet, 1))
                                     .Put(16, "IRAN")
                                     .Put(30, BoxMiddle(11))
                                     .Put(55, BoxMiddle(14))
                                     .text);
  EXPECT_EQ(Screen().At(4, 14).foreground, 10);
  EXPECT_EQ(Screen().At(4, 37).foreground, 2);
  EXPECT_EQ(Screen().At(6, 16).foreground, 6);
  // The declined mission struck nothing.
  EXPECT_TRUE(IsTargetAvailable(game, "1"));
}

TEST_F(SelectionTest, WithoutColourTheCursorSequencesLoseTheirEscButTheMenusKeepIt) {
  Visit plain;
  StartRemote(plain.machine, plain.door, {.graphics = "NG"});
  FakeLineState& line = plain.machine.Line();
  line.sent.clear();
  line.Type("1\r");
  EXPECT_EQ(MainMenu(plain.game).run, &MissionSelection);
  const std::string menuStart = ClearScreenBytes(false) + At(8, 26) + "\xC9";
  EXPECT_EQ(line.sent.substr(0, menuStart.size()), menuStart);

  line.sent.clear();
  line.Type("q\r");
  EXPECT_EQ(MissionSelection(plain.game).run, &FinishGame);
  EXPECT_EQ(line.sent.find('\x1b'), std::string::npos);
  const std::string title = ClearScreenBytes(false) + "[1;24HKORVANTH MISSION SELECTION\r\n[2;24H";
  EXPECT_EQ(line.sent.substr(0, title.size()), title);
  EXPECT_EQ(plain.machine.screen.RowText(1).substr(23, 26), "KORVANTH MISSION SELECTION");
}

}  // namespace
}  // namespace zq::test
