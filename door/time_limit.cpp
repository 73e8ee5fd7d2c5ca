// The caller's time: minutes left on the status line, the warnings of the last minutes
// and the time-limit exit; and the status area itself on rows 24 and 25.
#include <algorithm>
#include <string>

#include "door/door.h"
#include "text/colours.h"
#include "text/control_bytes.h"

namespace zq {

namespace {

constexpr int kStatusForeground = screen_colour::kBlue;
constexpr int kStatusBackground = screen_colour::kBrightWhite;
constexpr int kMinutesColumn = 76;
const std::string kStatusBlanks(79, ' ');

// Rounds down, also below 0.
long MinutesLeftOf(long seconds) {
  return seconds >= 0 ? seconds / 60 : -((-seconds + 59) / 60);
}

std::string MinutesTextOf(long minutes) {
  return minutes >= 0 ? " " + std::to_string(minutes) : std::to_string(minutes);
}

}  // namespace

std::string Door::MinutesText() {
  if (!session_.sessionDeadline) return std::string();
  return MinutesTextOf(MinutesLeftOf(*session_.sessionDeadline - Now()));
}

void Door::ShowMinutesLeft() {
  if (!session_.sessionDeadline) return;
  const std::string text = MinutesText();
  if (text == session_.shownMinutes) return;

  TextScreen& screen = platform_.screen;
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
  session_.shownMinutes = text;
  // The rest of the line end under way shows in yellow.
  screen.SetColour(screen_colour::kYellow, screen_colour::kBlack);
  Refresh();
}

void Door::CheckTimeLimit() {
  if (!session_.sessionDeadline || Now() <= *session_.sessionDeadline) return;
  page_.SetPendingText({});
  page_.EmitInColour(Colour::kLightRed);
  const std::string message = "TIME LIMIT EXCEEDED!";
  ShowLocal(message);
  LocalLineEnd();
  Refresh();
  // No wait for clear-to-send: the caller is leaving either way.
  SendToCaller(message + "\r");
  ReleaseLine();
  throw SessionEnd{kExitNormal, VisitEnd::kTimeLimit};
}

void Door::WarnTimeLeft() {
  if (!session_.sessionDeadline) return;
  const long secondsLeft = *session_.sessionDeadline - Now();
  if (secondsLeft >= 180) return;
  const long minutes = MinutesLeftOf(secondsLeft);
  if (minutes == session_.warnedMinutes) return;

  const std::string warning = "** You have" + MinutesTextOf(minutes) + " minutes remaining! **";
  ShowLocal(warning);
  LocalLineEnd();
  Refresh();
  session_.warnedMinutes = minutes;
  WaitForClearToSend();
  SendToCaller(warning + "\n");
  WaitForClearToSend();
  SendToCaller(kBellText);
  page_.SetPendingText({});
  page_.EndPending();
}

void Door::DrawStatusLine() {
  ServiceSysopKeys();
  DoorSession& s = session_;
  TextScreen& screen = platform_.screen;

  screen.SetRegion(1, 25);
  screen.ClearRegion();
  screen.ShowCursor(false);
  screen.MoveCursor(24, 1);
  screen.SetColour(kStatusForeground, kStatusBackground);
  page_.SetPendingText(kStatusBlanks);
  screen.Write(kStatusBlanks);
  s.shownMinutes = MinutesText();

  const std::string title = s.gameTitle + " " + s.versionText;
  int titleColumn = (79 - static_cast<int>(title.size())) / 2;
  screen.MoveCursor(24, 2);
  screen.Write(s.callerName);
  // A long name pushes the title to one column after it.
  if (screen.CursorColumn() > titleColumn) titleColumn = screen.CursorColumn() + 1;
  screen.TabTo(std::clamp(titleColumn, 1, TextScreen::kColumns));
  screen.Write(title);
  screen.TabTo(60);
  screen.Write("(" + line_.StatusRate() + ")");
  screen.TabTo(kMinutesColumn);
  screen.Write(s.shownMinutes + " ");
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
  Refresh();
  // The blanks still pending go out at row 1 in yellow.
  page_.EmitInColour(Colour::kYellow);
  page_.SetPendingText({});
  page_.EndPending();
  screen.MoveCursor(1, 1);
  screen.ShowCursor(true);
  Refresh();
}

}  // namespace zq
