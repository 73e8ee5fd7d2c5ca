/*
 * Turns SIGHUP and SIGTERM into a flag that the program asks for. The constructor ignores SIGPIPE,
 * blocks the two signals and opens a nonblocking signalfd on them; waits poll that descriptor, and
 * EndRequested drains it into ended_. The destructor drains once more before it restores the mask
 * and SIGPIPE's handling.
 */
#include "os/signal_watch.h"

#include <sys/signalfd.h>

#include <cerrno>
#include <system_error>

#include "os/wait_set.h"

namespace zq {
namespace {

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGTERM);
  return set;
}

[[noreturn]] void Fail(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

SignalWatch::SignalWatch() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (::sigaction(SIGPIPE, &ignore, &previousPipe_) != 0) Fail("sigaction(SIGPIPE)");
  const sigset_t ending = EndingSignals();
  // Blocked before the signalfd is made: an unblocked signal would be delivered in the usual way
  // instead of queuing for the descriptor.
  if (::sigprocmask(SIG_BLOCK, &ending, &previousMask_) != 0) {
    ::sigaction(SIGPIPE, &previousPipe_, nullptr);
    Fail("sigprocmask");
  }
  fd_.Reset(::signalfd(-1, &ending, SFD_NONBLOCK | SFD_CLOEXEC));
  if (!fd_.Valid()) {
    ::sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
    ::sigaction(SIGPIPE, &previousPipe_, nullptr);
    Fail("signalfd");
  }
}

SignalWatch::~SignalWatch() {
  // Signals still queued were meant for this session, which is over: taken here, they
  // cannot end the program once the mask is put back.
  EndRequested();
  fd_.Reset();
  ::sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
  ::sigaction(SIGPIPE, &previousPipe_, nullptr);
}

UniqueFd SignalWatch::WakingWith(int fd) const {
  return WaitingOnAny({fd, fd_.Get()});
}

bool SignalWatch::EndRequested() {
  signalfd_siginfo info;
  // Reads until the nonblocking descriptor has no more, so one call takes both signals when both
  // are pending.
  while (RetryOnInterrupt([&] { return ::read(fd_.Get(), &info, sizeof info); }) ==
         static_cast<ssize_t>(sizeof info)) {
    ended_ = true;
  }
  return ended_;
}

}  // namespace zq
