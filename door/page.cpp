// The renderer: every output value becomes the sysop's screen model and the caller's bytes
// (through the colour table), and every line end does the session's housekeeping.
#include "door/page.h"

#include <cstdint>
#include <string>

#include "text/control_bytes.h"

namespace zq {

namespace {

// The sequence is kept in the row itself rather than pointed to, so that the table is not
// one that the loader rewrites in every copy of the program.
struct ColourPair {
  std::uint8_t foreground;
  std::uint8_t background;
  char sequence[10];  // sent after ESC
};

// Entries 1 to 32 (text/colours.h names them): the sysop's pair and the caller's sequence.
// Rows 22, 23, 24 and 28 do not match their local pair; the caller gets them as they are.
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

void Page::Render(const OutputValue& value) {
  if (const auto* ink = std::get_if<Ink>(&value)) {
    services_.ServiceSysopKeys();
    pending_.text = ink->text;
    EmitInColour(ink->colour);
  } else if (const auto* at = std::get_if<At>(&value)) {
    Place(*at);
  } else if (const auto* end = std::get_if<LineEnd>(&value)) {
    pending_.text = end->text;
    pending_.open = end->ending == Ending::kNone;
    EndPending();
  } else if (std::holds_alternative<Clear>(value)) {
    services_.ServiceSysopKeys();
    pending_.text = kFormFeedText;
    EndPending();
    services_.DrawStatusLine();
  } else {
    services_.ServiceSysopKeys();
    pending_.control = kBellText;
    pending_.text.clear();
    EndPending();
  }
}

void Page::EndPending() {
  services_.ServiceSysopKeys();
  services_.ShowMinutesLeft();
  if (pending_.open) {
    pending_.open = false;
    screen_.Write(pending_.text);
    services_.Refresh();
    services_.ToCaller(pending_.control);
    pending_.control.clear();
    services_.ToCaller(pending_.text);
  } else {
    ++lineCount_;
    screen_.Write(pending_.text);
    screen_.LineEnd();
    services_.Refresh();
    services_.ToCaller(pending_.control);
    pending_.control.clear();
    services_.ToCaller(pending_.text + "\r");
    services_.ToCaller("\n");
  }
  services_.CheckCarrier();

  // Equality only: a limit below 0 (no screen length given) never pages.
  if (lineCount_ == services_.PageLimit() && pagingHolds_ == 0) services_.PageFull();

  pending_.text.clear();
  pending_.open = false;
  services_.AfterLineEnd();
}

void Page::EmitPending() {
  services_.ServiceSysopKeys();
  screen_.Write(pending_.text);
  services_.Refresh();
  services_.CheckCarrier();
  services_.ToCaller(pending_.control);
  services_.ToCaller(pending_.text);
  pending_.text.clear();
  pending_.control.clear();
}

void Page::EmitInColour(Colour colour) {
  services_.ServiceSysopKeys();
  // A colour outside the table is a screen's mistake: the text still goes out, uncoloured.
  const std::size_t k = TableIndex(colour);
  if (k >= 1 && k <= 32) {
    screen_.SetColour(kColours[k].foreground, kColours[k].background);
    pending_.control = colours_[k];
  } else {
    pending_.control.clear();
  }
  EmitPending();
}

void Page::FillColourTable() {
  escape_ = kEscapeText;
  for (std::size_t k = 1; k <= 32; ++k)
    colours_[k] = std::string(kEscapeText) + kColours[k].sequence;
}

void Page::ClearColourTable() {
  escape_.clear();
  for (std::string& entry : colours_) entry.clear();
}

void Page::Place(const At& at) {
  services_.ServiceSysopKeys();
  // Without colour the table's escape is empty and the caller sees the rest as plain text.
  const std::string_view prefix =
      at.positioning == Positioning::kEscapePrefix ? std::string_view(escape_) : kEscapeText;
  pending_.control = CursorSequence(prefix, at.row, at.column);
  pending_.open = true;
  EndPending();
  screen_.MoveCursor(at.row, at.column);
  services_.Refresh();
}

}  // namespace zq
