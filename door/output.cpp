// Dual output: each screen step is one output value for the page (door/page.h), which
// shows it on the sysop's screen and sends it to the caller at once, with the session's
// housekeeping (minutes left, paging, carrier, time limit) at every line end.
#include <string>

#include "door/door.h"
#include "text/text_helpers.h"

namespace zq {

void Door::EmitLine(std::string_view text, Ending ending) {
  page_.Render(LineEnd{text, ending});
}

void Door::FillColourTable() {
  page_.FillColourTable();
}

void Door::ClearColourTable() {
  page_.ClearColourTable();
}

void Door::ClearScreen() {
  page_.Render(Clear{});
}

void Door::Position(Positioning positioning, int row, int column) {
  page_.Render(At{positioning, row, column});
}

void Door::ShowInColour(std::string_view text, Colour colour) {
  page_.Render(Ink{text, colour});
}

void Door::EndLine() {
  ServiceSysopKeys();
  page_.Render(LineEnd{});
}

void Door::SelectAnswerColour(Colour colour) {
  page_.Render(Ink{{}, colour});
}

void Door::SoundBell() {
  page_.Render(Bell{});
}

void Door::PutItem(Positioning positioning, int row, int column, std::string_view text,
                   Colour colour) {
  Position(positioning, row, column);
  ShowInColour(text, colour);
  EndLine();
}

void Door::BlankColumns(Positioning positioning, int row, int n) {
  Position(positioning, row, 1);
  EmitLine(std::string(n > 0 ? static_cast<std::size_t>(n) : 0, ' '));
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

void Door::ToCaller(std::string_view bytes) {
  if (session_.localMode) return;
  if (!lookedBeforeFirstSend_) LookBeforeFirstSend();
  WaitForClearToSend();
  SendToCaller(bytes);
}

double Door::PageLimit() {
  return session_.localMode ? 21 : session_.start.screenLength - 2;
}

void Door::PageFull() {
  MorePrompt();
}

void Door::AfterLineEnd() {
  time_.CheckTimeLimit();
  time_.WarnTimeLeft();
}

void Door::DrawStatusLine() {
  const std::string title = session_.gameTitle + " " + session_.versionText;
  time_.DrawStatusLine({session_.callerName, title, line_.StatusRate()});
}

}  // namespace zq
