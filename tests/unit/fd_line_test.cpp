// The descriptor line on real descriptors: modem lines and the order of the close on a
// pseudo-terminal, telnet on a socketpair, signals, and pipes for borrowed standard I/O.
#include "os/fd_line.h"

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "os/signal_watch.h"
#include "os/system_clock.h"
#include "tests/support/fakes.h"
#include "tests/support/line_descriptors.h"

namespace zq::test {
namespace {

using namespace std::string_literals;

// Modem lines held in an integer. Each call also looks at the real descriptor, so a test can tell
// whether it was still open when the lines were read or set.
class RecordedModemLines : public ModemLines {
 public:
  bool Get(int fd, int& value) override {
    // F_GETFD changes nothing and fails on a closed descriptor, which makes it a plain test for
    // "open".
    if (::fcntl(fd, F_GETFD) < 0) return false;
    value = bits;
    return true;
  }
  bool Set(int fd, int value) override {
    const bool open = ::fcntl(fd, F_GETFD) >= 0;
    termios settings{};
    // HUPCL tells the terminal driver to drop the modem lines at the last close. It can only be
    // read while the descriptor is open.
    const bool hangUpOnClose =
        open && ::tcgetattr(fd, &settings) == 0 && (settings.c_cflag & HUPCL) != 0;
    events.push_back("set " + std::to_string(value) + (open ? " open" : " closed") +
                     (hangUpOnClose ? " HUPCL" : ""));
    // Stored even when the descriptor is closed and the call fails, so a late call shows in the
    // events and not in the bits.
    bits = value;
    return open;
  }
  // RTS is up and DTR down, which is why the control register first reads 2.
  int bits = TIOCM_CTS | TIOCM_CAR | TIOCM_DSR | TIOCM_RTS;
  std::vector<std::string> events;
};

TEST(FdLine, CarrierAndClearToSendFollowTheDevicesLines) {
  Pty pty;
  RecordedModemLines modem;
  FdLineOptions options;
  options.modemLines = &modem;
  FdLine line(std::move(pty.slave), options);
  ASSERT_TRUE(line.HasModemLines());
  EXPECT_TRUE(line.ClearToSend());
  EXPECT_TRUE(line.CarrierDetected());
  modem.bits &= ~TIOCM_CTS;
  EXPECT_FALSE(line.ClearToSend());
  EXPECT_TRUE(line.CarrierDetected());
  modem.bits &= ~TIOCM_CAR;
  EXPECT_FALSE(line.ClearToSend());
  EXPECT_FALSE(line.CarrierDetected());
  // Asking sets nothing.
  EXPECT_TRUE(modem.events.empty());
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

  line.Close();
  EXPECT_LT(::fcntl(fd, F_GETFD), 0) << "the descriptor stays open after Close()";
  // One write of the lines, DTR among them, while the descriptor was open and HUPCL clear.
  const std::vector<std::string> expected = {"set " + std::to_string(modem.bits) + " open"};
  EXPECT_EQ(modem.events, expected);
  EXPECT_NE(modem.bits & TIOCM_DTR, 0);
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
  // The commands are taken out of the stream, the zero after the return is dropped, and the
  // doubled 255 is one typed byte.
  EXPECT_EQ(Typed(line, 3), "A\r\xff");
  // Only one of the two commands gets an answer; a reply to the other would show here too.
  EXPECT_EQ(Drain(caller.Get()), "\xff\xfe\x1f");
  // A command split between two reads.
  Put(caller.Get(), "\xff");
  // The lone 255 may begin a command or a doubled byte, so it is held until the next read decides.
  EXPECT_EQ(Typed(line, 0), "");
  Put(caller.Get(), "\xf1Z");
  EXPECT_EQ(Typed(line, 1), "Z");

  line.Send("\xdb\xff\r\n");
  // On the way out a 255 is doubled as well, while the line end passes unchanged.
  EXPECT_EQ(Drain(caller.Get()), "\xdb\xff\xff\r\n");

  EXPECT_TRUE(CarrierPresent(line));
  caller.Reset();
  EXPECT_FALSE(CarrierPresent(line));
  // A lost caller shows in the carrier, not as an exception from Send().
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
  // 4 MiB is more than the socket's buffers take and nobody reads the other end, so Send() stalls
  // until the 100 ms run out. The caller's end is still open, yet the carrier reads as lost.
  line.Send(std::string(4 << 20, 'x'));
  EXPECT_FALSE(CarrierPresent(line));
}

// Whether `bytes` is whole UTF-8: every character complete, none cut at either end.
bool WholeUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = lead < 0x80             ? 1
                               : (lead & 0xe0) == 0xc0 ? 2
                               : (lead & 0xf0) == 0xe0 ? 3
                               : (lead & 0xf8) == 0xf0 ? 4
                                                       : 0;
    if (length == 0 || i + length > bytes.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xc0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// A host that decodes each read on its own, reading whatever has come: every read is
// whole characters. The door sends a page and waits for the caller, as it does between
// pages; on a socket whose buffer is small, and whose reader is slow, the writes come
// back short. (A pseudo-terminal's reader that falls a whole read buffer, 4 KiB, behind
// gets reads the pseudo-terminal itself cuts; no writer can help that.)
TEST(FdLine, UnderUtf8EveryReadOfTheFarEndIsWholeCharacters) {
  struct Case {
    const char* name;
    bool pty;
    std::size_t pageBytes;
    int pages;
    std::chrono::microseconds readerPause;
  } const cases[] = {
      {"a pseudo-terminal", true, 4000, 40, std::chrono::microseconds(0)},
      {"a socket", false, 48u << 10, 2, std::chrono::microseconds(300)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Box lines, guillemets and a block between plain letters: 3, 2 and 1 byte long.
    std::string page;
    while (page.size() + 20 < c.pageBytes) page += "\u2554\u2550\u2557 \u00ab\u00bb\u2593a\r\n";
    UniqueFd door;
    UniqueFd host;
    if (c.pty) {
      Pty pty;
      termios raw = SettingsOf(pty.slave.Get());
      ::cfmakeraw(&raw);
      ASSERT_EQ(::tcsetattr(pty.slave.Get(), TCSANOW, &raw), 0);
      door = std::move(pty.slave);
      host = std::move(pty.master);
    } else {
      int ends[2];
      ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
      door.Reset(ends[0]);
      host.Reset(ends[1]);
      const int small = 4096;
      ::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    }
    const std::size_t total = page.size() * static_cast<std::size_t>(c.pages);
    std::atomic<std::size_t> taken = 0;
    std::string got;
    int cut = 0;
    std::thread reader([&] {
      std::vector<char> buffer(1 << 16);
      while (got.size() < total && Readable(host.Get(), 2000)) {
        std::this_thread::sleep_for(c.readerPause);
        const ssize_t n = ::read(host.Get(), buffer.data(), buffer.size());
        if (n <= 0) break;
        const std::string_view read(buffer.data(), static_cast<std::size_t>(n));
        if (!WholeUtf8(read)) ++cut;
        got.append(read);
        taken = got.size();
      }
    });
    FdLineOptions options;
    options.gather = true;
    FdLine line(std::move(door), options);
    line.KeepUtf8CharactersWhole();
    for (int i = 1; i <= c.pages; ++i) {
      line.Send(page);
      line.Flush();
      const std::size_t sent = page.size() * static_cast<std::size_t>(i);
      for (int wait = 0; taken < sent && wait < 2000; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    reader.join();
    std::string expected;
    for (int i = 0; i < c.pages; ++i) expected += page;
    EXPECT_TRUE(got == expected) << got.size() << " bytes of " << total;
    EXPECT_EQ(cut, 0) << "reads that ended inside a character";
  }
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
    EXPECT_TRUE(line.ClearToSend());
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
  // Status flags belong to the open file, which other holders of the descriptor share. A change
  // left behind, such as non-blocking mode, would reach them too.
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
  // This also proves the descriptor open: on a closed one fcntl() returns -1.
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
  // The end of the file counts as a hang-up, but only after both keys have been delivered.
  EXPECT_FALSE(CarrierPresent(line));
}

}  // namespace
}  // namespace zq::test
