#include "os/script_keys.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "os/wait_set.h"
#include "text/control_bytes.h"

namespace zq {
namespace {

[[noreturn]] void Fail(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

InterruptWatch::InterruptWatch() {
  struct sigaction current {};
  if (::sigaction(SIGINT, nullptr, &current) != 0) Fail("sigaction(SIGINT)");
  if (current.sa_handler == SIG_IGN) return;
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  if (::sigprocmask(SIG_BLOCK, &interrupt, &previousMask_) != 0) Fail("sigprocmask");
  fd_.Reset(::signalfd(-1, &interrupt, SFD_NONBLOCK | SFD_CLOEXEC));
  if (!fd_.Valid()) {
    const int error = errno;
    ::sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
    errno = error;
    Fail("signalfd");
  }
}

InterruptWatch::~InterruptWatch() {
  if (!fd_.Valid()) return;
  // A Ctrl-C still queued was meant for this set-up, which is over.
  Arrived();
  fd_.Reset();
  ::sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
}

bool InterruptWatch::Arrived() {
  if (!fd_.Valid()) return false;
  bool arrived = false;
  signalfd_siginfo info;
  while (RetryOnInterrupt([&] { return ::read(fd_.Get(), &info, sizeof info); }) ==
         static_cast<ssize_t>(sizeof info)) {
    arrived = true;
  }
  return arrived;
}

ScriptKeys::ScriptKeys(int input, std::unique_ptr<Console> view) : keys_(input, std::move(view)) {
  // A regular file need not be waited on: it is always readable, and Ctrl-C is seen at
  // the next key.
  if (interrupt_.Descriptor() >= 0) wait_ = WaitingOnAny({input, interrupt_.Descriptor()}, true);
}

std::optional<Key> ScriptKeys::PollKey() {
  if (interrupt_.Arrived()) return Key::Byte(kCtrlC);
  return keys_.PollKey();
}

int ScriptKeys::WaitDescriptor() const {
  return wait_.Valid() ? wait_.Get() : keys_.WaitDescriptor();
}

}  // namespace zq
