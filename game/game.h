// The game's screens and what they share during a visit. A screen is a function that
// draws through the door and returns the next screen; one loop runs them until an exit
// throws, so no game deepens the stack.
#pragma once

#include <array>
#include <string>

#include "door/door.h"
#include "game/mission_catalogue.h"
#include "scores/score_table.h"

namespace zq {

struct Game;

struct Next {
  using Run = Next (*)(Game&);
  Run run = nullptr;
};

struct Game {
  explicit Game(Door& d) : door(d) {}

  Door& door;
  TargetList targets;
  MissionChoice choice;
  ScoreTable scores;

  // The visit's values.
  double callerTotal = 0;
  // Single precision, as the target values are.
  float MissionPoints = 0;
  int callerRow = 0;  // row of the caller in `scores`, from 1
  bool callerFound = false;
  // For the sysop's visit log: the points flown during the visit, whether its game was
  // saved, and whether the caller was refused for having played today.
  double visitPoints = 0;
  bool saved = false;
  bool refusedToday = false;
  // The row of a game whose result could be neither saved nor kept pending; empty when
  // none was lost.
  std::string lostResult;
  // The configuration file's lines, read again when the score file is loaded; [1]..[10].
  std::array<std::string, 11> configLines{};
  // Why the visit's result could not be kept, for the sysop, when the start-up found that
  // it could not ("the game directory DIR is not writable for user USER").
  std::string unkeptBecause{};
};

// How a run ended, for the sysop: the end, the visit's points and outcome, and for an end
// through the error trap the failure and the file or line it concerns (empty when none is
// known).
struct RunReport {
  VisitEnd how = VisitEnd::kClosed;
  double visitPoints = 0;
  bool saved = false;
  bool refusedToday = false;
  // The row of a finished game that could be neither saved nor kept pending: lost.
  std::string lostResult{};
  RuntimeFailure failure{};
  // What the failure concerns, in words ("the line COM1:"), or the file's name as the game
  // used it, DOS-style, in `path` (and then `file` is empty).
  std::string file{};
  std::string path{};
  // Which of the causes its number stands for it was, where the game knows ("permission
  // denied"); else it is told from the file in `path` once the program has failed.
  std::string cause{};
};

// Starts the session and runs screens from `first` until the program ends; returns the
// exit status. The one place that catches SessionEnd and RuntimeFailure. How the run
// ended is also kept in `report`, when given.
int RunGame(Door& door, const StartOptions& options, Next first, RunReport* report = nullptr);

}  // namespace zq
