// The descriptor line on real descriptors: a pseudo-terminal for a tty, a socketpair for a
// socket, pipes for borrowed standard input and output.
#include "platform/os/fd_line.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/failures.h"
#include "platform/os/signal_watch.h"
#include "platform/os/tty_line.h"
#include "tests/support/fakes.h"

namespace zq {
namespace {

using namespace std::string_literals;

struct Pty {
  Pty() {
    int m = -1;
    int s = -1;
    if (::openpty(&m, &s, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    master.Reset(m);
    slave.Reset(s);
    path = ::ttyname(s);
  }
  UniqueFd master;
  UniqueFd slave;
  std::string path;
};

termios SettingsOf(int fd) {
  termios settings{};
  EXPECT_EQ(::tcgetattr(fd, &settings), 0);
  return settings;
}

// Everything the far end has been sent so far.
std::string Drain(int fd) {
  std::string got;
  char buffer[4096];
  while (true) {
    pollfd wait{fd, POLLIN, 0};
    if (::poll(&wait, 1, 200) <= 0 || !(wait.revents & POLLIN)) return got;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return got;
    got.append(buffer, static_cast<std::size_t>(n));
  }
}

void Put(int fd, std::string_view bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// What the line reader would get now, waiting on the line's descriptor as the door does.
std::string Typed(CallerLine& line, std::size_t expected) {
  std::string typed;
  for (int wakes = 0; typed.size() < expected && wakes < 50; ++wakes) {
    while (auto byte = line.ReadByte()) typed += static_cast<char>(*byte);
    pollfd wait{line.WaitDescriptor(), POLLIN, 0};
    if (typed.size() < expected) ::poll(&wait, 1, 100);
  }
  while (auto byte = line.ReadByte()) typed += static_cast<char>(*byte);
  return typed;
}

bool CarrierPresent(CallerLine& line) {
  return (line.ReadModemStatus() & kCarrierDetect) != 0;
}

bool Readable(int fd, int milliseconds) {
  pollfd wait{fd, POLLIN, 0};
  return ::poll(&wait, 1, milliseconds) == 1;
}

int FailureOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const RuntimeFailure& failure) {
    EXPECT_EQ(failure.location, kAtOpenCallerLine);
    return failure.number;
  }
  return 0;
}

TEST(TtyLine, TerminalSettingsFollowTheOpenText) {
  termios cooked{};
  cooked.c_iflag = ICRNL | IXON | IXOFF | ISTRIP | INPCK;
  cooked.c_oflag = OPOST | ONLCR;
  cooked.c_lflag = ICANON | ECHO | ECHOE | ISIG | IEXTEN;
  cooked.c_cflag = CS7 | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL;
  ::cfsetispeed(&cooked, B9600);
  ::cfsetospeed(&cooked, B9600);
  struct Case {
    std::optional<int> rate;
    std::optional<Framing> framing;
    speed_t speed;
    tcflag_t frame;
  } const cases[] = {
      {2400, Framing{Parity::kEven, 7, 1}, B2400, CS7 | PARENB},
      {19200, Framing{Parity::kNone, 8, 1}, B19200, CS8},
      {115200, Framing{Parity::kOdd, 8, 2}, B115200, CS8 | PARENB | PARODD | CSTOPB},
      // Empty pieces keep what the device has.
      {std::nullopt, std::nullopt, B9600, CS7 | PARENB | PARODD | CSTOPB},
  };
  for (const Case& c : cases) {
    const termios set = CallerTerminalSettings(cooked, c.rate, c.framing);
    EXPECT_EQ(::cfgetospeed(&set), c.speed);
    EXPECT_EQ(::cfgetispeed(&set), c.speed);
    EXPECT_EQ(set.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB), c.frame);
    EXPECT_EQ(set.c_cflag & (CLOCAL | CREAD | CRTSCTS | HUPCL), CLOCAL | CREAD);
    EXPECT_EQ(set.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(set.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP | INPCK), 0u);
    EXPECT_EQ(set.c_oflag & OPOST, 0u);
    EXPECT_EQ(set.c_cc[VMIN], 1);
    EXPECT_EQ(set.c_cc[VTIME], 0);
  }
}

TEST(TtyLine, OpensTheDeviceRawAtTheOpenTextsRate) {
  Pty pty;
  termios before = SettingsOf(pty.slave.Get());
  before.c_cflag |= HUPCL | CRTSCTS;
  ASSERT_EQ(::tcsetattr(pty.slave.Get(), TCSANOW, &before), 0);

  TtyLineOpener opener;
  auto line = opener.Open(pty.path, "2400", ",E,7,1,CS,DS,CD");
  termios set = SettingsOf(pty.slave.Get());
  EXPECT_EQ(::cfgetospeed(&set), B2400);
  EXPECT_EQ(set.c_cflag & (CLOCAL | CRTSCTS | HUPCL), CLOCAL);
  EXPECT_EQ(set.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(set.c_oflag & OPOST, 0u);
  line->Close();

  // The colon that a CALLINFO.BBS conversion appends, and an empty rate that keeps 2400.
  line = opener.Open(pty.path + ":", "", ",N,8,1,CS,DS,CD");
  set = SettingsOf(pty.slave.Get());
  EXPECT_EQ(::cfgetospeed(&set), B2400);
  EXPECT_EQ(set.c_lflag & (ICANON | ECHO), 0u);
}

TEST(TtyLine, DevicesThatCannotBeOpenedOrConfiguredArePortFailures) {
  test::TempDir dir;
  dir.Write("plain", "not a device");
  TtyLineOpener opener;
  EXPECT_EQ(FailureOf([&] { opener.Open((dir.Path() / "missing").string(), "2400", ""); }),
            kCommPortError);
  EXPECT_EQ(FailureOf([&] { opener.Open((dir.Path() / "plain").string(), "", ""); }),
            kCommPortError);
  // A character device that is not a tty cannot be put in raw mode.
  EXPECT_EQ(FailureOf([&] { opener.Open("/dev/null", "2400", ""); }), kCommPortError);
  EXPECT_EQ(FailureOf([&] { opener.Open("COM3:", "2400", ""); }), kBadFileName);
  Pty pty;
  EXPECT_EQ(FailureOf([&] { opener.Open(pty.path, "14400", ""); }), kBadFileName);
}

TEST(TtyLine, BytesTravelBothWaysUnchanged) {
  Pty pty;
  TtyLineOpener opener;
  auto line = opener.Open(pty.path, "9600", ",N,8,1,CS,DS,CD");
  const std::string sent = "\x0c\x1b[1;33mK\xc9\xcd\xbb\xff\r\n\x07"s + '\0';
  line->Send(sent);
  EXPECT_EQ(Drain(pty.master.Get()), sent);

  EXPECT_EQ(line->ReadByte(), std::nullopt);
  EXPECT_FALSE(Readable(line->WaitDescriptor(), 0));
  Put(pty.master.Get(), "q\r\xff\x03");
  EXPECT_TRUE(Readable(line->WaitDescriptor(), 1000));
  // Raw mode: CR stays CR, and neither ETX nor 255 means anything to the line.
  EXPECT_EQ(Typed(*line, 4), "q\r\xff\x03");
  // Nothing came back: the line discipline does not echo.
  EXPECT_EQ(Drain(pty.master.Get()), "");

  // A send far larger than the tty's buffer gets through whole while the far end reads.
  const std::string big(200'000, 'x');
  std::string got;
  std::thread reader([&] {
    while (got.size() < big.size()) {
      std::string part = Drain(pty.master.Get());
      if (part.empty()) break;
      got += part;
    }
  });
  line->Send(big);
  reader.join();
  EXPECT_EQ(got.size(), big.size());
}

TEST(TtyLine, CarrierIsLostWhenTheFarEndHangsUp) {
  Pty pty;
  TtyLineOpener opener;
  auto line = opener.Open(pty.path, "2400", ",N,8,1,CS,DS,CD");
  pty.slave.Reset();
  // A pseudo-terminal has no modem lines: clear-to-send and carrier read as set.
  EXPECT_EQ(line->ReadModemStatus(), kClearToSend | kCarrierDetect);
  pty.master.Reset();
  EXPECT_TRUE(Readable(line->WaitDescriptor(), 1000));
  EXPECT_EQ(line->ReadModemStatus(), kClearToSend);
  EXPECT_EQ(line->ReadByte(), std::nullopt);
  EXPECT_NO_THROW(line->Send("anyone there?"));
  EXPECT_FALSE(CarrierPresent(*line));
}

TEST(TtyLine, CarrierIsLostWhenASendFindsTheFarEndGone) {
  Pty pty;
  TtyLineOpener opener;
  auto line = opener.Open(pty.path, "", "");
  pty.slave.Reset();
  pty.master.Reset();
  EXPECT_NO_THROW(line->Send("x"));
  EXPECT_FALSE(CarrierPresent(*line));
}

// The modem lines of a device that has them, recorded with what the descriptor looked
// like at each call.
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
  test::TempDir dir;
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
}  // namespace zq

namespace zq {
namespace {

TEST(TtyLineOpener, AnInheritedDescriptorIsTheLine) {
  TtyLineOpener opener;
  EXPECT_EQ(opener.OpenDescriptor(-1, true), nullptr);
  int spare = ::dup(0);
  ::close(spare);
  EXPECT_EQ(opener.OpenDescriptor(spare, true), nullptr);

  // A socket: telnet as DOOR32.SYS comm type 2 asks, and its flags handed back.
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  UniqueFd caller(ends[1]);
  const int flags = ::fcntl(ends[0], F_GETFL);
  const int shared = ::dup(ends[0]);  // the BBS's own copy
  auto line = opener.OpenDescriptor(ends[0], true);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(Drain(caller.Get()), "\xff\xfb\x01\xff\xfb\x03");
  line->Send("\xff");
  EXPECT_EQ(Drain(caller.Get()), "\xff\xff");
  line->Close();
  EXPECT_LT(::fcntl(ends[0], F_GETFD), 0);
  EXPECT_EQ(::fcntl(shared, F_GETFL), flags);
  ::close(shared);

  // A pseudo-terminal named as a telnet line gets no telnet handling, and raw mode until
  // the line closes, when its settings come back without HUPCL.
  Pty pty;
  termios cooked = SettingsOf(pty.slave.Get());
  cooked.c_lflag |= ICANON | ECHO;
  cooked.c_cflag |= HUPCL;
  ASSERT_EQ(::tcsetattr(pty.slave.Get(), TCSANOW, &cooked), 0);
  line = opener.OpenDescriptor(::dup(pty.slave.Get()), true);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(SettingsOf(pty.slave.Get()).c_lflag & (ICANON | ECHO), 0u);
  line->Send("\xff");
  EXPECT_EQ(Drain(pty.master.Get()), "\xff");
  line->Close();
  const termios after = SettingsOf(pty.slave.Get());
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO), ICANON | ECHO);
  EXPECT_EQ(after.c_cflag & HUPCL, 0u);
}

TEST(TtyLineOpener, StandardInputAndOutputInRawModeUntilTheLineCloses) {
  Pty pty;
  termios cooked = SettingsOf(pty.slave.Get());
  cooked.c_lflag |= ICANON | ECHO;
  ASSERT_EQ(::tcsetattr(pty.slave.Get(), TCSANOW, &cooked), 0);
  // The pseudo-terminal becomes standard input and output, as a BBS starts the door;
  // nothing is checked until they are put back, since a failure would print to them.
  UniqueFd savedIn(::dup(STDIN_FILENO));
  UniqueFd savedOut(::dup(STDOUT_FILENO));
  std::fflush(stdout);
  ::dup2(pty.slave.Get(), STDIN_FILENO);
  ::dup2(pty.slave.Get(), STDOUT_FILENO);
  TtyLineOpener opener;
  auto line = opener.OpenStandardIo();
  const tcflag_t rawLocal = SettingsOf(pty.slave.Get()).c_lflag;
  Put(pty.master.Get(), "y");
  const std::string typed = Typed(*line, 1);
  line->Send("seen\r\n");
  line->Close();
  const tcflag_t closedLocal = SettingsOf(pty.slave.Get()).c_lflag;
  const bool inputOpen = ::fcntl(STDIN_FILENO, F_GETFD) >= 0;
  ::dup2(savedIn.Get(), STDIN_FILENO);
  ::dup2(savedOut.Get(), STDOUT_FILENO);

  EXPECT_EQ(rawLocal & (ICANON | ECHO), 0u);
  EXPECT_EQ(typed, "y");
  // No echo of the "y" from the line discipline: only what the door sent.
  EXPECT_EQ(Drain(pty.master.Get()), "seen\r\n");
  EXPECT_EQ(closedLocal & (ICANON | ECHO), ICANON | ECHO);
  EXPECT_TRUE(inputOpen);
}

}  // namespace
}  // namespace zq
