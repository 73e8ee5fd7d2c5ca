// The tty line on a real pseudo-terminal: terminal settings from the open text, bytes both
// ways, hang-ups, and standard I/O and inherited descriptors as the BBS hands them over.
#include "os/tty_line.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "tests/support/fakes.h"
#include "tests/support/line_descriptors.h"
#include "tests/support/runtime_failure.h"

namespace zq::test {
namespace {

using namespace std::string_literals;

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

// A pseudo-terminal is known by its device number and never asked for modem lines; a
// serial port or a USB adapter is, and its carrier and clear-to-send come from them.
TEST(TtyLine, OnlyADeviceThatMayHaveModemLinesIsAskedForThem) {
  Pty pty;
  struct stat info {};
  ASSERT_EQ(::fstat(pty.slave.Get(), &info), 0);
  EXPECT_TRUE(IsPseudoTerminal(info.st_rdev));
  EXPECT_TRUE(IsPseudoTerminal(makedev(3, 0)));
  for (const dev_t serial : {makedev(4, 64), makedev(188, 0), makedev(166, 0), makedev(5, 0)}) {
    EXPECT_FALSE(IsPseudoTerminal(serial)) << major(serial);
  }
  // Opened by name, inherited, or socket: all read as a line without modem lines, with
  // carrier until the far end goes.
  TtyLineOpener opener;
  auto byName = opener.Open(pty.path, "9600", "");
  EXPECT_FALSE(dynamic_cast<FdLine&>(*byName).HasModemLines());
  EXPECT_TRUE(byName->CarrierDetected());
  EXPECT_TRUE(byName->ClearToSend());
  auto inherited = opener.OpenDescriptor(::open(pty.path.c_str(), O_RDWR | O_NOCTTY), false);
  EXPECT_FALSE(dynamic_cast<FdLine&>(*inherited).HasModemLines());
  EXPECT_TRUE(inherited->CarrierDetected());
  pty.master.Reset();
  EXPECT_FALSE(byName->CarrierDetected());
  EXPECT_TRUE(byName->ClearToSend());
  EXPECT_FALSE(inherited->CarrierDetected());
}

TEST(TtyLine, DevicesThatCannotBeOpenedOrConfiguredArePortFailures) {
  TempDir dir;
  dir.Write("plain", "not a device");
  TtyLineOpener opener;
  EXPECT_RUNTIME_FAILURE(opener.Open((dir.Path() / "missing").string(), "2400", ""), kCommPortError,
                         kNoLocation);
  EXPECT_RUNTIME_FAILURE(opener.Open((dir.Path() / "plain").string(), "", ""), kCommPortError,
                         kNoLocation);
  // A character device that is not a tty cannot be put in raw mode.
  EXPECT_RUNTIME_FAILURE(opener.Open("/dev/null", "2400", ""), kCommPortError, kNoLocation);
  EXPECT_RUNTIME_FAILURE(opener.Open("COM3:", "2400", ""), kBadFileName, kNoLocation);
  Pty pty;
  EXPECT_RUNTIME_FAILURE(opener.Open(pty.path, "14400", ""), kBadFileName, kNoLocation);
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
  EXPECT_TRUE(line->ClearToSend());
  EXPECT_TRUE(line->CarrierDetected());
  pty.master.Reset();
  EXPECT_TRUE(Readable(line->WaitDescriptor(), 1000));
  EXPECT_TRUE(line->ClearToSend());
  EXPECT_FALSE(line->CarrierDetected());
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
}  // namespace zq::test
