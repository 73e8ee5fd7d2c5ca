// What each --terminal kind sends for a page with box lines and a clear, and what the
// caller's keys become. The UTF-8 bytes are rendered by a UTF-8 terminal emulator
// (libvterm) and the screen it shows is compared with the screen the sysop sees, which
// the game draws from the code page 437 bytes themselves, and with a picture drawn by hand.
#include <vterm.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/screens.h"
#include "platform/cp437.h"
#include "tests/support/caller_bytes.h"
#include "tests/support/sessions.h"
#include "text/utf8.h"

namespace zq::test {
namespace {

// The mission selection's first page, as the caller of this kind is sent it; the sysop's
// screen is left in `visit`.
std::string SelectionPage(Visit& visit, std::optional<TerminalKind> kind) {
  StartFrom(visit.machine, visit.door, {.config = VisitConfig()},
            {.argument = "ZQ-3.CFG", .terminal = kind});
  ResetTargets(visit.game);
  visit.machine.Line().Type("q\r");
  EXPECT_EQ(MissionSelection(visit.game).run, &FinishGame);
  return visit.machine.Line().sent;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Strict UTF-8: no stray continuation bytes, no overlong forms, no surrogates.
bool ValidUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = lead < 0x80 ? 1 : (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3 : 0;
    if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) return false;
    char32_t c = length == 1 ? lead : length == 2 ? (lead & 0x1f) : (lead & 0x0f);
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xc0) != 0x80) return false;
      c = (c << 6) | (next & 0x3f);
    }
    if ((length == 2 && c < 0x80) || (length == 3 && (c < 0x800 || (c >= 0xd800 && c < 0xe000)))) {
      return false;
    }
    i += static_cast<std::size_t>(length);
  }
  return true;
}

// An 80 x 25 UTF-8 terminal of today.
class Emulator {
 public:
  Emulator() : vt_(vterm_new(25, 80), vterm_free) {
    vterm_set_utf8(vt_.get(), 1);
    screen_ = vterm_obtain_screen(vt_.get());
    vterm_screen_reset(screen_, 1);
  }
  void Feed(const std::string& bytes) { vterm_input_write(vt_.get(), bytes.data(), bytes.size()); }
  // The character of a cell, 1-based.
  char32_t Glyph(int row, int column) const {
    const VTermScreenCell cell = Cell(row, column);
    return cell.chars[0] == 0 ? U' ' : cell.chars[0];
  }
  // The foreground as a PC colour 0-15: the ANSI palette index in the PC's order of
  // colours, bright when bold.
  int Foreground(int row, int column) const {
    static constexpr int kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    VTermScreenCell cell = Cell(row, column);
    if (!VTERM_COLOR_IS_INDEXED(&cell.fg) || cell.fg.indexed.idx >= 8) return -1;
    const int colour = kPcColour[cell.fg.indexed.idx];
    return cell.attrs.bold ? colour + 8 : colour;
  }
  std::u32string Row(int row) const {
    std::u32string text;
    for (int column = 1; column <= 80; ++column) text += Glyph(row, column);
    return text;
  }

 private:
  VTermScreenCell Cell(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell;
  }
  std::unique_ptr<VTerm, void (*)(VTerm*)> vt_;
  VTermScreen* screen_ = nullptr;
};

std::u32string Trimmed(std::u32string text) {
  while (!text.empty() && text.back() == U' ') text.pop_back();
  return text;
}

std::string Utf8(const std::u32string& text) {
  std::string out;
  for (const char32_t c : text) AppendUtf8(out, c);
  return out;
}

TEST(TerminalKinds, BbsIsTodaysBytesAndAnsiClearsWithAnEscapeSequence) {
  Visit classic;
  const std::string today = SelectionPage(classic, TerminalKind::kBbs);
  // Box lines as code page 437 bytes, the clear as a form feed.
  ASSERT_NE(today.find("\xDA\xC4\xC4\xC4\xC2"), std::string::npos);
  ASSERT_NE(today.find('\f'), std::string::npos);

  Visit started;
  EXPECT_EQ(SelectionPage(started, StartOptions{}.terminal), today);

  Visit ansi;
  const std::string escaped = SelectionPage(ansi, TerminalKind::kAnsi);
  EXPECT_EQ(escaped, Replaced(today, "\f", "\x1b[2J\x1b[H"));
  EXPECT_EQ(escaped.find('\f'), std::string::npos);
}

TEST(TerminalKinds, Utf8ShowsTheSysopsScreenOnAUtf8Terminal) {
  Visit visit;
  const std::string page = SelectionPage(visit, TerminalKind::kUtf8);
  ASSERT_TRUE(ValidUtf8(page));
  EXPECT_EQ(page.find('\f'), std::string::npos);

  Emulator terminal;
  // What was on the caller's screen before the page must not show through.
  terminal.Feed(std::string(3 * 80, 'x'));
  terminal.Feed(page);
  const TextScreen& sysop = visit.machine.screen;
  // Rows 24 and 25 are the sysop's status area; the caller never gets them.
  for (int row = 1; row <= 23; ++row) {
    std::u32string expected;
    for (int column = 1; column <= 80; ++column) {
      expected += Cp437ToUnicode(sysop.At(row, column).glyph);
    }
    EXPECT_EQ(Utf8(terminal.Row(row)), Utf8(expected)) << "row " << row;
    for (int column = 1; column <= 80; ++column) {
      if (terminal.Glyph(row, column) == U' ') continue;
      EXPECT_EQ(terminal.Foreground(row, column), sysop.At(row, column).foreground)
          << "row " << row << " column " << column;
    }
  }
}

TEST(TerminalKinds, Utf8PageAsDrawnByHand) {
  Visit visit;
  Emulator terminal;
  terminal.Feed(SelectionPage(visit, TerminalKind::kUtf8));
  const std::vector<std::u32string> top = {
      U"                       KORVANTH MISSION SELECTION",
      U"                       ══════════════════════════",
      U"",
      U"             COUNTRY                CITY                     TARGET",
      U"         ┌───┬────────┐      ┌───┬───────────┐        ┌───┬──────────────┐",
      U"       1 │ ■ │ IRAN   │      │   │           │        │   │              │",
      U"         └───┴────────┘      └───┴───────────┘        └───┴──────────────┘",
  };
  for (std::size_t i = 0; i < top.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    EXPECT_EQ(Utf8(Trimmed(terminal.Row(row))), Utf8(top[i])) << "row " << row;
  }
}

// A caller's keys at a prompt, as the line reader keeps them, for each kind.
TEST(TerminalKinds, KeysAtAPrompt) {
  struct Case {
    std::optional<TerminalKind> kind;
    std::string typed;
    std::string kept;
    std::string echoed;
  } const cases[] = {
      // Cursor, function and Insert keys are dropped whole under every kind.
      {TerminalKind::kBbs, "\x1b[A2\x1b[2~\x1b@\r", "2", "2"},
      {std::nullopt, "\x1b[B2\x1b@\r", "2", "2"},
      {TerminalKind::kAnsi, "\x1b[A2\x1bOP\r", "2", "2"},
      {TerminalKind::kUtf8, "\x1b[1;5D2\r", "2", "2"},
      // é is byte 130; € has no byte and goes; the echo is UTF-8 again.
      {TerminalKind::kUtf8, "Ren\xc3\xa9\xe2\x82\xac\r", "Ren\x82", "Ren\xc3\xa9"},
      {TerminalKind::kAnsi, "Ren\x82\r", "Ren\x82", "Ren\x82"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.typed));
    Visit visit;
    StartFrom(visit.machine, visit.door, {.config = VisitConfig()},
              {.argument = "ZQ-3.CFG", .terminal = c.kind});
    visit.machine.Line().Type(c.typed);
    EXPECT_EQ(visit.door.ReadCallerLine(), c.kept);
    EXPECT_CALLER_BYTES(visit.machine.Line().sent, c.echoed + "\r\n");
  }
}

// A name in UTF-8 is kept as the bytes it came as; the caller's screen stays valid UTF-8.
TEST(TerminalKinds, AUtf8NameInTheDropFile) {
  const std::string name = "Zo\xc3\xab \xc3\x85ngstr\xc3\xb6m";
  Visit visit;
  WriteRemoteSetup(visit.machine.dir, {.name = name});
  visit.machine.dir.Write("ZQ-3.SCO", "\"\",0\r\n");
  StartOptions options;
  options.argument = "ZQ-3.CFG";
  options.terminal = TerminalKind::kUtf8;
  visit.door.StartSession(options);
  EXPECT_EQ(visit.door.Session().callerName, name);
  visit.door.DrawStatusLine();
  visit.machine.Line().Type("\r");
  Next next = LoadScoreFile(visit.game);
  while (next.run != &MainMenu) next = next.run(visit.game);
  ASSERT_FALSE(visit.game.scores.rows.empty());
  EXPECT_EQ(visit.game.scores.rows.back().playerName, name);
  EXPECT_TRUE(ValidUtf8(visit.machine.Line().sent));
}

}  // namespace
}  // namespace zq::test
