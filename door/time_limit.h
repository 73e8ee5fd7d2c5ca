// The session's time: its own clock of seconds since the midnight that began it, the
// caller's deadline, the minutes left on the status line, the warnings of the last minutes
// and the time-limit exit; and the status area itself on rows 24 and 25.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "door/page.h"
#include "platform/clock.h"
#include "platform/text_screen.h"

namespace zq {

// What the time needs of the rest of the door.
class TimeServices {
 public:
  virtual ~TimeServices() = default;
  virtual void ServiceSysopKeys() = 0;
  // The sysop's view brought up to date.
  virtual void Refresh() = 0;
  // The caller's bytes, each after clear-to-send; nothing in local mode.
  virtual void ToCaller(std::string_view bytes) = 0;
  // The time limit's last words sent at once, with no wait for clear-to-send (the caller
  // is leaving either way), then the line released.
  virtual void ReleaseAtTimeLimit(std::string_view lastWords) = 0;
};

// What the status line shows besides the minutes.
struct StatusTexts {
  std::string_view callerName;
  std::string_view title;
  std::string_view rate;
};

class TimeLimit {
 public:
  TimeLimit(Clock& clock, TextScreen& screen, Page& page, TimeServices& services)
      : clock_(clock), screen_(screen), page_(page), services_(services) {}

  // Seconds since the midnight that began the session, counted from the time of day at
  // the first look by the steady clock: equal to the time of day during that day while
  // nobody sets the clock, still growing after the next midnight, so deadlines hold.
  long Now();

  // The session starts now, with the minutes the drop file grants; the caller gets one
  // minute less.
  void Start(double minutesGranted);
  std::optional<long> SessionStart() const { return start_; }
  // The moment (in Now() seconds) past which the time limit ends the visit; none before
  // the session started, and then nothing of the time is shown or checked.
  std::optional<long> Deadline() const { return deadline_; }
  void SetDeadline(std::optional<long> deadline) { deadline_ = deadline; }

  // The minutes left as the status line shows them: a blank before a count of 0 or more,
  // rounded down; empty without a deadline.
  std::string MinutesText();
  // The minutes left on the status line, when they changed since last shown.
  void ShowMinutesLeft();
  const std::string& ShownMinutes() const { return shownMinutes_; }
  // Past the deadline: the caller is told, the line released and SessionEnd thrown.
  void CheckTimeLimit();
  // In the last three minutes, a warning once for each minute.
  void WarnTimeLeft();
  // The status area on rows 24 and 25, with the sysop's keys serviced first.
  void DrawStatusLine(const StatusTexts& texts);

 private:
  Clock& clock_;
  TextScreen& screen_;
  Page& page_;
  TimeServices& services_;
  // Where Now() counts from: the time of day and the steady clock at its first look.
  double timeOfDayOrigin_ = 0;
  std::optional<double> steadyOrigin_;
  std::optional<long> start_;
  std::optional<long> deadline_;
  std::string shownMinutes_;
  long warnedMinutes_ = 0;
};

}  // namespace zq
