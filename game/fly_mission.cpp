// The mission sequence: a fixed chain of crew reports and single-letter answers, with a
// coin tossed for fighters on each leg. Every positioning step uses the escape prefix.
#include <array>
#include <string>
#include <string_view>

#include "game/flight_deck.h"
#include "game/pieces.h"
#include "game/screens.h"
#include "text/text_helpers.h"

namespace zq {

namespace {

constexpr Positioning kPrefixed = Positioning::kEscapePrefix;

// Rows 16 and 17 lie below the panels, whose lowest frame row is 13, so the dialogue can be wiped
// without touching them.
constexpr int kMessageRow = 16;
constexpr int kPromptRow = 17;
constexpr Colour kMessageColour = Colour::kBrightWhite;
// The columns wiped after a prompt. The ready prompt takes 38, which 40 covers; the overhead
// prompt takes 47 and would leave its tail behind.
constexpr int kNarrow = 40;
// The overhead prompt is the longest, so its refusal clears further.
constexpr int kWide = 60;

constexpr double kShortPause = 0.3;
// One and a half seconds, so it follows any change to the short pause.
constexpr double kLongPause = 5 * kShortPause;

constexpr std::string_view kReadyToDepart = "Ready to depart, Sir!";
constexpr std::string_view kHeadingFor = "Now heading for ";
constexpr std::string_view kSirEnd = ", Sir!";
// "arms" for "arm": the game's own words, kept as the game has always shown them.
constexpr std::string_view kTimeToArm = "Time to arms weapons, Sir!";
constexpr std::string_view kWeaponsArmedReport = "Weapons armed, Sir!";
constexpr std::string_view kFighters = "Incoming Fighters, Sir!";
constexpr std::string_view kApproaching = "Target approaching, Sir!";
constexpr std::string_view kOverheadTarget = "Overhead target, Sir!";
constexpr std::string_view kBombsAwayReport = "Bombs away, Sir!";
constexpr std::string_view kGetHome = "Let's get home, Sir!";
constexpr std::string_view kMadeItBack = "We've made it back, Sir!";

// The pieces only colour the text. Which letters count is decided in the leg that asks, so a
// changed key must be changed in both places.
constexpr std::array<Piece, 5> kReadyPrompt{{{"(Enter [", Colour::kBrightWhite},
                                             {"D", Colour::kLightBlue},
                                             {"]epart or [", Colour::kBrightWhite},
                                             {"R", Colour::kLightBlue},
                                             {"]eturn to Base). ", Colour::kBrightWhite}}};
constexpr std::array<Piece, 5> kArmingPrompt{{{"(Enter [", Colour::kBrightWhite},
                                              {"A", Colour::kLightBlue},
                                              {"]rm) or [", Colour::kBrightWhite},
                                              {"R", Colour::kLightBlue},
                                              {"]eturn to Base). ", Colour::kBrightWhite}}};
constexpr std::array<Piece, 3> kFightersPrompt{{{"(Enter [", Colour::kBrightWhite},
                                                {"M", Colour::kLightBlue},
                                                {"] to fire missiles). ", Colour::kBrightWhite}}};
constexpr std::array<Piece, 5> kOverheadPrompt{{{"(Enter [", Colour::kBrightWhite},
                                                {"B", Colour::kLightBlue},
                                                {"] to drop bombs or [", Colour::kBrightWhite},
                                                {"R", Colour::kLightBlue},
                                                {"]eturn to Base). ", Colour::kBrightWhite}}};
constexpr std::array<Piece, 3> kHomewardPrompt{{{"(Enter [", Colour::kBrightWhite},
                                                {"R", Colour::kLightBlue},
                                                {"]eturn to Base). ", Colour::kBrightWhite}}};

// The states of a mission; the last two are where it ends.
enum class Leg {
  // The order is binding: FlyMission uses the value as an index into kLegs. A new leg needs its
  // function at the same position in that table, ahead of the two ends.
  kReady,
  kDeparting,
  kArming,
  kArmed,
  kFightersOut,
  kApproach,
  kOverhead,
  kBombsAway,
  kHomeward,
  kReturnLeg,
  kFightersBack,
  kBack,
  // This value is 12 and the next 13, both beyond the twelve entries of kLegs, so the loop must
  // stop on them before it indexes.
  kDebrief,
  kAbandoned,
};

// Writes an entry's text over itself, so only the colour changes and the panel need not be
// redrawn.
void Put(Door& door, const PanelItem& item, Colour colour) {
  door.PutItem(kPrefixed, item.row, item.column, item.text, colour);
}

void ClearMessageRow(Door& door) {
  door.BlankColumns(kPrefixed, kMessageRow, kNarrow);
}

// The first line end carries the second line of blanks on to row 17.
void ClearMessageArea(Door& door, int width) {
  door.Position(kPrefixed, kMessageRow, 1);
  door.EmitLine(Blanks(width));
  door.EmitLine(Blanks(width));
}

// The item's line end leaves the cursor at the start of row 17, where Ready, Homeward and
// FaceFighters put their prompts without positioning.
void ShowMessage(Door& door, std::string_view message) {
  door.PutItem(kPrefixed, kMessageRow, 1, message, kMessageColour);
}

void Pause(Game& game, double seconds) {
  game.door.Pause(seconds);
}

void ReturnMarked(Door& door) {
  Put(door, kReturnKey, kUsedColour);
  Put(door, kReturnCommand, kUsedColour);
}

void DepartMarked(Door& door) {
  Put(door, kDepartKey, kUsedColour);
  Put(door, kDepartCommand, kUsedColour);
}

// The E.C.M. lamp is not touched and keeps the colour the deck was drawn with.
void WeaponsArmed(Door& door) {
  Put(door, kBombsLamp, kLampArmed);
  Put(door, kMissilesLamp, kLampArmed);
}

// Only the lamp changes. The command stays offered because fighters may come again on the way
// home; FightersBack greys it then.
void MissilesFired(Door& door) {
  Put(door, kMissilesLamp, kLampDone);
}

void BombsDropped(Door& door) {
  Put(door, kBombsLamp, kLampDone);
  Put(door, kBombsKey, kUsedColour);
  Put(door, kBombsCommand, kUsedColour);
}

// A refused answer returns this same leg, so the loop in FlyMission asks again after the bell and
// a wipe of both rows. The whole answer is compared, so an empty or longer one is refused too.
Leg Ready(Game& game) {
  Door& door = game.door;
  ShowMessage(door, kReadyToDepart);
  const std::string answer = AskInCapitals(door, kReadyPrompt, kAnswerColour);
  if (answer == "D") {
    Put(door, kDepartKey, kKeyChosen);
    return Leg::kDeparting;
  }
  if (answer == "R") {
    ReturnMarked(door);
    Pause(game, kShortPause);
    return Leg::kAbandoned;
  }
  door.SoundBell();
  ClearMessageArea(door, kNarrow);
  return Leg::kReady;
}

Leg Departing(Game& game) {
  Door& door = game.door;
  DepartMarked(door);
  door.BlankColumns(kPrefixed, kMessageRow, kNarrow);
  door.BlankColumns(kPrefixed, kPromptRow, kNarrow);
  ShowMessage(door, std::string(kHeadingFor) + game.choice.cityName + std::string(kSirEnd));
  Pause(game, kLongPause);
  return Leg::kArming;
}

Leg Arming(Game& game) {
  Door& door = game.door;
  // The heading line can be longer than the one that replaces it. With a city of ten letters it is
  // 32 characters against 26, and six would be left standing.
  ClearMessageRow(door);
  ShowMessage(door, kTimeToArm);
  door.Position(kPrefixed, kPromptRow, 1);
  const std::string answer = AskInCapitals(door, kArmingPrompt, kAnswerColour);
  if (answer == "R") {
    ReturnMarked(door);
    Pause(game, kLongPause);
    return Leg::kAbandoned;
  }
  if (answer == "A") {
    WeaponsArmed(door);
    return Leg::kArmed;
  }
  door.SoundBell();
  ClearMessageArea(door, kNarrow);
  return Leg::kArming;
}

Leg Armed(Game& game) {
  Door& door = game.door;
  ClearMessageArea(door, kNarrow);
  ShowMessage(door, kWeaponsArmedReport);
  Pause(game, kLongPause);
  // Both outcomes lead on to the target; fighters only add a stop before the approach.
  return RollDie(game, 2) == 1 ? Leg::kFightersOut : Leg::kApproach;
}

// The answer to the fighters is not examined: whatever the caller types fires.
void FaceFighters(Door& door) {
  ClearMessageRow(door);
  ShowMessage(door, kFighters);
  AskInCapitals(door, kFightersPrompt, kAnswerColour);
  MissilesFired(door);
}

Leg FightersOut(Game& game) {
  FaceFighters(game.door);
  return Leg::kApproach;
}

Leg Approach(Game& game) {
  Door& door = game.door;
  // Row 17 may still hold the fighters' prompt. Its 30 columns are overwritten by the 47 of the
  // overhead prompt in the next leg.
  ClearMessageRow(door);
  ShowMessage(door, kApproaching);
  Pause(game, kShortPause);
  return Leg::kOverhead;
}

// The last leg that can abandon the mission. Once "B" is accepted, every path runs through to the
// debriefing.
Leg Overhead(Game& game) {
  Door& door = game.door;
  ClearMessageRow(door);
  ShowMessage(door, kOverheadTarget);
  door.Position(kPrefixed, kPromptRow, 1);
  const std::string answer = AskInCapitals(door, kOverheadPrompt, kAnswerColour);
  if (answer == "B") {
    BombsDropped(door);
    // Both rows are wiped to the wide measure here as well, since the long prompt has just been
    // answered.
    door.BlankColumns(kPrefixed, kMessageRow, kWide);
    door.BlankColumns(kPrefixed, kPromptRow, kWide);
    ShowMessage(door, kBombsAwayReport);
    return Leg::kBombsAway;
  }
  if (answer == "R") {
    ReturnMarked(door);
    Pause(game, kLongPause);
    return Leg::kAbandoned;
  }
  door.SoundBell();
  ClearMessageArea(door, kWide);
  return Leg::kOverhead;
}

Leg BombsAway(Game& game) {
  // The report was shown by Overhead; this pause keeps it readable before the wipe, and the second
  // leaves the rows empty for a moment.
  Pause(game, kShortPause);
  ClearMessageArea(game.door, kNarrow);
  Pause(game, kShortPause);
  return Leg::kHomeward;
}

Leg Homeward(Game& game) {
  Door& door = game.door;
  ShowMessage(door, kGetHome);
  const std::string answer = AskInCapitals(door, kHomewardPrompt, kAnswerColour);
  // "R" is the only way on, and it leads to the return leg rather than to kAbandoned, because the
  // bombs have fallen and the result is still to be scored.
  if (answer == "R") {
    ClearMessageArea(door, kNarrow);
    ReturnMarked(door);
    Pause(game, kLongPause);
    return Leg::kReturnLeg;
  }
  door.SoundBell();
  ClearMessageArea(door, kNarrow);
  return Leg::kHomeward;
}

// Draws nothing itself: it only tosses for the second meeting with fighters.
Leg ReturnLeg(Game& game) {
  return RollDie(game, 2) == 1 ? Leg::kFightersBack : Leg::kBack;
}

Leg FightersBack(Game& game) {
  Door& door = game.door;
  FaceFighters(door);
  Put(door, kMissilesKey, kUsedColour);
  // The used text is one character longer than the one first drawn, so it covers it completely.
  Put(door, kMissilesCommandUsed, kUsedColour);
  return Leg::kBack;
}

Leg Back(Game& game) {
  Door& door = game.door;
  // Both rows are wiped because the leg is reached either straight from the return or with the
  // fighters' prompt still on row 17.
  ClearMessageArea(door, kNarrow);
  ShowMessage(door, kMadeItBack);
  door.EmitLine(" ");
  door.WaitForEnter();
  return Leg::kDebrief;
}

// Indexed by Leg, up to the two ends.
constexpr std::array<Leg (*)(Game&), 12> kLegs{
    Ready,    Departing, Arming,   Armed,     FightersOut,  Approach,
    Overhead, BombsAway, Homeward, ReturnLeg, FightersBack, Back,
};

}  // namespace

// Each leg does its part of the screen and names the next one, so the sequence lives in the return
// values and this loop only follows them. Leaving for FinishGame skips DebriefMission, where a
// mission's points are added, so an abandoned mission earns nothing.
Next FlyMission(Game& game) {
  Leg leg = Leg::kReady;
  while (leg != Leg::kDebrief && leg != Leg::kAbandoned) {
    leg = kLegs[static_cast<std::size_t>(leg)](game);
  }
  // Returning to base before the bombs fall ends the game without a debriefing.
  if (leg == Leg::kAbandoned) return {FinishGame};
  return {DebriefMission};
}

// Gives a whole number from 1 to n. DebriefMission uses the result less one as an array index, so
// the range must hold.
int RollDie(Game& game, int n) {
  const Door::ScreenMachine machine = game.door.Machine();
  // The generator is reseeded from the clock's minutes and seconds before every draw, as
  // the number MMSS that the time of day's digits make.
  const auto seconds = FloorToLong(machine.clock.SecondsWithFraction());
  // At 01:02:05 the clock stands at 3725 seconds: 3725 / 60 is 62, which leaves 2 minutes, and 2 *
  // 100 + 5 seeds the generator with 205.
  machine.random.Reseed(static_cast<double>(seconds / 60 % 60 * 100 + seconds % 60));
  const double r = machine.random.Next();
  // With r at least 0 and below 1 the floor stays within 1 to n. For n = 3, r = 0.5 gives 2.5 and
  // so 2, while r = 0.99 gives 3.97 and so 3.
  return static_cast<int>(FloorToLong(r * n + 1));
}

}  // namespace zq
