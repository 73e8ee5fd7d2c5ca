// The page the caller and the sysop share: the screens' output as values, one renderer
// that turns each into the caller's bytes and the sysop's screen model, and the paging.
//
// The renderer keeps one line in the making (PendingLine): what the last value left to be
// sent with the next line end. A line end sends it and does the session's housekeeping
// once (the sysop's keys, the minutes left, the carrier, the page prompt, the time limit).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <variant>

#include "platform/text_screen.h"
#include "text/colours.h"

namespace zq {

// How a screen positions the cursor for the caller: with a fixed ESC, or with the colour
// table's escape, which is empty for a caller without colour.
enum class Positioning { kPlain, kEscapePrefix };

// Whether a line's text ends the line for the caller and the sysop.
enum class Ending { kLineEnd, kNone };

// The output values a screen gives the renderer.
struct Ink {  // text in a colour of the colour table
  std::string_view text;
  Colour colour;
};
struct At {  // the cursor moved to a row and a column
  Positioning positioning;
  int row;
  int column;
};
struct LineEnd {  // text in the colour already selected, then (or without) the line end
  std::string_view text = {};
  Ending ending = Ending::kLineEnd;
};
struct Clear {};  // the page cleared and the status area drawn again
struct Bell {};
using OutputValue = std::variant<Ink, At, LineEnd, Clear, Bell>;

// The line in the making: text for both sides, the control bytes sent to the caller in
// front of it, and whether the next line end leaves the line open.
struct PendingLine {
  std::string text;
  std::string control;
  bool open = false;
};

// What the renderer needs of the rest of the door.
class PageServices {
 public:
  virtual ~PageServices() = default;
  // Runs the handlers of the sysop's keys at the keyboard (F7, F10); they may use the
  // page themselves.
  virtual void ServiceSysopKeys() = 0;
  // The minutes left on the status line, when they changed.
  virtual void ShowMinutesLeft() = 0;
  // The caller's bytes, each after clear-to-send; nothing in local mode.
  virtual void ToCaller(std::string_view bytes) = 0;
  virtual void CheckCarrier() = 0;
  // The sysop's view brought up to date.
  virtual void Refresh() = 0;
  // How many lines fill a page; below 0 a page never fills.
  virtual double PageLimit() = 0;
  // The page is full: the page prompt.
  virtual void PageFull() = 0;
  // After every line end: the time limit and the warnings of the last minutes.
  virtual void AfterLineEnd() = 0;
  // After a clear: the status area.
  virtual void DrawStatusLine() = 0;
};

using ColourTable = std::array<std::string, 33>;  // entries 1 to 32, [0] unused

class Page {
 public:
  Page(TextScreen& screen, PageServices& services) : screen_(screen), services_(services) {}

  // The one renderer of the screens' values.
  void Render(const OutputValue& value);

  // The door's own steps on the line in the making.
  // Sends what is pending and ends the line unless it was left open; the housekeeping.
  void EndPending();
  // The pending text and control bytes sent with the line left open.
  void EmitPending();
  // The colour on the sysop's screen and the caller's sequence for it pending, then sent
  // with the pending text.
  void EmitInColour(Colour colour);
  void SetPendingText(std::string_view text) { pending_.text = text; }
  // The echo of the caller's last kept key: pending, with the line open, until the next
  // line end; a chat shows it once more, and so does a forced return.
  void KeepEcho(std::string_view text) {
    pending_.text = text;
    pending_.open = true;
  }
  // The next line end leaves the line open.
  void LeaveOpen() { pending_.open = true; }
  // The pending text and control bytes dropped unsent.
  void DiscardPending() {
    pending_.text.clear();
    pending_.control.clear();
  }
  const PendingLine& Pending() const { return pending_; }

  // The colour table: the caller's sequences, or none for a caller without colour.
  void FillColourTable();
  void ClearColourTable();
  const ColourTable& Colours() const { return colours_; }
  void SetColours(const ColourTable& colours) { colours_ = colours; }
  const std::string& Escape() const { return escape_; }

  // Paging: the lines sent since the page began, and whether the page prompt is off.
  int LinesOnPage() const { return lineCount_; }
  void SetLinesOnPage(int lines) { lineCount_ = lines; }
  void CountLine() { ++lineCount_; }
  bool NonStop() const { return nonStop_; }
  void SetNonStop(bool nonStop) { nonStop_ = nonStop; }
  // While held (the page prompt itself, a chat), no line end raises the page prompt: its
  // read would take the keys meant for the prompt or the chat. Holds nest.
  void HoldPaging() { ++pagingHolds_; }
  void ReleasePaging() { --pagingHolds_; }

 private:
  void Place(const At& at);

  TextScreen& screen_;
  PageServices& services_;
  PendingLine pending_;
  ColourTable colours_{};
  std::string escape_;
  int lineCount_ = 0;
  bool nonStop_ = false;
  int pagingHolds_ = 0;
};

}  // namespace zq
