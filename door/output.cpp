// Dual output: everything is shown on the local screen and sent to the caller at once,
// with the session's housekeeping (minutes left, paging, carrier, time limit) in EmitLine.
#include <string>

#include "door/door.h"
#include "text/control_bytes.h"
#include "text/text_helpers.h"

namespace zq {

namespace {

struct ColourPair {
  int foreground;
  int background;
  const char* sequence;  // sent after ESC
};

// Entries 1 to 32. Rows 22, 23, 24 and 28 do not match their local pair; the caller gets
// them as they are.
constexpr ColourPair kColours[33] = {
    {7, 0, ""},           {1, 0, "[0;34;40m"},  {2, 0, "[0;32;40m"},  {3, 0, "[0;36;40m"},
    {4, 0, "[0;31;40m"},  {5, 0, "[0;35;40m"},  {6, 0, "[0;33;40m"},  {7, 0, "[0;37;40m"},
    {8, 0, "[1;30;40m"},  {9, 0, "[1;34;40m"},  {10, 0, "[1;32;40m"}, {11, 0, "[1;36;40m"},
    {12, 0, "[1;31;40m"}, {13, 0, "[1;35;40m"}, {14, 0, "[1;33;40m"}, {15, 0, "[1;37;40m"},
    {4, 7, "[0;31;47m"},  {0, 7, "[0;30;47m"},  {4, 3, "[0;31;46m"},  {2, 3, "[0;32;46m"},
    {1, 3, "[0;34;46m"},  {14, 3, "[1;33;46m"}, {8, 3, "[1;40;46m"},  {8, 1, "[1;40;34m"},
    {8, 2, "[1;40;32m"},  {20, 0, "[5;31;40m"}, {18, 0, "[5;32;40m"}, {8, 7, "[1;30;47m"},
    {8, 4, "[1;40;41m"},  {6, 3, "[0;33;46m"},  {6, 7, "[0;33;47m"},  {15, 6, "[1;37;43m"},
    {1, 7, "[0;34;47m"},
};

std::string CursorSequence(std::string_view prefix, int row, int column) {
  return std::string(prefix) + "[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

}  // namespace

void Door::EmitLine() {
  ServiceSysopKeys();
  DoorSession& s = session_;
  ShowMinutesLeft();
  if (s.NoLineEnd) {
    s.NoLineEnd = false;
    ShowLocal(s.PendingText);
    Refresh();
    if (!s.localMode) {
      WaitForClearToSend();
      SendToCaller(s.PendingAnsi);
      s.PendingAnsi.clear();
      WaitForClearToSend();
      SendToCaller(s.PendingText);
    }
    CheckCarrier();
  } else {
    ++s.lineCount;
    ShowLocal(s.PendingText);
    LocalLineEnd();
    Refresh();
    if (!s.localMode) {
      WaitForClearToSend();
      SendToCaller(s.PendingAnsi);
      s.PendingAnsi.clear();
      WaitForClearToSend();
      SendToCaller(s.PendingText + "\r");
      WaitForClearToSend();
      SendToCaller("\n");
    }
    CheckCarrier();
  }

  // Equality only: a limit below 0 (no screen length given) never pages. Neither the page
  // prompt's own lines nor a chat's raise a prompt: its read would take the keys meant for
  // the prompt or the chat.
  const double pageLimit = s.localMode ? 21 : s.start.screenLength - 2;
  if (s.lineCount == pageLimit && !pagePromptOpen_ && !chatActive_) MorePrompt();

  s.PendingText.clear();
  s.NoLineEnd = false;
  CheckTimeLimit();
  WarnTimeLeft();
}

void Door::EmitPending() {
  ServiceSysopKeys();
  DoorSession& s = session_;
  ShowLocal(s.PendingText);
  Refresh();
  CheckCarrier();
  if (!s.localMode) {
    WaitForClearToSend();
    SendToCaller(s.PendingAnsi);
    WaitForClearToSend();
    SendToCaller(s.PendingText);
  }
  s.PendingText.clear();
  s.PendingAnsi.clear();
}

void Door::EmitInColour(int k) {
  ServiceSysopKeys();
  // A colour outside the table is a screen's mistake: the text still goes out, uncoloured.
  if (k >= 1 && k <= 32) {
    SetLocalColour(kColours[k].foreground, kColours[k].background);
    session_.PendingAnsi = session_.ColourTable[static_cast<std::size_t>(k)];
  } else {
    session_.PendingAnsi.clear();
  }
  EmitPending();
}

void Door::FillColourTable() {
  session_.ansiEscape = std::string(1, static_cast<char>(kEscape));
  for (std::size_t k = 1; k <= 32; ++k) {
    session_.ColourTable[k] = std::string(1, static_cast<char>(kEscape)) + kColours[k].sequence;
  }
}

void Door::ClearColourTable() {
  session_.ansiEscape.clear();
  for (std::string& entry : session_.ColourTable) entry.clear();
}

void Door::PlaceCursor(int row, int column) {
  ServiceSysopKeys();
  session_.PendingAnsi = CursorSequence(std::string(1, static_cast<char>(kEscape)), row, column);
  session_.NoLineEnd = true;
  EmitLine();
  platform_.screen.MoveCursor(row, column);
  Refresh();
}

void Door::PlaceCursorPrefixed(int row, int column) {
  ServiceSysopKeys();
  // Without colour `ansiEscape` is empty and the caller sees the rest as plain text.
  session_.PendingAnsi = CursorSequence(session_.ansiEscape, row, column);
  session_.NoLineEnd = true;
  EmitLine();
  platform_.screen.MoveCursor(row, column);
  Refresh();
}

void Door::ClearScreen() {
  ServiceSysopKeys();
  session_.PendingText = "\x0c";
  EmitLine();
  DrawStatusLine();
}

void Door::Position(Positioning positioning, int row, int column) {
  if (positioning == Positioning::kEscapePrefix) {
    PlaceCursorPrefixed(row, column);
  } else {
    PlaceCursor(row, column);
  }
}

void Door::ShowInColour(std::string_view text, int k) {
  ServiceSysopKeys();
  session_.PendingText = std::string(text);
  EmitInColour(k);
}

void Door::EndLine() {
  ServiceSysopKeys();
  session_.PendingText.clear();
  EmitLine();
}

void Door::SelectAnswerColour(int k) {
  ServiceSysopKeys();
  session_.PendingText.clear();
  EmitInColour(k);
}

void Door::SoundBell() {
  ServiceSysopKeys();
  session_.PendingAnsi = "\x07";
  session_.PendingText.clear();
  EmitLine();
}

void Door::PutItem(Positioning positioning, int row, int column, std::string_view text, int k) {
  Position(positioning, row, column);
  ShowInColour(text, k);
  EndLine();
}

void Door::BlankColumns(Positioning positioning, int row, int n) {
  Position(positioning, row, 1);
  session_.PendingText = std::string(n > 0 ? static_cast<std::size_t>(n) : 0, ' ');
  EmitLine();
}

void Door::ShowLocal(std::string_view text) {
  platform_.screen.Write(text);
}

void Door::LocalLineEnd() {
  platform_.screen.LineEnd();
}

void Door::SetLocalColour(int foreground, int background) {
  platform_.screen.SetColour(foreground, background);
}

void Door::Refresh() {
  platform_.console.Show(platform_.screen);
}

}  // namespace zq
