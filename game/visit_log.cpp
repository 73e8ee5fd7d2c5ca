#include "game/visit_log.h"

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

}  // namespace zq
