// The sysop's screen as a terminal shows it: what ScreenPainter writes, fed to a terminal
// emulator (libvterm), shows every cell of the model in its glyph and colours; an echo
// costs the echoed character alone. TerminalKeys decodes what terminals send.
#include <vterm.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "os/terminal_console.h"
#include "platform/cp437.h"
#include "platform/text_screen.h"

namespace zq {
namespace {

// Turns the model's colour numbers into the terminal's palette order, which swaps the bits for red
// and blue: 1 becomes 4, 6 becomes 3, and 0, 2, 5 and 7 stay. Only the low three bits may index
// it; brightness is added by the caller as 8.
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A libvterm terminal 80 columns wide that takes the painter's bytes and can be asked what it
// shows. State builds up from one Feed to the next, so an update that sends only differences can
// be judged on top of what came before.
class Emulator {
 public:
  explicit Emulator(int rows = 25) : vt_(vterm_new(rows, 80), vterm_free) {
    // Glyphs outside ASCII arrive as UTF-8, so the mode must be on before any bytes are fed, or
    // their bytes would not be joined into one character.
    vterm_set_utf8(vt_.get(), 1);
    screen_ = vterm_obtain_screen(vt_.get());
    vterm_screen_reset(screen_, 1);
  }
  void Feed(const std::string& bytes) { vterm_input_write(vt_.get(), bytes.data(), bytes.size()); }
  // Takes rows and columns counted from 1, as the model counts them; libvterm counts from 0.
  VTermScreenCell Cell(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell;
  }
  VTermPos Cursor() const {
    VTermPos at{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_.get()), &at);
    return at;
  }

 private:
  std::unique_ptr<VTerm, void (*)(VTerm*)> vt_;
  // Belongs to the VTerm above and goes with it, so it is not freed here.
  VTermScreen* screen_ = nullptr;
};

// The palette index of a colour, or -1 when it is not given as an index. No expected colour is
// negative, so a cell left in a colour of that sort fails the comparison.
int Index(const VTermColor& colour) {
  return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -1;
}

// Every cell the terminal shows against the model, in the terminal's colours: with 16
// colours each as itself, with 8 the bright foreground in bold and the bright background
// dark.
::testing::AssertionResult ShowsTheModel(const Emulator& terminal, const TextScreen& model,
                                         TerminalAbilities::Colours colours, int rows = 25) {
  const bool sixteen = colours == TerminalAbilities::Colours::kSixteen;
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const TextScreen::Cell& want = model.At(row, column);
      const VTermScreenCell got = terminal.Cell(row, column);
      // libvterm reports 0 for a cell without a character, which looks the same as a space.
      const char32_t glyph = got.chars[0] == 0 ? U' ' : got.chars[0];
      // The model's foreground holds the colour in its low four bits, and 16 and above means
      // blinking. 28 is 16 + 12: blinking, colour 12, so index 1 + 8 = 9 with 16 colours, or index
      // 1 in bold with 8.
      const int foreground = want.foreground & 15;
      const int wantForeground = kAnsi[foreground & 7] + (sixteen && foreground >= 8 ? 8 : 0);
      const int wantBackground =
          kAnsi[want.background & 7] + (sixteen && want.background >= 8 ? 8 : 0);
      const bool wantBold = !sixteen && foreground >= 8;
      if (glyph != Cp437ToUnicode(want.glyph) || Index(got.fg) != wantForeground ||
          Index(got.bg) != wantBackground || (got.attrs.blink != 0) != (want.foreground >= 16) ||
          (got.attrs.bold != 0) != wantBold) {
        return ::testing::AssertionFailure()
               << "cell " << row << "," << column << ": glyph U+" << std::hex
               << static_cast<unsigned>(glyph) << std::dec << " fg " << Index(got.fg) << " bg "
               << Index(got.bg) << " blink " << got.attrs.blink << " bold " << got.attrs.bold
               << "; the model has byte " << int{want.glyph} << " colour " << int{want.foreground}
               << "/" << int{want.background};
      }
    }
  }
  const VTermPos cursor = terminal.Cursor();
  // On a terminal with fewer rows than the model the cursor is expected in the last row there is:
  // a model row of 25 on 24 rows gives 24, or 23 counted from 0. Whether the cursor is visible is
  // not compared.
  if (cursor.row != std::min(model.CursorRow(), rows) - 1 ||
      cursor.col != model.CursorColumn() - 1) {
    return ::testing::AssertionFailure()
           << "cursor at " << cursor.row + 1 << "," << cursor.col + 1 << ", the model's at "
           << model.CursorRow() << "," << model.CursorColumn();
  }
  return ::testing::AssertionSuccess();
}

// Pages as the game draws them: glyphs of every kind, colours, blinking, the status area
// on bright white, a scrolled region, a cleared one and an echo.
void DrawStep(TextScreen& screen, int step) {
  switch (step) {
    case 0:
      screen.Write("\xc9\xcd\xcd\xbb \xae\xaf \xb0\xb1\xb2\xdb \x01\x7f\xff");
      // Byte 0 goes in as a counted string, because text taken from a plain literal ends at its
      // first zero byte.
      screen.Write(std::string(1, '\0'));
      screen.Write(" \xda\xc4\xc2\xbf");
      screen.LineEnd();
      screen.SetColour(20, 0);
      screen.Write("BLINKING");
      screen.SetColour(14, 0);
      screen.Write(" YELLOW");
      break;
    case 1:
      screen.MoveCursor(24, 1);
      screen.SetColour(1, 15);
      screen.Write(std::string(80, ' '));
      screen.MoveCursor(25, 61);
      screen.Write("[F10]=Return to BBS");
      screen.SetRegion(1, 23);
      break;
    case 2:
      screen.SetColour(10, 4);
      // Thirty lines do not fit the 23 rows set in step 1, so the region has to scroll.
      for (int line = 0; line < 30; ++line) {
        screen.Write("line " + std::to_string(line) + " of the region, on blue");
        screen.LineEnd();
      }
      break;
    case 3:
      screen.SetColour(7, 0);
      screen.ClearRegion();
      screen.MoveCursor(10, 27);
      screen.Write("Enter your selection ==> ");
      break;
    case 4:
      screen.SetColour(15, 0);
      screen.Write("1");
      screen.ShowCursor(false);
      break;
    default:
      // Two characters from column 79 end exactly at the right margin, where a terminal may hold
      // back its wrap and the cursor position is easily lost.
      screen.MoveCursor(23, 79);
      screen.SetColour(28, 8);
      screen.Write("ab");
      break;
  }
}

TEST(ScreenPainter, TheTerminalShowsEveryCellOfTheModelAfterEveryPaint) {
  for (const auto colours :
       {TerminalAbilities::Colours::kSixteen, TerminalAbilities::Colours::kEight}) {
    SCOPED_TRACE(colours == TerminalAbilities::Colours::kSixteen ? "16 colours" : "8 colours");
    TerminalAbilities abilities;
    abilities.colours = colours;
    ScreenPainter painter(abilities);
    Emulator terminal;
    TextScreen screen;
    std::string out;
    painter.Clear(out);
    for (int step = 0; step < 6; ++step) {
      DrawStep(screen, step);
      // The painter lives through all the steps, so it may send just what changed since the last
      // paint. That is why the emulator is kept too, and why the output is cleared once fed: each
      // byte must arrive once.
      painter.Paint(screen, out);
      terminal.Feed(out);
      out.clear();
      // Stops at the first mismatch, since later steps are painted over this one.
      ASSERT_TRUE(ShowsTheModel(terminal, screen, colours)) << "after step " << step;
    }
    // Cleared and painted again, as after a resize or a continue.
    painter.Clear(out);
    painter.Paint(screen, out);
    // A new emulator has seen none of the earlier bytes, so the repaint after Clear has to carry
    // the whole screen by itself.
    Emulator fresh;
    fresh.Feed(out);
    EXPECT_TRUE(ShowsTheModel(fresh, screen, colours));
  }
}

TEST(ScreenPainter, ATerminalOfFewerRowsGetsTheRowsItHasAndTheCursorHeldToThem) {
  ScreenPainter painter(TerminalAbilities{});
  painter.Resize(24, 80);
  Emulator terminal(24);
  TextScreen screen;
  std::string out;
  // Step 1 writes in row 25, which this terminal lacks, and row 24 becomes its last.
  for (int step = 0; step < 2; ++step) DrawStep(screen, step);
  painter.Paint(screen, out);
  terminal.Feed(out);
  EXPECT_TRUE(ShowsTheModel(terminal, screen, TerminalAbilities::Colours::kSixteen, 24));
}

TEST(ScreenPainter, AnEchoIsTheCharacterAloneAndAttributesAreHeldAcrossPaints) {
  TerminalAbilities abilities;
  abilities.hideCursor = "\x1b[?25l";
  abilities.showCursor = "\x1b[?25h";
  ScreenPainter painter(abilities);
  TextScreen screen;
  std::string out;
  DrawStep(screen, 0);
  painter.Paint(screen, out);
  out.clear();

  // The cursor stands after " YELLOW": the first yellow echo sets its colour, which then
  // holds for the next.
  screen.Write("x");
  painter.Paint(screen, out);
  // Colour 14 is 6 + 8; 6 maps to 3, and bright foregrounds start at 90, hence 93. Background 0
  // gives 40, and the leading 0 resets attributes such as blinking.
  EXPECT_EQ(out, "\x1b[0;93;40mx");
  out.clear();
  screen.Write("z");
  painter.Paint(screen, out);
  EXPECT_EQ(out, "z");
  out.clear();
  screen.LineEnd();
  screen.Write("y");
  painter.Paint(screen, out);
  // Step 0 ended one line and this ends another, so the cursor is in row 3, column 1. The move is
  // sent, but the colour still holds and is not repeated.
  EXPECT_EQ(out, "\x1b[3;1Hy");
  out.clear();
  // Nothing changed, nothing sent.
  painter.Paint(screen, out);
  EXPECT_EQ(out, "");
  screen.SetColour(2, 0);
  screen.Write("g");
  painter.Paint(screen, out);
  // Colour 2 maps to 2 and is not bright, so it counts from 30.
  EXPECT_EQ(out, "\x1b[0;32;40mg");
  out.clear();
  // The cursor hidden by the terminal's own sequence.
  screen.ShowCursor(false);
  painter.Paint(screen, out);
  EXPECT_EQ(out, "\x1b[?25l");
}

TEST(TerminalKeys, DecodesWhatTerminalsSend) {
  // The table holds what one terminal type sends. "ESC [ [ A" needs its own entry: by the general
  // form of a control sequence the second bracket would end it and leave the A behind as a key.
  const TerminalKeys keys({{"\x1b[18~", Key::F7()},
                           {"\x1b[19~", Key::F8()},
                           {"\x1b[21~", Key::F10()},
                           {"\x1b[[A", Key::Other()},
                           {"\x1bOM", Key::Byte(13)},
                           {"\x1b[18;2~", Key::Other()}});
  struct Case {
    const char* name;
    std::string bytes;
    // True when no more bytes are coming, so an unfinished start must be settled now: a lone ESC
    // then becomes F8, and "ESC [ 1 ;" is taken whole as Other.
    bool whole;
    Key key;
    std::size_t taken;  // 0: more is waited for
  };
  // The count taken matters as much as the key, as the remaining bytes are the next key's. ESC
  // before x takes 1 and leaves the x; a bad follower after C3 is likewise left to be read by
  // itself.
  const Case cases[] = {
      {"F7", "\x1b[18~", false, Key::F7(), 5},
      {"F7 and a key after it", "\x1b[18~a", false, Key::F7(), 5},
      {"F10", "\x1b[21~", false, Key::F10(), 5},
      {"keypad Enter", "\x1bOM", false, Key::Byte(13), 3},
      {"a terminal's own F1 (the Linux console)", "\x1b[[A", false, Key::Other(), 4},
      {"shifted F7, the longer of two", "\x1b[18;2~", false, Key::Other(), 7},
      {"F7 partway", "\x1b[18", false, Key::Other(), 0},
      {"ESC with more to come", "\x1b", false, Key::F8(), 0},
      {"ESC alone", "\x1b", true, Key::F8(), 1},
      {"ESC before a letter", "\x1bx", false, Key::F8(), 1},
      {"a control sequence no entry names", "\x1b[1;5A", false, Key::Other(), 6},
      {"an SS3 key no entry names", "\x1bOP", false, Key::Other(), 3},
      {"a control sequence cut short", "\x1b[1;", true, Key::Other(), 4},
      {"DEL as backspace", "\x7f", false, Key::Byte(8), 1},
      {"Enter", "\r", false, Key::Byte(13), 1},
      {"a letter", "A", false, Key::Byte('A'), 1},
      {"byte 0", std::string(1, '\0'), false, Key::Other(), 1},
      {"UTF-8 of a code page 437 glyph", "\xc3\xa9", false, Key::Byte(130), 2},
      {"UTF-8 partway", "\xc3", false, Key::Other(), 0},
      {"UTF-8 cut short", "\xc3", true, Key::Other(), 1},
      {"UTF-8 of a glyph code page 437 lacks", "\xe2\x82\xac", false, Key::Other(), 3},
      {"a byte that begins nothing", "\xff", false, Key::Other(), 1},
      {"a lead byte with a bad follower", "\xc3(", false, Key::Other(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [key, taken] = keys.Next(c.bytes, c.whole);
    EXPECT_EQ(taken, c.taken);
    // With nothing taken there is no key yet, so the key returned means nothing and is not
    // compared.
    if (c.taken > 0) {
      EXPECT_EQ(key, c.key);
    }
  }
}

}  // namespace
}  // namespace zq
