// `ZQ-3 --check`: what the first caller would meet, checked by the sysop as the BBS's user
// before any caller comes. Nothing is changed: files are read under their read locks, and
// whether one could be written is asked of the files (Files::CheckWritable).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "door/door.h"

namespace zq {

struct CheckLine {
  // A note tells the sysop something that is no fault: a drop file the BBS has not
  // written yet.
  enum class Verdict { kOk, kNote, kFailed };
  Verdict verdict = Verdict::kOk;
  std::string text;
};

// The checks of a start with `options` (the configuration file named, or a LOCAL game
// when none is), names resolved against `base` as the files resolve them; `visitLog` the
// --log file, empty for none. One line per check, in the order a visit meets them.
std::vector<CheckLine> CheckBeforeFirstCaller(Files& files, const std::string& base,
                                              const StartOptions& options,
                                              std::string_view visitLog);

// "ok      the score file ZQ-3.SCO can be replaced", "note    ...", "FAILED  ...".
std::string CheckLineText(const CheckLine& line);

// Whether a caller can play and have the game kept: no check failed.
bool CallerCanPlay(const std::vector<CheckLine>& lines);

}  // namespace zq
