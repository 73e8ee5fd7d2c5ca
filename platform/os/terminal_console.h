// The sysop's terminal. TerminalConsole draws the screen model with ncursesw when stdout is
// a terminal: code page 437 as Unicode, the 16 colours and blinking, F7/F8/F10 from
// terminfo in keypad mode. HeadlessConsole keeps the screen in memory and yields no key.
// Keys a terminal sends in one burst may already sit inside the console while its
// descriptor reads as idle: take keys until PollKey yields none before waiting on it.
// Given a SignalWatch, either console reports SIGHUP and SIGTERM as EndRequested, and its
// descriptor wakes a wait when one arrives.
#pragma once

#include <memory>

#include "platform/console.h"
#include "platform/os/signal_watch.h"

namespace zq {

class TerminalConsole : public Console {
 public:
  // kNone draws only: the screen library never reads or waits on standard input, which is
  // left to whoever takes the keys from it (a script piped in), and no key is yielded.
  // The terminal's own signal keys (Ctrl-C) keep working then.
  enum class Keys { kKeyboard, kNone };

  // Throws std::runtime_error when terminfo does not know the terminal.
  explicit TerminalConsole(SignalWatch* signals = nullptr, Keys keys = Keys::kKeyboard);
  ~TerminalConsole() override;  // puts the terminal back as it was
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void Show(const TextScreen& screen) override;
  std::optional<Key> PollKey() override;
  int WaitDescriptor() const override;
  bool EndRequested() override;

  // Puts the terminal back as it was; safe to call more than once.
  void Restore();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

class HeadlessConsole : public Console {
 public:
  explicit HeadlessConsole(SignalWatch* signals = nullptr) : signals_(signals) {}
  void Show(const TextScreen&) override {}
  std::optional<Key> PollKey() override { return std::nullopt; }
  int WaitDescriptor() const override { return signals_ ? signals_->Descriptor() : -1; }
  bool EndRequested() override { return signals_ && signals_->EndRequested(); }

 private:
  SignalWatch* signals_;
};

// A terminal console when stdin and stdout are terminals, a headless one otherwise (also
// when the terminal is unknown, which is said on stderr).
std::unique_ptr<Console> MakeConsole(SignalWatch* signals = nullptr);

// A terminal console that only draws (Keys::kNone) when stdout is a terminal, whatever
// stdin is; a headless one otherwise, or when the terminal is unknown (said on stderr).
std::unique_ptr<Console> MakeDrawingConsole();

}  // namespace zq
