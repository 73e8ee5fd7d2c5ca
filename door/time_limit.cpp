// The session's time (door/time_limit.h).
#include "door/time_limit.h"

#include <algorithm>
#include <string>

#include "door/session_end.h"
#include "text/colours.h"
#include "text/control_bytes.h"
#include "text/text_helpers.h"

namespace zq {

namespace {

constexpr int kStatusForeground = screen_colour::kBlue;
constexpr int kStatusBackground = screen_colour::kBrightWhite;
constexpr int kMinutesColumn = 76;
// Minutes beyond any real call, so that a garbage drop line cannot overflow a deadline.
constexpr double kMostMinutes = 1.0e7;
const std::string kStatusBlanks(79, ' ');

// Rounds down, also below 0.
long MinutesLeftOf(long seconds) {
  return seconds >= 0 ? seconds / 60 : -((-seconds + 59) / 60);
}

std::string MinutesTextOf(long minutes) {
  return minutes >= 0 ? " " + std::to_string(minutes) : std::to_string(minutes);
}

}  // namespace

long TimeLimit::Now() {
  const double steady = clock_.SteadySeconds();
  // The time of day is read once, at the first look; from then on only the steady clock
  // counts, so the count runs on past midnight and ignores steps of the time of day.
  if (!steadyOrigin_) {
    timeOfDayOrigin_ = clock_.SecondsWithFraction();
    steadyOrigin_ = steady;
  }
  return static_cast<long>(FloorToLong(timeOfDayOrigin_ + (steady - *steadyOrigin_)));
}

void TimeLimit::Start(double minutesGranted) {
  const double minutes = std::clamp(minutesGranted, -kMostMinutes, kMostMinutes);
  start_ = Now();
  deadline_ = *start_ + static_cast<long>(FloorToLong(minutes * 60)) - 60;
}

std::string TimeLimit::MinutesText() {
  if (!deadline_) return std::string();
  return MinutesTextOf(MinutesLeftOf(*deadline_ - Now()));
}

void TimeLimit::ShowMinutesLeft() {
  if (!deadline_) return;
  const std::string text = MinutesText();
  if (text == shownMinutes_) return;

  TextScreen& screen = screen_;
  const int row = screen.CursorRow();
  const int column = screen.CursorColumn();
  screen.SetRegion(1, 24);
  screen.ShowCursor(false);
  screen.MoveCursor(24, kMinutesColumn);
  screen.SetColour(kStatusForeground, kStatusBackground);
  screen.Write("     ");
  screen.MoveCursor(24, kMinutesColumn);
  screen.Write(text);
  screen.SetRegion(1, 23);
  screen.MoveCursor(row, column);
  screen.ShowCursor(true);
  shownMinutes_ = text;
  // The rest of the line end under way shows in yellow.
  screen.SetColour(screen_colour::kYellow, screen_colour::kBlack);
  services_.Refresh();
}

void TimeLimit::CheckTimeLimit() {
  if (!deadline_ || Now() <= *deadline_) return;
  page_.SetPendingText({});
  page_.EmitInColour(Colour::kLightRed);
  const std::string message = "TIME LIMIT EXCEEDED!";
  screen_.Write(message);
  screen_.LineEnd();
  services_.Refresh();
  services_.ReleaseAtTimeLimit(message + "\r");
  throw SessionEnd{kExitNormal, VisitEnd::kTimeLimit};
}

void TimeLimit::WarnTimeLeft() {
  if (!deadline_) return;
  const long secondsLeft = *deadline_ - Now();
  if (secondsLeft >= 180) return;
  const long minutes = MinutesLeftOf(secondsLeft);
  if (minutes == warnedMinutes_) return;

  const std::string warning = "** You have" + MinutesTextOf(minutes) + " minutes remaining! **";
  screen_.Write(warning);
  screen_.LineEnd();
  services_.Refresh();
  warnedMinutes_ = minutes;
  services_.ToCaller(warning + "\n");
  services_.ToCaller(kBellText);
  page_.SetPendingText({});
  page_.EndPending();
}

void TimeLimit::DrawStatusLine(const StatusTexts& texts) {
  services_.ServiceSysopKeys();
  TextScreen& screen = screen_;

  screen.SetRegion(1, 25);
  screen.ClearRegion();
  screen.ShowCursor(false);
  screen.MoveCursor(24, 1);
  screen.SetColour(kStatusForeground, kStatusBackground);
  page_.SetPendingText(kStatusBlanks);
  screen.Write(kStatusBlanks);
  shownMinutes_ = MinutesText();

  int titleColumn = (79 - static_cast<int>(texts.title.size())) / 2;
  screen.MoveCursor(24, 2);
  screen.Write(texts.callerName);
  // A long name pushes the title to one column after it.
  if (screen.CursorColumn() > titleColumn) titleColumn = screen.CursorColumn() + 1;
  screen.TabTo(std::clamp(titleColumn, 1, TextScreen::kColumns));
  screen.Write(texts.title);
  screen.TabTo(60);
  screen.Write("(" + std::string(texts.rate) + ")");
  screen.TabTo(kMinutesColumn);
  screen.Write(shownMinutes_ + " ");
  // Four digits of minutes reach column 80 and leave the cursor on row 25, where a line
  // end would scroll the status area away; the status area never scrolls.
  if (screen.CursorRow() < TextScreen::kRows) screen.LineEnd();

  screen.MoveCursor(25, 1);
  screen.SetColour(kStatusForeground, kStatusBackground);
  screen.Write(kStatusBlanks);
  screen.MoveCursor(25, 2);
  screen.Write("[F7]=Chat On");
  screen.MoveCursor(25, 61);
  screen.Write("[F10]=Return to BBS ");
  screen.MoveCursor(24, 80);
  screen.Write(" ");

  screen.SetRegion(1, 23);
  services_.Refresh();
  // The blanks still pending go out at row 1 in yellow.
  page_.EmitInColour(Colour::kYellow);
  page_.SetPendingText({});
  page_.EndPending();
  screen.MoveCursor(1, 1);
  screen.ShowCursor(true);
  services_.Refresh();
}

}  // namespace zq
