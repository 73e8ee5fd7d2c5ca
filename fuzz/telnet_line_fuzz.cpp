// A caller on a telnet connection that the BBS hands over as a socket in DOOR32.SYS,
// through the real descriptor line and telnet filter: commands, option negotiation, 255
// doubled or lone, CR NUL and CR LF mixed into what the caller types, on a screen of any
// length (the input's first line, see SplitCallerInput). Every read ends with at most 255
// bytes kept and the stack stays flat; or the session ends, and then only through the
// first time-out, once a command or a page prompt took the last CR.
//
// While the door waits for the client's terminal type, the caller keeps sending the same
// bytes without end (a client that never answers, or answers among them): the wait must
// end at its deadline, the clock moving a millisecond at each look.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "fuzz/fuzz_door.h"
#include "platform/os/tty_line.h"
#include "platform/os/unique_fd.h"

namespace {

constexpr std::size_t kLongestLine = 255;
constexpr double kPerLook = 1e-3;
constexpr double kTerminalTypeWait = 1;
constexpr double kLeeway = 0.1;
// The flood is kept to this much waiting, so that the caller's own bytes still fit after it.
constexpr int kMostWaiting = 16 * 1024;

int Pending(int fd) {
  int bytes = 0;
  return ::ioctl(fd, FIONREAD, &bytes) == 0 ? bytes : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zq;
  using namespace zq::fuzz;
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return 0;
  const UniqueFd caller(ends[0]);
  const int doorEnd = ends[1];
  const CallerInput input = SplitCallerInput(Bytes(data, size));
  const std::string keys = input.sent.empty() ? std::string("x") : input.sent;
  // The caller's side takes everything the door sends, as a client does; a socket that
  // nobody reads fills after a few hundred one-byte writes and the door would wait. While
  // told to flood, it also keeps sending `keys`.
  std::string received;
  std::atomic<bool> flooding{false};
  std::atomic<bool> quiet{true};
  std::atomic<std::size_t> flooded{0};
  std::thread client([fd = caller.Get(), doorEnd, &received, &keys, &flooding, &quiet, &flooded] {
    std::string chunk;
    while (chunk.size() < 4096) chunk += keys;
    char buffer[4096];
    for (;;) {
      const bool flood = flooding;
      if (flood && Pending(doorEnd) < kMostWaiting) {
        const ssize_t put = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put > 0) flooded += static_cast<std::size_t>(put);
      }
      quiet = !flood;
      pollfd wait{fd, POLLIN, 0};
      if (::poll(&wait, 1, flood ? 0 : 10) <= 0) continue;
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got <= 0) return;
      received.append(buffer, static_cast<std::size_t>(got));
    }
  });
  bool ended = false;
  double silentSeconds = 0;
  {
    TtyLineOpener realOpener;
    FuzzDoor fuzz(&realOpener);
    fuzz.files.contents["ZQ-3.CFG"] = FuzzConfig("2", "DOOR.SYS").Text();
    fuzz.files.contents["DOOR32.SYS"] = "2\r\n" + std::to_string(doorEnd) +
                                        "\r\n2400\r\nTest BBS\r\n1\r\nJohn Doe\r\nJD\r\n10\r\n"
                                        "60\r\n1\r\n1\r\n";
    StartOptions options;
    options.argument = "ZQ-3.CFG";
    options.dropFile = "DOOR32.SYS";
    options.terminal = std::nullopt;
    const DoorSession& session = fuzz.door.Session();
    double start = 0;
    std::size_t typed = 0;
    try {
      const double asked = fuzz.clock.now;
      fuzz.clock.stepPerRead = kPerLook;
      flooding = true;
      fuzz.door.StartSession(options);
      // Told to stop, the client says it is quiet only once it has looked at the flag again:
      // a send it was making as the flood ended is counted before `typed` is.
      quiet = false;
      flooding = false;
      fuzz.clock.stepPerRead = 0;
      Require(fuzz.clock.now - asked <= kTerminalTypeWait + kLeeway,
              "the terminal-type wait ends at its deadline however the caller types");
      Require(fuzz.door.LineOpen(), "the socket is the caller's line");
      while (!quiet) std::this_thread::yield();
      // Then everything the caller sends, behind what the flood left waiting.
      const std::string own = input.sent + "\r";
      std::string_view rest = own;
      while (!rest.empty()) {
        const ssize_t written = ::write(caller.Get(), rest.data(), rest.size());
        if (written <= 0) break;
        rest.remove_prefix(static_cast<std::size_t>(written));
      }
      Require(rest.empty(), "the socket takes the caller's bytes");
      typed = flooded + own.size();
      // DOOR32.SYS gives no screen length; the one a DOOR.SYS would give goes where the
      // door reads it.
      fuzz.door.Session().dropLines[21] = input.screenLength;
      // The fake clock moves only while the reader waits for bytes that do not come.
      start = fuzz.clock.now;
      std::size_t reads = 0;
      do {
        fuzz.door.ReadCallerLine();
        ++reads;
        Require(session.InputText.size() <= kLongestLine, "InputText within 255 bytes");
        Require(session.stackedInput.size() <= typed, "type-ahead within what was typed");
        Require(reads <= typed, "a read for each CR at most");
      } while (Pending(doorEnd) > 0 || !session.stackedInput.empty());
    } catch (const SessionEnd& end) {
      // A command that swallowed the last CR, or a page prompt that took it, leaves a
      // read to its time-out.
      ended = true;
      silentSeconds = fuzz.clock.now - start;
      RequireCleanEnd(fuzz, end.status);
    } catch (const RuntimeFailure&) {
      Require(false, "telnet bytes make a run-time failure");
    }
    flooding = false;
    RequireFlatStack(fuzz);
  }
  // The line closes its descriptor; one that never became a line is closed here.
  if (::fcntl(doorEnd, F_GETFD) >= 0) ::close(doorEnd);
  client.join();
  if (ended) RequireSentBackAtTheTimeOut(received, silentSeconds);
  return 0;
}
