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

// Which of the game's own files the visit log's name `log` leads to, in any spelling or
// through a link: the score and pending files, the configuration file (ZQ-3.CFG and the one
// the command line names), the instructions, DPERR.LOG, the drop file and the bulletins the
// configuration file names. Empty when none: a line appended to one of them would damage
// it. A configuration file that cannot be read names no drop file here; the start-up
// reports it.
std::string GameFileNamedByLog(Files& files, const StartOptions& options, std::string_view log);

}  // namespace zq
