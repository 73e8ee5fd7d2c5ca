// The sysop's terminal. TerminalConsole draws the screen model on the terminal itself when
// stdout is one: code page 437 as Unicode (UTF-8), the 16 colours and blinking, each
// Present one write of the cells that changed; F7/F8/F10 and the terminal's other keys as
// terminfo gives them, in keypad mode. HeadlessConsole keeps the screen in memory and yields
// no key.
// Keys a terminal sends in one burst may already sit inside the console while its
// descriptor reads as idle: take keys until PollKey yields none before waiting on it.
// Given a SignalWatch, either console reports SIGHUP and SIGTERM as EndRequested, and its
// descriptor wakes a wait when one arrives.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "os/signal_watch.h"
#include "platform/console.h"

namespace zq {

// What a terminal shows besides plain glyphs, as its terminfo entry says.
struct TerminalAbilities {
  // With 16 colours or more the bright ones are drawn as themselves; with 8, a bright
  // foreground is the dark one in bold and a bright background is the dark one; without
  // colours, anything on a background stands out reversed.
  enum class Colours { kNone, kEight, kSixteen };
  Colours colours = Colours::kSixteen;
  bool bold = true;
  bool blink = true;
  bool reverse = true;
  // The cursor hidden and shown again; empty when the terminal cannot.
  std::string hideCursor;
  std::string showCursor;
};

// The screen model drawn in ECMA-48 sequences (cursor addressing, SGR), as every terminal
// of today takes them. It keeps the last picture sent: each Paint adds only the cells that
// changed, a cursor move only where the next cell is not where the terminal's cursor
// stands, and an SGR only when the attributes change, held from one Paint to the next.
class ScreenPainter {
 public:
  using Cells = std::array<std::array<TextScreen::Cell, TextScreen::kColumns>, TextScreen::kRows>;

  explicit ScreenPainter(TerminalAbilities abilities) : abilities_(std::move(abilities)) {}

  // The terminal's size: only the cells within it are drawn, the cursor is held to it.
  void Resize(int rows, int columns);
  // Adds the clearing of the terminal to `out`: the next Paint draws every cell.
  void Clear(std::string& out);
  // Adds to `out` what brings the terminal from the last picture to this one.
  void Paint(const TextScreen& screen, std::string& out);
  // The last picture painted, and whether there is one.
  const Cells& Shown() const { return shown_; }
  bool Drawn() const { return drawn_; }
  int Rows() const { return rows_; }

 private:
  void MoveTo(int row, int column, std::string& out);
  void Attributes(const TextScreen::Cell& cell, std::string& out);

  TerminalAbilities abilities_;
  Cells shown_{};
  bool drawn_ = false;
  int rows_ = TextScreen::kRows;
  int columns_ = TextScreen::kColumns;
  // Where the terminal's cursor stands; row 0 when not known.
  int row_ = 0;
  int column_ = 0;
  // The attributes last sent (-1: not known), and whether the cursor shows (-1: not known).
  int attributes_ = -1;
  int cursorShown_ = -1;
};

// The keys a terminal sends, as the console's keys: the sequences its terminfo entry names
// (F7, F8, F10, backspace and keypad Enter as themselves, the others as keys the game does
// not know), any other escape sequence as one key the game does not know, ESC on its own as
// F8, DEL as backspace, UTF-8 as the code page 437 byte of its glyph.
class TerminalKeys {
 public:
  struct Sequence {
    std::string bytes;
    Key key;
  };
  TerminalKeys() = default;
  // On equal sequences the first named wins.
  explicit TerminalKeys(std::vector<Sequence> known) : known_(std::move(known)) {}

  // The first key of `bytes` and how many bytes it took; none taken when `bytes` is empty or
  // may be the start of a longer key, unless `whole` says that nothing more will come.
  std::pair<Key, std::size_t> Next(std::string_view bytes, bool whole) const;

 private:
  std::vector<Sequence> known_;
};

class TerminalConsole : public Console {
 public:
  // kNone draws only: standard input is never read or waited on, which is left to whoever
  // takes the keys from it (a script piped in), and no key is yielded. The terminal's own
  // signal keys (Ctrl-C) keep working then.
  enum class Keys { kKeyboard, kNone };
  // When the terminal is set up: at once, or at the first Present, so that what the caller
  // is sent first does not wait for it. Set up late, a terminal that cannot be shown is said
  // on stderr and the console goes on without a screen, as a headless one.
  enum class Setup { kAtOnce, kAtFirstPresent };

  // Throws std::runtime_error when terminfo does not know the terminal (set up at once).
  explicit TerminalConsole(SignalWatch* signals = nullptr, Keys keys = Keys::kKeyboard,
                           Setup setup = Setup::kAtOnce);
  ~TerminalConsole() override;  // puts the terminal back as it was
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void Show(const TextScreen& screen) override;
  void Present() override;
  std::optional<Key> PollKey() override;
  int WaitDescriptor() const override;
  void Waited(bool woke) override;
  bool YieldsKeys() const override;
  bool EndRequested() override;

  // Puts the terminal back as it was (its modes, the main screen, the cursor, the keypad);
  // safe to call more than once. A stop by SIGTSTP puts it back too, and the continue
  // after it sets the terminal up again and draws the whole screen; a change of the
  // window's size draws the whole screen.
  void Restore();
  // Once the terminal is back, the last screen drawn is printed again as plain text on
  // its normal screen, so that the sysop still reads why the program ended.
  void ReprintOnRestore() { reprint_ = true; }

 private:
  struct State;
  std::unique_ptr<State> state_;
  bool reprint_ = false;
};

class HeadlessConsole : public Console {
 public:
  explicit HeadlessConsole(SignalWatch* signals = nullptr) : signals_(signals) {}
  void Show(const TextScreen&) override {}
  std::optional<Key> PollKey() override { return std::nullopt; }
  int WaitDescriptor() const override { return signals_ ? signals_->Descriptor() : -1; }
  bool YieldsKeys() const override { return false; }
  bool EndRequested() override { return signals_ && signals_->EndRequested(); }

 private:
  SignalWatch* signals_;
};

// Why this program's terminal cannot show the 80 x 25 screen, in words for the sysop; empty
// when it can: standard input and output must be a terminal that terminfo knows, with
// cursor addressing, of at least 80 columns and 25 rows.
std::string ScreenRefusal();

// Why the terminal on standard output is too small for the 80 x 25 screen; empty when it is
// large enough or its size is not known. The window's size wins over the given terminfo
// size (0 or less for none).
std::string SizeRefusal(int rowsByTerminfo = 0, int columnsByTerminfo = 0);

// A terminal console when stdin and stdout are terminals, a headless one otherwise (also
// when the terminal is unknown, which is said on stderr). `reprint`: see ReprintOnRestore.
std::unique_ptr<Console> MakeConsole(
    SignalWatch* signals = nullptr, bool reprint = false,
    TerminalConsole::Setup setup = TerminalConsole::Setup::kAtOnce);

// A terminal console that only draws (Keys::kNone) when stdout is a terminal, whatever
// stdin is; a headless one otherwise, or when the terminal is unknown (said on stderr).
std::unique_ptr<Console> MakeDrawingConsole();

}  // namespace zq
