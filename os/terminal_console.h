// The sysop's terminal. TerminalConsole draws the screen model with ncursesw when stdout is
// a terminal: code page 437 as Unicode, the 16 colours and blinking, F7/F8/F10 from
// terminfo in keypad mode. HeadlessConsole keeps the screen in memory and yields no key.
// Keys a terminal sends in one burst may already sit inside the console while its
// descriptor reads as idle: take keys until PollKey yields none before waiting on it.
// Given a SignalWatch, either console reports SIGHUP and SIGTERM as EndRequested, and its
// descriptor wakes a wait when one arrives.
#pragma once

#include <memory>
#include <string>

#include "os/signal_watch.h"
#include "platform/console.h"

namespace zq {

class TerminalConsole : public Console {
 public:
  // kNone draws only: the screen library never reads or waits on standard input, which is
  // left to whoever takes the keys from it (a script piped in), and no key is yielded.
  // The terminal's own signal keys (Ctrl-C) keep working then.
  enum class Keys { kKeyboard, kNone };
  // When the screen library is loaded and the terminal set up: at once, or at the first
  // Present, so that what the caller is sent first does not wait for it. Set up late, a
  // terminal that cannot be shown is said on stderr and the console goes on without a
  // screen, as a headless one.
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

  // Puts the terminal back as it was; safe to call more than once.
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
