// The signals that end a session from outside. A BBS that loses the caller sends SIGHUP,
// a shutting-down system SIGTERM: both end the session as a lost carrier does, so the
// line is handed back with DTR raised and the terminal restored. SIGPIPE is ignored, so
// that a write to a closed connection fails with EPIPE instead of killing the program.
//
// The two signals are blocked and taken from a signalfd, whose descriptor the line and the
// sysop's console add to what the door waits on, so that a wait wakes when one arrives.
#pragma once

#include <signal.h>

#include "os/unique_fd.h"

namespace zq {

class SignalWatch {
 public:
  // Throws std::system_error when the signals cannot be taken over.
  SignalWatch();
  // Puts the signal mask and SIGPIPE's handling back as they were.
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Readable once SIGHUP or SIGTERM has arrived.
  int Descriptor() const { return fd_.Get(); }
  // For a wait that takes one descriptor: readable when `fd` is, or once a signal has
  // arrived. Throws std::system_error when it cannot be made.
  UniqueFd WakingWith(int fd) const;
  // Whether SIGHUP or SIGTERM has arrived; stays true once it has.
  bool EndRequested();

 private:
  UniqueFd fd_;
  sigset_t previousMask_;
  struct sigaction previousPipe_ {};
  bool ended_ = false;
};

}  // namespace zq
