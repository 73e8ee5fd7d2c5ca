// A caller on a telnet connection that the BBS hands over as a socket in DOOR32.SYS,
// through the real descriptor line and telnet filter: commands, option negotiation, 255
// doubled or lone, CR NUL and CR LF mixed into what the caller types, on a screen of any
// length (the input's first line, see SplitCallerInput). Every read ends with at most 255
// bytes kept and the stack stays flat; or the session ends, and then only through the
// first time-out, once a command or a page prompt took the last CR.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "fuzz/fuzz_door.h"
#include "platform/os/tty_line.h"
#include "platform/os/unique_fd.h"

namespace {

constexpr std::size_t kLongestLine = 255;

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
  // The caller's side takes everything the door sends, as a client does; a socket that
  // nobody reads fills after a few hundred one-byte writes and the door would wait.
  std::string received;
  std::thread client([fd = caller.Get(), &received] {
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
      received.append(buffer, static_cast<std::size_t>(got));
    }
  });
  const CallerInput input = SplitCallerInput(Bytes(data, size));
  bool ended = false;
  double silentSeconds = 0;
  {
    // Everything the caller sends is waiting before the door starts.
    std::string typed = input.sent + "\r";
    std::string_view rest = typed;
    while (!rest.empty()) {
      const ssize_t written = ::write(caller.Get(), rest.data(), rest.size());
      if (written <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(written));
    }
    Require(rest.empty(), "the socket takes the caller's bytes");

    TtyLineOpener realOpener;
    FuzzDoor fuzz(&realOpener);
    fuzz.files.contents["ZQ-3.CFG"] = FuzzConfig("2", "DOOR.SYS").Text();
    fuzz.files.contents["DOOR32.SYS"] = "2\r\n" + std::to_string(doorEnd) +
                                        "\r\n2400\r\nTest BBS\r\n1\r\nJohn Doe\r\nJD\r\n10\r\n"
                                        "60\r\n1\r\n1\r\n";
    StartOptions options;
    options.argument = "ZQ-3.CFG";
    options.dropFile = "DOOR32.SYS";
    const DoorSession& session = fuzz.door.Session();
    double start = 0;
    try {
      fuzz.door.StartSession(options);
      Require(fuzz.door.LineOpen(), "the socket is the caller's line");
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
        Require(session.stackedInput.size() <= typed.size(), "type-ahead within what was typed");
        Require(reads <= typed.size(), "a read for each CR at most");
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
    RequireFlatStack(fuzz);
  }
  // The line closes its descriptor; one that never became a line is closed here.
  if (::fcntl(doorEnd, F_GETFD) >= 0) ::close(doorEnd);
  client.join();
  if (ended) RequireSentBackAtTheTimeOut(received, silentSeconds);
  return 0;
}
