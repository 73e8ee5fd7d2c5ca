// A caller on a telnet connection that the BBS hands over as a socket in DOOR32.SYS,
// through the real descriptor line and telnet filter: commands, option negotiation, 255
// doubled or lone, CR NUL and CR LF mixed into what the caller types, on a screen of any
// length (the input's first line, see SplitCallerInput). Every read ends with at most 255
// bytes kept and the stack stays flat; once the bytes run out, the first time-out sends the
// caller back.
//
// While the door waits for the client's terminal type, and again through the linger after
// that time-out, the caller keeps sending the same bytes without end (a client that never
// answers, or answers among them; a caller who types on after the last words): each wait
// must end at its deadline, the clock moving a little at each look.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "fuzz/fuzz_door.h"
#include "os/tty_line.h"
#include "os/unique_fd.h"
#include "text/text_helpers.h"

namespace {

constexpr std::size_t kLongestLine = 255;
constexpr double kPerLook = 1e-3;
// Through the linger, longer: a tenth of a second's leeway is still ten looks.
constexpr double kPerLingerLook = 1e-2;
constexpr double kTerminalTypeWait = 1;
constexpr double kLinger = 2;
constexpr double kLeeway = 0.1;
// The flood is kept to this much waiting, so that the caller's own bytes still fit after it.
constexpr int kMostWaiting = 16 * 1024;

int Pending(int fd) {
  int bytes = 0;
  return ::ioctl(fd, FIONREAD, &bytes) == 0 ? bytes : 0;
}

// What a telnet client shows of the bytes it received: commands and subnegotiations taken
// out, a doubled 255 made one.
std::string TextOf(std::string_view received) {
  constexpr auto kCommand = static_cast<char>(255);
  constexpr auto kSubnegotiation = static_cast<char>(250);
  constexpr auto kSubnegotiationEnd = static_cast<char>(240);
  constexpr auto kFirstOption = static_cast<char>(251);  // WILL, WONT, DO, DONT
  std::string text;
  for (std::size_t at = 0; at < received.size(); ++at) {
    if (received[at] != kCommand) {
      text += received[at];
      continue;
    }
    if (++at == received.size()) break;
    const char command = received[at];
    if (command == kCommand) {
      text += kCommand;
    } else if (command == kSubnegotiation) {
      while (at + 1 < received.size() &&
             !(received[at] == kCommand && received[at + 1] == kSubnegotiationEnd)) {
        ++at;
      }
      ++at;
    } else if (static_cast<unsigned char>(command) >= static_cast<unsigned char>(kFirstOption)) {
      ++at;
    }
  }
  return text;
}

// The real line, which calls `seeingOff` once the door has drained its last words to the
// caller: the linger, where there is one, begins there.
class WatchedLine : public zq::CallerLine {
 public:
  WatchedLine(std::unique_ptr<zq::CallerLine> line, std::function<void()> seeingOff)
      : line_(std::move(line)), seeingOff_(std::move(seeingOff)) {}
  void Send(std::string_view bytes) override { line_->Send(bytes); }
  void Flush() override { line_->Flush(); }
  bool NeedsPolling() const override { return line_->NeedsPolling(); }
  std::optional<std::uint8_t> ReadByte() override { return line_->ReadByte(); }
  bool CarrierDetected() override { return line_->CarrierDetected(); }
  bool ClearToSend() override { return line_->ClearToSend(); }
  void Close() override { line_->Close(); }
  int WaitDescriptor() const override { return line_->WaitDescriptor(); }
  void Waited(bool woke) override { line_->Waited(woke); }
  void KeepUtf8CharactersWhole() override { line_->KeepUtf8CharactersWhole(); }
  bool AskTerminalType() override { return line_->AskTerminalType(); }
  zq::TerminalTypeAnswer TerminalType() const override { return line_->TerminalType(); }
  void FinishSending(std::chrono::milliseconds most) override {
    line_->FinishSending(most);
    seeingOff_();
  }

 private:
  std::unique_ptr<zq::CallerLine> line_;
  std::function<void()> seeingOff_;
};

class WatchedOpener : public zq::LineOpener {
 public:
  explicit WatchedOpener(std::function<void()> seeingOff) : seeingOff_(std::move(seeingOff)) {}
  std::unique_ptr<zq::CallerLine> Open(std::string_view port, std::string_view rate,
                                       std::string_view framing) override {
    return Watched(real_.Open(port, rate, framing));
  }
  std::unique_ptr<zq::CallerLine> OpenStandardIo() override {
    return Watched(real_.OpenStandardIo());
  }
  std::unique_ptr<zq::CallerLine> OpenDescriptor(int fd, bool telnet) override {
    return Watched(real_.OpenDescriptor(fd, telnet));
  }
  std::unique_ptr<zq::CallerLine> Connect(std::string_view host, std::string_view port,
                                          bool anyAddress, bool telnet) override {
    return Watched(real_.Connect(host, port, anyAddress, telnet));
  }

 private:
  std::unique_ptr<zq::CallerLine> Watched(std::unique_ptr<zq::CallerLine> line) {
    if (line == nullptr) return line;
    return std::make_unique<WatchedLine>(std::move(line), seeingOff_);
  }

  zq::TtyLineOpener real_;
  std::function<void()> seeingOff_;
};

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
  // told to flood, it also keeps sending `keys`; each send is made under `sending`, so that
  // once the flood is stopped and the mutex taken, no byte of it is still on its way.
  std::string received;
  std::atomic<bool> flooding{false};
  std::mutex sending;
  std::size_t flooded = 0;  // under `sending`
  // Wakes the client's wait when a flood is to begin.
  const UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake.Valid()) return 0;
  std::thread client([fd = caller.Get(), wake = wake.Get(), doorEnd, &received, &keys, &flooding,
                      &sending, &flooded] {
    std::string chunk;
    while (chunk.size() < 4096) chunk += keys;
    char buffer[4096];
    for (;;) {
      bool flood = false;
      {
        const std::lock_guard lock(sending);
        flood = flooding;
        if (flood && Pending(doorEnd) < kMostWaiting) {
          const ssize_t put = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
          if (put > 0) flooded += static_cast<std::size_t>(put);
        }
      }
      pollfd waits[] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
      if (::poll(waits, 2, flood ? 0 : 10) <= 0) continue;
      std::uint64_t woken = 0;
      if ((waits[1].revents & POLLIN) != 0 && ::read(wake, &woken, sizeof woken) < 0) continue;
      if ((waits[0].revents & POLLIN) == 0) continue;
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got <= 0) return;
      received.append(buffer, static_cast<std::size_t>(got));
    }
  });
  const auto startFlood = [&] {
    flooding = true;
    const std::uint64_t one = 1;
    Require(::write(wake.Get(), &one, sizeof one) == sizeof one, "the client is woken");
  };
  const auto stopFlood = [&] {
    flooding = false;
    const std::lock_guard lock(sending);
    return flooded;
  };
  double silentSeconds = 0;
  {
    // Once the last words are out, the caller types on through the linger.
    std::optional<double> lingerAt;
    FuzzDoor* door = nullptr;
    WatchedOpener opener([&] {
      if (lingerAt) return;
      lingerAt = door->clock.now;
      door->clock.stepPerRead = kPerLingerLook;
      startFlood();
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (Pending(doorEnd) == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
      }
      Require(Pending(doorEnd) > 0, "the caller types during the linger");
    });
    FuzzDoor fuzz(&opener);
    door = &fuzz;
    fuzz.files.contents["ZQ-3.CFG"] = FuzzConfig("2", "DOOR.SYS").Text();
    fuzz.files.contents["DOOR32.SYS"] = "2\r\n" + std::to_string(doorEnd) +
                                        "\r\n2400\r\nTest BBS\r\n1\r\nJohn Doe\r\nJD\r\n10\r\n"
                                        "60\r\n1\r\n1\r\n";
    StartOptions options;
    options.argument = "ZQ-3.CFG";
    options.dropFile = "DOOR32.SYS";
    options.terminal = std::nullopt;
    options.lingerSeconds = kLinger;
    double start = 0;
    std::size_t typed = 0;
    try {
      const double asked = fuzz.clock.now;
      fuzz.clock.stepPerRead = kPerLook;
      startFlood();
      fuzz.door.StartSession(options);
      typed = stopFlood();
      fuzz.clock.stepPerRead = 0;
      Require(fuzz.clock.now - asked <= kTerminalTypeWait + kLeeway,
              "the terminal-type wait ends at its deadline however the caller types");
      Require(fuzz.door.LineOpen(), "the socket is the caller's line");
      // Then everything the caller sends, behind what the flood left waiting.
      const std::string own = input.sent + "\r";
      std::string_view rest = own;
      while (!rest.empty()) {
        const ssize_t written = ::write(caller.Get(), rest.data(), rest.size());
        if (written <= 0) break;
        rest.remove_prefix(static_cast<std::size_t>(written));
      }
      Require(rest.empty(), "the socket takes the caller's bytes");
      typed += own.size();
      // DOOR32.SYS gives no screen length; the one a DOOR.SYS would give goes where the
      // door reads it.
      fuzz.door.Session().start.screenLength = zq::TextValue(input.screenLength);
      // The fake clock moves only while the reader waits for bytes that do not come: once
      // they are used up, a read waits to its time-out (a command that swallowed the last
      // CR, or a page prompt that took it, gets there sooner).
      start = fuzz.clock.now;
      std::size_t reads = 0;
      for (;;) {
        const std::string answer = fuzz.door.ReadCallerLine();
        ++reads;
        Require(answer.size() <= kLongestLine, "an answer within 255 bytes");
        Require(fuzz.door.Reader().TypedAhead().size() <= typed,
                "type-ahead within what was typed");
        Require(reads <= typed, "a read for each CR at most");
      }
    } catch (const SessionEnd& end) {
      stopFlood();
      Require(lingerAt.has_value(), "the time-out lingers");
      silentSeconds = *lingerAt - start;
      Require(fuzz.clock.now - *lingerAt <= kLinger + kLeeway,
              "the linger ends at its deadline however the caller types");
      RequireCleanEnd(fuzz, end.status);
    } catch (const RuntimeFailure&) {
      Require(false, "telnet bytes make a run-time failure");
    }
    stopFlood();
    RequireFlatStack(fuzz);
  }
  // The line closes its descriptor; one that never became a line is closed here.
  if (::fcntl(doorEnd, F_GETFD) >= 0) ::close(doorEnd);
  client.join();
  // The door answers the negotiation the caller keeps sending during the linger too.
  RequireSentBackAtTheTimeOut(TextOf(received), silentSeconds);
  return 0;
}
