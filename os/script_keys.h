// The set-up program's keys when standard input carries the answers (a script piped in or
// typed at a terminal): Ctrl-C typed at the terminal meanwhile is the Ctrl-C key, so the
// set-up gives up as it does at the keyboard, with the terminal put back on the way out.
#pragma once

#include <signal.h>

#include <memory>

#include "os/stream_console.h"
#include "os/unique_fd.h"
#include "platform/console.h"

namespace zq {

// SIGINT taken from a signalfd while this lives; the signal mask is put back when it goes.
// A program started with SIGINT ignored (in the background) keeps ignoring it.
class InterruptWatch {
 public:
  // Throws std::system_error when SIGINT cannot be taken over.
  InterruptWatch();
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // -1 when SIGINT is not watched.
  int Descriptor() const { return fd_.Get(); }
  // Whether SIGINT arrived since the last look.
  bool Arrived();

 private:
  UniqueFd fd_;
  sigset_t previousMask_{};
};

// Keys from the answers on `input`, the screen shown through `view`.
class ScriptKeys : public Console {
 public:
  ScriptKeys(int input, std::unique_ptr<Console> view);

  void Show(const TextScreen& screen) override { keys_.Show(screen); }
  void Present() override { keys_.Present(); }
  std::optional<Key> PollKey() override;
  int WaitDescriptor() const override;

 private:
  // Declared first so that it goes last: the terminal is put back before SIGINT is
  // unblocked, whatever arrives meanwhile.
  InterruptWatch interrupt_;
  StreamConsole keys_;
  UniqueFd wait_;
};

}  // namespace zq
