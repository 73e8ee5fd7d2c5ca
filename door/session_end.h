// The ends of a session: every exit releases the line as the BBS needs it and then throws
// SessionEnd to the run loop, the one place that catches it.
#pragma once

namespace zq {

inline constexpr int kExitNormal = 0;
inline constexpr int kExitErrorTrap = 1;

// How a visit ended, as the sysop's visit log says it. A closed door is the caller's own
// end, or the program's after a refusal or a saved game.
enum class VisitEnd { kClosed, kTimeLimit, kInputTimeOut, kCarrierLost, kForcedReturn, kErrorTrap };

// Thrown by an exit once the line has been released; carries the exit status.
struct SessionEnd {
  int status = kExitNormal;
  VisitEnd how = VisitEnd::kClosed;
};

}  // namespace zq
