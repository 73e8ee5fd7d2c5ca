// The debriefing: the bombing's result drawn at random, the points it earns, and the
// question of another mission. Every positioning step uses the escape prefix.
#include <array>
#include <string>
#include <string_view>

#include "game/pieces.h"
#include "game/screens.h"
#include "text/text_helpers.h"

namespace zq {

namespace {

constexpr Positioning kPrefixed = Positioning::kEscapePrefix;

constexpr Colour kTextColour = Colour::kBrightWhite;
constexpr Colour kResultColour = Colour::kLightRed;
constexpr Colour kPointsColour = Colour::kLightGreen;
constexpr int kQuestionRow = 12;

// One result of the bombing, drawn with equal chances; class 1 is a direct hit.
struct HitClassEntry {
  std::string_view lead;
  std::string_view word;
  // The part of the target's value the mission earns.
  float share;
  std::string_view remark;
};

constexpr int kDirectHit = 1;

constexpr std::array<HitClassEntry, 3> kHitClasses{{
    {"          Target scored a ", "DIRECT HIT", 1.0f, "     Good work Commander "},
    {"          Target scored a ", "PARTIAL HIT", 0.25f, "     Fair work Commander "},
    {"          Target was ", "COMPLETELY MISSED", 0.0f, "     Poor work Commander "},
}};

constexpr std::array<Piece, 5> kAnotherMission{{
    {"Another mission (", Colour::kBrightWhite},
    {"Y", Colour::kLightBlue},
    {"/", Colour::kBrightWhite},
    {"N", Colour::kLightBlue},
    {")? ", Colour::kBrightWhite},
}};

void EmptyLine(Door& door) {
  door.EmitLine(" ");
}

void ShowLine(Door& door, const std::string& text) {
  door.ShowInColour(text, kTextColour);
  door.EndLine();
}

}  // namespace

Next DebriefMission(Game& game) {
  Door& door = game.door;
  const MissionChoice& choice = game.choice;
  door.ClearScreen();
  door.PutItem(kPrefixed, 2, 31, "MISSION DEBRIEFING", Colour::kLightCyan);
  door.PutItem(kPrefixed, 3, 31, Run(glyph::kDoubleHorizontal, 18), Colour::kLightBlue);
  EmptyLine(door);
  ShowLine(door, "     A squadron of ZQ-3Gs departed base today for " + choice.cityName + ", " +
                     choice.countryName);
  ShowLine(door,
           "     with orders to destroy " + choice.targetName + " nearby.  The following is your");
  ShowLine(door, "     mission score:");
  EmptyLine(door);
  const int hitClass = RollDie(game, 3);
  const HitClassEntry& result = kHitClasses[static_cast<std::size_t>(hitClass - 1)];
  const float points = choice.targetValue * result.share;
  game.MissionPoints = points;
  door.ShowInColour(result.lead, kTextColour);
  door.ShowInColour(result.word, kResultColour);
  door.ShowInColour("!  ", kTextColour);
  door.ShowInColour(InsertCommas(NumberText(points)), kPointsColour);
  door.ShowInColour(" Points.", kTextColour);
  door.EndLine();
  EmptyLine(door);
  ShowLine(door, std::string(result.remark) + door.Session().callerName + "!");
  EmptyLine(door);
  door.WaitForEnter();
  door.ClearScreen();
  // Added once, before the question, whatever the answer and however often it is asked.
  game.callerTotal = game.MissionPoints + game.callerTotal;
  game.visitPoints += game.MissionPoints;
  for (;;) {
    door.Position(kPrefixed, kQuestionRow, 28);
    const std::string answer = AskInCapitals(door, kAnotherMission, kAnswerColour);
    if (answer == "Y") {
      if (hitClass == kDirectHit) StrikeTarget(game, choice.targetName);
      if (AllTargetsStruck(game)) return {FinishGame};
      return {MissionSelection};
    }
    if (answer == "N") return {FinishGame};
    door.SoundBell();
    door.BlankColumns(kPrefixed, kQuestionRow, 79);
  }
}

}  // namespace zq
