// The sysop's visit log (--log FILE): one line a visit, appended under a lock so that
// several nodes may share one log.
#pragma once

#include <string>
#include <string_view>

#include "game/game.h"

namespace zq {

// How the visit ended, in words: quit, played, refused today, time limit, input time-out,
// carrier lost, forced return, or error N. An end after the game was saved says so.
std::string VisitEndText(const RunReport& report);

// The log's line for a visit that ended at `date` and `time`, with its line end: the
// moment, the node's directory, the caller, the points of this visit and the end.
std::string VisitLogLine(std::string_view date, std::string_view time, std::string_view node,
                         std::string_view caller, const RunReport& report);

}  // namespace zq
