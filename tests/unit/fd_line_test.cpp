// The descriptor line on real descriptors: modem registers and the order of the close on a
// pseudo-terminal, telnet on a socketpair, signals, and pipes for borrowed standard I/O.
#include "platform/os/fd_line.h"

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/signal_watch.h"
#include "platform/os/system_clock.h"
#include "tests/support/fakes.h"
#include "tests/support/line_descriptors.h"

namespace zq::test {
namespace {

using namespace std::string_literals;

class RecordedModemLines : public ModemLines {
 public:
  bool Get(int fd, int& value) override {
    if (::fcntl(fd, F_GETFD) < 0) return false;
    value = bits;
    return true;
  }
  bool Set(int fd, int value) override {
    const bool open = ::fcntl(fd, F_GETFD) >= 0;
    termios settings{};
    const bool hangUpOnClose =
        open && ::tcgetattr(fd, &settings) == 0 && (settings.c_cflag & HUPCL) != 0;
    events.push_back("set " + std::to_string(value) + (open ? " open" : " closed") +
                     (hangUpOnClose ? " HUPCL" : ""));
    bits = value;
    return open;
  }
  int bits = TIOCM_CTS | TIOCM_CAR | TIOCM_DSR | TIOCM_RTS;
  std::vector<std::string> events;
};

TEST(FdLine, ModemRegistersFollowTheDevicesLines) {
  Pty pty;
  RecordedModemLines modem;
  FdLineOptions options;
  options.modemLines = &modem;
  FdLine line(std::move(pty.slave), options);
  ASSERT_TRUE(line.HasModemLines());
  EXPECT_EQ(line.ReadModemStatus() & (kClearToSend | kCarrierDetect),
            kClearToSend | kCarrierDetect);
  modem.bits &= ~TIOCM_CTS;
  EXPECT_EQ(line.ReadModemStatus() & (kClearToSend | kCarrierDetect), kCarrierDetect);
  modem.bits &= ~TIOCM_CAR;
  EXPECT_EQ(line.ReadModemStatus() & (kClearToSend | kCarrierDetect), 0);
  // DTR is bit 0 and RTS bit 1 of the control register.
  EXPECT_EQ(line.ReadModemControl(), 2);
  line.WriteModemControl(3);
  EXPECT_EQ(modem.bits & (TIOCM_DTR | TIOCM_RTS), TIOCM_DTR | TIOCM_RTS);
  line.WriteModemControl(2);
  EXPECT_EQ(modem.bits & (TIOCM_DTR | TIOCM_RTS), TIOCM_RTS);
  EXPECT_EQ(line.ReadModemControl(), 2);
}

TEST(FdLine, CloseRaisesDtrWithHupclClearedBeforeTheDescriptorGoes) {
  Pty pty;
  termios settings = SettingsOf(pty.slave.Get());
  settings.c_cflag |= HUPCL;
  ASSERT_EQ(::tcsetattr(pty.slave.Get(), TCSANOW, &settings), 0);
  const int fd = pty.slave.Get();
  RecordedModemLines modem;
  modem.bits &= ~TIOCM_DTR;
  FdLineOptions options;
  options.modemLines = &modem;
  FdLine line(std::move(pty.slave), options);

  // The exits' order: close, read the register, write it back with DTR set.
  line.Close();
  EXPECT_LT(::fcntl(fd, F_GETFD), 0) << "the descriptor stays open after Close()";
  const std::uint8_t control = line.ReadModemControl();
  line.WriteModemControl(static_cast<std::uint8_t>(control | kDataTerminalReady));
  const std::vector<std::string> expected = {"set " + std::to_string(modem.bits) + " open"};
  EXPECT_EQ(modem.events, expected);
  EXPECT_NE(modem.bits & TIOCM_DTR, 0);
  EXPECT_EQ(line.ReadModemControl() & kDataTerminalReady, kDataTerminalReady);
  EXPECT_EQ(line.WaitDescriptor(), -1);
}

TEST(FdLine, TelnetOnASocket) {
  SignalWatch signals;  // a send to a closed socket must not end the test with SIGPIPE
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  UniqueFd caller(ends[1]);
  FdLineOptions options;
  options.telnet = true;
  FdLine line(UniqueFd{ends[0]}, options);
  EXPECT_FALSE(line.HasModemLines());
  EXPECT_EQ(Drain(caller.Get()), "\xff\xfb\x01\xff\xfb\x03");

  Put(caller.Get(),
      "\xff\xfd\x01"
      "A\xff\xfb\x1f"
      "\r"s +
          '\0' + "\xff\xff");
  EXPECT_EQ(Typed(line, 3), "A\r\xff");
  EXPECT_EQ(Drain(caller.Get()), "\xff\xfe\x1f");
  // A command split between two reads.
  Put(caller.Get(), "\xff");
  EXPECT_EQ(Typed(line, 0), "");
  Put(caller.Get(), "\xf1Z");
  EXPECT_EQ(Typed(line, 1), "Z");

  line.Send("\xdb\xff\r\n");
  EXPECT_EQ(Drain(caller.Get()), "\xdb\xff\xff\r\n");

  EXPECT_TRUE(CarrierPresent(line));
  caller.Reset();
  EXPECT_FALSE(CarrierPresent(line));
  EXPECT_NO_THROW(line.Send("gone"));
}

TEST(FdLine, ACallerWhoTakesNothingCountsAsGone) {
  SignalWatch signals;
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  UniqueFd caller(ends[1]);
  FdLineOptions options;
  options.stallLimit = std::chrono::milliseconds(100);
  FdLine line(UniqueFd{ends[0]}, options);
  line.Send(std::string(4 << 20, 'x'));
  EXPECT_FALSE(CarrierPresent(line));
}

TEST(FdLine, HangUpAndTerminateSignalsReadAsALostCarrierAndWakeTheWait) {
  for (const int signal : {SIGHUP, SIGTERM}) {
    SignalWatch signals;
    Pty pty;
    FdLineOptions options;
    options.signals = &signals;
    FdLine line(std::move(pty.slave), options);
    EXPECT_TRUE(CarrierPresent(line));
    EXPECT_FALSE(Readable(line.WaitDescriptor(), 0));
    ::raise(signal);
    EXPECT_TRUE(Readable(line.WaitDescriptor(), 1000)) << signal;
    EXPECT_FALSE(CarrierPresent(line)) << signal;
    EXPECT_EQ(line.ReadModemStatus() & kClearToSend, kClearToSend);
  }
}

// As the line opener sets a caller's terminal: every byte readable as it comes.
void MakeRaw(int fd) {
  termios settings{};
  ASSERT_EQ(::tcgetattr(fd, &settings), 0);
  ::cfmakeraw(&settings);
  ASSERT_EQ(::tcsetattr(fd, TCSANOW, &settings), 0);
}

// After a wait the door tells the line whether its descriptor woke it: a key is then read,
// and a signal or a hang-up that the read does not explain is found at the next status
// read; a line that nothing woke still has its caller.
TEST(FdLine, AfterAWaitWhatWokeItIsFound) {
  enum class Happens { kKey, kSignal, kHangUp, kNothing };
  struct Case {
    const char* name;
    Happens happens;
    bool woke;
    std::optional<std::uint8_t> read;
    bool carrier;
  } const cases[] = {
      {"a key", Happens::kKey, true, 'k', true},
      {"SIGTERM", Happens::kSignal, true, std::nullopt, false},
      {"the caller hanging up", Happens::kHangUp, true, std::nullopt, false},
      {"nothing", Happens::kNothing, false, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SignalWatch signals;
    Pty pty;
    MakeRaw(pty.slave.Get());
    FdLineOptions options;
    options.signals = &signals;
    options.gather = true;
    FdLine line(std::move(pty.slave), options);
    line.Send("prompt");
    line.Flush();
    EXPECT_EQ(Drain(pty.master.Get()), "prompt");
    if (c.happens == Happens::kKey) Put(pty.master.Get(), "k");
    if (c.happens == Happens::kSignal) ::raise(SIGTERM);
    if (c.happens == Happens::kHangUp) pty.master.Reset();
    SystemClock clock;
    const int descriptors[] = {-1, line.WaitDescriptor()};
    const std::uint32_t woken = clock.WaitForInput(descriptors, c.woke ? 5.0 : 0.01);
    EXPECT_EQ(Woke(woken, 1), c.woke);
    line.Waited(Woke(woken, 1));
    EXPECT_EQ(line.ReadByte(), c.read);
    EXPECT_EQ(line.ReadByte(), std::nullopt);
    EXPECT_EQ(CarrierPresent(line), c.carrier);
  }
}

TEST(FdLine, BorrowedDescriptorsStayOpenWithTheirFlagsPutBack) {
  int input[2];
  int output[2];
  ASSERT_EQ(::pipe(input), 0);
  ASSERT_EQ(::pipe(output), 0);
  UniqueFd inRead(input[0]), inWrite(input[1]), outRead(output[0]), outWrite(output[1]);
  const int readFlags = ::fcntl(inRead.Get(), F_GETFL);
  const int writeFlags = ::fcntl(outWrite.Get(), F_GETFL);
  SignalWatch signals;
  FdLineOptions options;
  options.signals = &signals;
  {
    FdLine line(inRead.Get(), outWrite.Get(), options);
    Put(inWrite.Get(), "hi");
    EXPECT_EQ(Typed(line, 2), "hi");
    line.Send("there");
    EXPECT_EQ(Drain(outRead.Get()), "there");
    EXPECT_TRUE(CarrierPresent(line));
    line.Close();
  }
  EXPECT_EQ(::fcntl(inRead.Get(), F_GETFL), readFlags);
  EXPECT_EQ(::fcntl(outWrite.Get(), F_GETFL), writeFlags);

  // The caller's side closing its end is a hang-up, seen on either descriptor.
  FdLine line(inRead.Get(), outWrite.Get(), options);
  outRead.Reset();
  EXPECT_FALSE(CarrierPresent(line));
}

TEST(FdLine, InputFromAFileEndsAsAHangUpAtItsEnd) {
  TempDir dir;
  dir.Write("keys", "Y\r");
  UniqueFd keys(::open((dir.Path() / "keys").c_str(), O_RDONLY | O_CLOEXEC));
  int output[2];
  ASSERT_EQ(::pipe(output), 0);
  UniqueFd outRead(output[0]), outWrite(output[1]);
  SignalWatch signals;
  FdLineOptions options;
  options.signals = &signals;
  FdLine line(keys.Get(), outWrite.Get(), options);
  EXPECT_TRUE(Readable(line.WaitDescriptor(), 0));
  EXPECT_EQ(Typed(line, 2), "Y\r");
  EXPECT_FALSE(CarrierPresent(line));
}

}  // namespace
}  // namespace zq::test
