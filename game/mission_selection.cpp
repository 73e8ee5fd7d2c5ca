// The mission selection: a country, one of its cities and a target, then the target's
// value and the confirmation. Every positioning step here uses the escape prefix.
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "game/pieces.h"
#include "game/screens.h"
#include "text/text_helpers.h"

namespace zq {

namespace {

constexpr Positioning kPrefixed = Positioning::kEscapePrefix;

constexpr std::string_view kTitle = "KORVANTH MISSION SELECTION";
constexpr Colour kTitleColour = Colour::kLightCyan;
constexpr Colour kTitleRuleColour = Colour::kLightBlue;
constexpr Colour kBoxColour = Colour::kBrightWhite;
constexpr Colour kActiveHeader = Colour::kLightGreen;
constexpr Colour kIdleHeader = Colour::kGreen;
constexpr Colour kBulletColour = Colour::kGreen;
constexpr Colour kEntryColour = Colour::kBrown;
constexpr Colour kChosenBullet = Colour::kLightGreen;
constexpr Colour kChosenEntry = Colour::kYellow;

// One column of boxes on the screen.
struct BoxColumn {
  std::string_view header;
  int headerColumn;
  // A view of one of the row arrays below, not a copy, so the array must outlive the column. Its
  // size sets the number of boxes, and entry i is drawn on middleRows[i].
  std::span<const int> middleRows;
  // The other columns are measured from this one: the labels start 2 before it, the bullet is 2
  // after it and the name 6 after it. For the city boxes, 30 gives 28, 32 and 36.
  int boxEdge;
  // Includes the blank before the name, so it must exceed the longest text by at least one. The
  // quoted boss entry has 13 characters and exactly fills the 14 of the target column.
  int nameWidth;
  int labelColumn;
  int bulletColumn;
  int nameColumn;
};

// Each number is the middle of a box three rows high, so steps of 3 stack the boxes without gaps:
// rows 5 to 7, 8 to 10 and 11 to 13, below the header on row 4.
constexpr std::array<int, 3> kThreeRows{6, 9, 12};
constexpr std::array<int, 5> kFiveRows{6, 9, 12, 15, 18};
constexpr int kHeaderRow = 4;

const BoxColumn kCountryColumn{"COUNTRY", 14, kThreeRows, 10, 8, 8, 12, 16};
const BoxColumn kCityColumn{"CITY", 37, kThreeRows, 30, 11, 28, 32, 36};
const BoxColumn kTargetColumn{"TARGET", 62, kFiveRows, 55, 14, 53, 57, 61};

// What a step asks, and the highest key it offers.
struct StepPrompt {
  std::string_view question;
  // Shown in the prompt and nothing more; which keys are accepted is decided by the test passed to
  // AskStep. The two must be changed together.
  std::string_view highestKey;
};

constexpr StepPrompt kCountryPrompt{"Select a country.", "3"};
constexpr StepPrompt kCityPrompt{"Select a city.", "3"};
constexpr StepPrompt kTargetPrompt{"Select a target.", "5"};

constexpr int kPromptRow = 16;
// Covers the 24 columns of the step prompt and its answer. Rows 16 and 17 also run through the
// target boxes, whose labels start at column 53, so blanking from the left edge must stop before
// that.
constexpr int kPromptWidth = 30;
constexpr int kWaitRow = 19;
constexpr int kValueRow = 15;
// The confirmation question alone takes 36 columns, too many for kPromptWidth.
constexpr int kConfirmWidth = 40;

constexpr std::array<Piece, 5> kConfirmQuestion{{
    {"Is this the mission you want (", Colour::kBrightWhite},
    {"Y", Colour::kLightBlue},
    {"/", Colour::kBrightWhite},
    {"N", Colour::kLightBlue},
    {")? ", Colour::kBrightWhite},
}};

// A row takes width + 6 columns: the country boxes, with width 8 from column 10, end at column 23.
std::string BoxRow(unsigned char left, unsigned char fill, unsigned char divider,
                   unsigned char right, int width) {
  return Run(left, 1) + Run(fill, 3) + Run(divider, 1) + Run(fill, width) + Run(right, 1);
}

// The empty boxes of a column; the country column carries its number labels in front.
void DrawBoxes(Door& door, const BoxColumn& column, bool withLabels) {
  const int w = column.nameWidth;
  int number = 1;
  for (int m : column.middleRows) {
    const std::string label = std::to_string(number++) + " ";
    const std::string middle =
        BoxRow(glyph::kSingleVertical, ' ', glyph::kSingleVertical, glyph::kSingleVertical, w);
    door.PutItem(kPrefixed, m - 1, column.boxEdge,
                 BoxRow(glyph::kSingleTopLeft, glyph::kSingleHorizontal, glyph::kSingleTeeDown,
                        glyph::kSingleTopRight, w),
                 kBoxColour);
    if (withLabels) {
      // The label is two characters, so starting it at labelColumn puts the box exactly on
      // boxEdge: 8 + 2 = 10 for the countries.
      door.PutItem(kPrefixed, m, column.labelColumn, label + middle, kBoxColour);
    } else {
      door.PutItem(kPrefixed, m, column.boxEdge, middle, kBoxColour);
    }
    door.PutItem(kPrefixed, m + 1, column.boxEdge,
                 BoxRow(glyph::kSingleBottomLeft, glyph::kSingleHorizontal, glyph::kSingleTeeUp,
                        glyph::kSingleBottomRight, w),
                 kBoxColour);
  }
}

// Numbers a column whose boxes were drawn without labels, once its turn to be answered has come.
void DrawLabels(Door& door, const BoxColumn& column) {
  int number = 1;
  for (int m : column.middleRows) {
    door.PutItem(kPrefixed, m, column.labelColumn, std::to_string(number++) + " ", kBoxColour);
  }
}

// The entry at middle row m, not chosen.
void DrawEntry(Door& door, const BoxColumn& column, int m, std::string_view text) {
  // An empty text leaves the bullet standing alone, which is how a struck target appears.
  door.PutItem(kPrefixed, m, column.bulletColumn, Run(glyph::kSquare, 1), kBulletColour);
  door.PutItem(kPrefixed, m, column.nameColumn, Capitals(text), kEntryColour);
}

// Rows 16 and 17: the second line end carries the blanks on to row 17.
void BlankPromptArea(Door& door) {
  door.BlankColumns(kPrefixed, kPromptRow, kPromptWidth);
  door.EmitLine(Blanks(kPromptWidth));
}

// Asks a step's question until the answer is Q or one that `valid` accepts.
template <typename Valid>
std::string AskStep(Door& door, const StepPrompt& prompt, bool blankFirst, Valid valid) {
  const std::array<Piece, 7> keys{{
      {"(Enter ", kPromptColour},
      {"1", kKeyColour},
      {" - ", kPromptColour},
      {prompt.highestKey, kKeyColour},
      {" or [", kPromptColour},
      {"Q", kKeyColour},
      {"]uit. ", kPromptColour},
  }};
  for (;;) {
    // The city and target steps start with the previous step's question and answer still on these
    // rows. The country step follows a cleared screen and has nothing to wipe.
    if (blankFirst) BlankPromptArea(door);
    door.PutItem(kPrefixed, kPromptRow, 1, prompt.question, kPromptColour);
    // The question's line end has moved the cursor to row 17, where the keys and the answer go.
    const std::string answer = AskInCapitals(door, keys, kAnswerColour);
    // Callers must test for Q before turning the answer into an index, because no list has that
    // key and the lookup would give -1.
    if (answer == "Q" || valid(answer)) return answer;
    door.SoundBell();
    BlankPromptArea(door);
  }
}

// The chosen entry at middle row m: labels gone, bullet and text highlighted.
void MarkChoice(Door& door, const BoxColumn& column, int m, std::string_view listText) {
  for (int row : column.middleRows) {
    door.Position(kPrefixed, row, column.labelColumn);
    door.EmitLine("  ");
  }
  door.PutItem(kPrefixed, m, column.bulletColumn, Run(glyph::kSquare, 1), kChosenBullet);
  door.PutItem(kPrefixed, m, column.nameColumn, Capitals(listText), kChosenEntry);
}

// The index of a key "1".."n" in a list of entries, or -1.
template <typename Entries>
int IndexOfKey(const Entries& entries, std::string_view answer) {
  // The whole answer must equal the key, so an empty answer or "12" finds nothing.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].key == answer) return static_cast<int>(i);
  }
  return -1;
}

// A country's cities are bare names without keys of their own, so the position comes from
// kCityKeys, which follows the same order.
int CityIndexOfKey(std::string_view answer) {
  for (std::size_t i = 0; i < kCityKeys.size(); ++i) {
    if (kCityKeys[i] == answer) return static_cast<int>(i);
  }
  return -1;
}

void SetUpScreen(Door& door) {
  door.ClearScreen();
  // Nothing turns paging back on for the rest of the run.
  door.SetNonStop(true);
  door.MorePrompt();
  door.PutItem(kPrefixed, 1, 24, kTitle, kTitleColour);
  door.PutItem(kPrefixed, 2, 24, Run(glyph::kDoubleHorizontal, static_cast<int>(kTitle.size())),
               kTitleRuleColour);
  DrawBoxes(door, kCountryColumn, true);
  door.PutItem(kPrefixed, kHeaderRow, kCountryColumn.headerColumn, kCountryColumn.header,
               kActiveHeader);
  for (std::size_t i = 0; i < kCountries.size(); ++i) {
    DrawEntry(door, kCountryColumn, kCountryColumn.middleRows[i], kCountries[i].name);
  }
  DrawBoxes(door, kCityColumn, false);
  door.PutItem(kPrefixed, kHeaderRow, kCityColumn.headerColumn, kCityColumn.header, kIdleHeader);
  DrawBoxes(door, kTargetColumn, false);
  door.PutItem(kPrefixed, kHeaderRow, kTargetColumn.headerColumn, kTargetColumn.header,
               kIdleHeader);
}

void ActivateColumn(Door& door, const BoxColumn& previous, const BoxColumn& current) {
  door.PutItem(kPrefixed, kHeaderRow, previous.headerColumn, previous.header, kIdleHeader);
  door.PutItem(kPrefixed, kHeaderRow, current.headerColumn, current.header, kActiveHeader);
  DrawLabels(door, current);
}

}  // namespace

Next MissionSelection(Game& game) {
  Door& door = game.door;
  MissionChoice& choice = game.choice;
  SetUpScreen(door);

  // Country.
  std::string answer = AskStep(door, kCountryPrompt, false, [](const std::string& key) {
    return IndexOfKey(kCountries, key) >= 0;
  });
  if (answer == "Q") return {FinishGame};
  const std::size_t country = static_cast<std::size_t>(IndexOfKey(kCountries, answer));
  MarkChoice(door, kCountryColumn, kCountryColumn.middleRows[country], kCountries[country].name);
  choice.countryName = kCountries[country].name;

  // City.
  const auto& cities = kCountries[country].cities;
  ActivateColumn(door, kCountryColumn, kCityColumn);
  for (std::size_t i = 0; i < cities.size(); ++i) {
    DrawEntry(door, kCityColumn, kCityColumn.middleRows[i], cities[i]);
  }
  answer = AskStep(door, kCityPrompt, true,
                   [](const std::string& key) { return CityIndexOfKey(key) >= 0; });
  if (answer == "Q") return {FinishGame};
  const std::size_t city = static_cast<std::size_t>(CityIndexOfKey(answer));
  MarkChoice(door, kCityColumn, kCityColumn.middleRows[city], cities[city]);
  choice.cityName = cities[city];

  // Target: a struck target keeps its row and bullet, without text.
  ActivateColumn(door, kCityColumn, kTargetColumn);
  for (std::size_t i = 0; i < kTargets.size(); ++i) {
    const bool available = game.targets.available[i];
    DrawEntry(door, kTargetColumn, kTargetColumn.middleRows[i],
              available ? kTargets[i].listText : "");
  }
  answer = AskStep(door, kTargetPrompt, true,
                   [&game](const std::string& key) { return IsTargetAvailable(game, key); });
  if (answer == "Q") return {FinishGame};
  const std::size_t target = static_cast<std::size_t>(IndexOfKey(kTargets, answer));
  MarkChoice(door, kTargetColumn, kTargetColumn.middleRows[target], kTargets[target].listText);
  choice.targetName = kTargets[target].name;

  // Value and confirmation.
  choice.targetValue = TargetValue(choice.targetName);
  door.Position(kPrefixed, kWaitRow, 1);
  door.WaitForEnter();
  door.BlankColumns(kPrefixed, kPromptRow, kPromptWidth);
  door.BlankColumns(kPrefixed, kPromptRow + 1, kPromptWidth);
  door.BlankColumns(kPrefixed, kWaitRow, kPromptWidth);
  door.Position(kPrefixed, kValueRow, 1);
  door.ShowInColour("Target Value: ", Colour::kBrightWhite);
  // Cyan here, green on the flight deck: the same value in two colours, as the game has it.
  door.ShowInColour(InsertCommas(NumberText(choice.targetValue)), Colour::kCyan);
  door.EndLine();
  for (;;) {
    door.Position(kPrefixed, kPromptRow, 1);
    answer = AskInCapitals(door, kConfirmQuestion, kAnswerColour);
    if (answer == "Y") return {DrawFlightDeck};
    // Declining starts over on a cleared screen; the target list stays as it is.
    if (answer == "N") return {MissionSelection};
    door.SoundBell();
    door.BlankColumns(kPrefixed, kPromptRow, kConfirmWidth);
  }
}

}  // namespace zq
