// The score file's two operations as a failure names where it happened, shown as "at line
// N" in the error log: loading it (the game's title step; the league reads it the same
// way) and saving a game into it. The score model itself never picks one: its parser and
// the file layer are handed the location by whoever loads or saves.
#pragma once

namespace zq {

enum ScoreFileLocation : int {
  kAtLoadScoreFile = 40,
  kAtSaveScoreFile = 41,
};

}  // namespace zq
