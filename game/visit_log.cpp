#include "game/visit_log.h"

#include <vector>

#include "door/command_line.h"
#include "scores/score_file.h"

#include "text/glyphs.h"
#include "text/text_helpers.h"

namespace zq {

std::string VisitEndText(const RunReport& report) {
  std::string text;
  switch (report.how) {
    case VisitEnd::kClosed:
      if (report.refusedToday) return "refused today";
      return report.saved ? "played" : "quit";
    case VisitEnd::kTimeLimit:
      text = "time limit";
      break;
    case VisitEnd::kInputTimeOut:
      text = "input time-out";
      break;
    case VisitEnd::kCarrierLost:
      text = "carrier lost";
      break;
    case VisitEnd::kForcedReturn:
      text = "forced return";
      break;
    case VisitEnd::kErrorTrap:
      text = "error " + std::to_string(report.failure.number);
      break;
  }
  return report.saved ? text + " after the game was saved" : text;
}

std::string VisitLogLine(std::string_view date, std::string_view time, std::string_view node,
                         std::string_view caller, const RunReport& report) {
  // The name holds no control bytes; a double quote in it is written as the score file
  // writes it, so that the quoted field ends where it should.
  std::string name(caller);
  for (char& c : name) {
    if (c == '"') c = static_cast<char>(glyph::kOpenMark);
  }
  return std::string(date) + " " + std::string(time) + " node=" + std::string(node) + " caller=\"" +
         name + "\" points=" + NumberText(report.visitPoints) + " end=" + VisitEndText(report) +
         "\n";
}

std::string GameFileNamedByLog(Files& files, const StartOptions& options, std::string_view log) {
  std::vector<std::string> names = {kScoreFileName, kPendingFileName, "ZQ-3.CFG", "ZQ-3.TXT",
                                    "DPERR.LOG"};
  std::string dropFile = options.dropFile;
  if (!IsLocalStart(options)) {
    const std::size_t first = options.argument.find_first_not_of(' ');
    const std::string config =
        first == std::string::npos ? std::string() : Capitals(options.argument.substr(first));
    if (!config.empty()) {
      names.push_back(config);
      try {
        // Lines 5, 7 and 8: the drop file and the two bulletins.
        const std::vector<std::string> lines = files.ReadLines(config, kNoLocation, 8, 4096);
        if (dropFile.empty() && lines.size() >= 5) dropFile = lines[4];
        for (const std::size_t line : {6, 7}) {
          if (lines.size() > line && !lines[line].empty()) names.push_back(lines[line]);
        }
      } catch (const RuntimeFailure&) {
        // The start-up reads it again and ends through the error trap.
      }
    }
  }
  if (!dropFile.empty()) names.push_back(dropFile);
  for (const std::string& name : names) {
    if (files.SameFile(log, name)) return name;
  }
  return {};
}

}  // namespace zq
