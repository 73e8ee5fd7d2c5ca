// The caller's line on a socket: the terminal-type question through the real telnet line,
// UTF-8 keys that telnet commands split, waiting until everything sent has left, and the
// connection the door makes to its BBS's port.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "os/tcp_connect.h"
#include "os/tty_line.h"
#include "platform/terminal_line.h"
#include "tests/support/line_descriptors.h"
#include "tests/support/runtime_failure.h"

namespace zq::test {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

struct SocketPair {
  SocketPair() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
      throw std::runtime_error("socketpair");
    door = ends[0];
    caller.Reset(ends[1]);
  }
  int door = -1;  // handed to the line, which owns it
  UniqueFd caller;
};

TEST(SocketLine, AsksATelnetClientForItsTerminalType) {
  SocketPair pair;
  TtyLineOpener opener;
  auto line = opener.OpenDescriptor(pair.door, true);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->TerminalType().state, TerminalTypeAnswer::State::kNotAsked);
  ASSERT_TRUE(line->AskTerminalType());
  // Right after the door's own requests.
  EXPECT_EQ(Drain(pair.caller.Get()), "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x18");
  EXPECT_EQ(line->TerminalType().state, TerminalTypeAnswer::State::kWaiting);

  Put(pair.caller.Get(), "\xff\xfb\x18");
  EXPECT_EQ(Typed(*line, 0), "");
  EXPECT_EQ(Drain(pair.caller.Get()), "\xff\xfa\x18\x01\xff\xf0");
  Put(pair.caller.Get(), "\xff\xfa\x18\x00VT100\xff\xf0x"s);
  EXPECT_EQ(Typed(*line, 1), "x");
  EXPECT_EQ(line->TerminalType().state, TerminalTypeAnswer::State::kNamed);
  EXPECT_EQ(line->TerminalType().name, "VT100");
}

TEST(SocketLine, APlainSocketIsNeverAsked) {
  SocketPair pair;
  TtyLineOpener opener;
  auto line = opener.OpenDescriptor(pair.door, false);
  ASSERT_NE(line, nullptr);
  EXPECT_FALSE(line->AskTerminalType());
  line->Send("\xff");
  // Nothing negotiated, and 255 a byte like any other, both ways.
  EXPECT_EQ(Drain(pair.caller.Get()), "\xff");
  Put(pair.caller.Get(), "\xff\xfb\x18");
  EXPECT_EQ(Typed(*line, 3), "\xff\xfb\x18");
}

// A UTF-8 character split by telnet commands and by reads reaches the door whole.
TEST(SocketLine, Utf8KeysAcrossTelnetCommandsAndReads) {
  SocketPair pair;
  TtyLineOpener opener;
  TerminalLine line(opener.OpenDescriptor(pair.door, true), TerminalKind::kUtf8);
  Drain(pair.caller.Get());
  Put(pair.caller.Get(), "\xc3\xff\xf1");  // é's first byte, then a NOP
  EXPECT_EQ(Typed(line, 0), "");
  Put(pair.caller.Get(), "\xff\xfd\x03\xa9\xe2\x95");  // DO SGA, é's last, half of ╔
  EXPECT_EQ(Typed(line, 1), "\x82");
  Put(pair.caller.Get(), "\x94\xe2\x82\xac\r\x00"s);  // the rest of ╔, €, CR NUL
  EXPECT_EQ(Typed(line, 2), "\xc9\r");
  // A 255 still goes out doubled; the UTF-8 of a glyph never holds one.
  line.Send("\xff\xc4");
  EXPECT_EQ(Drain(pair.caller.Get()), "\xc2\xa0\xe2\x94\x80");
}

int Waiting(int fd) {
  int bytes = 0;
  return ::ioctl(fd, FIONREAD, &bytes) == 0 ? bytes : -1;
}

// A client that sends commands without end types nothing: each read takes a fixed amount
// off the line and says none is waiting, so that the reader gets back to its deadline; the
// answers to a flood of negotiation stay within a fixed size until the door next writes.
TEST(SocketLine, CommandsThatTypeNothingAreTakenAFixedAmountAtATime) {
  struct Case {
    const char* name;
    std::string command;
  } const cases[] = {
      {"NOP", "\xff\xf1"},
      {"DO of an option the door refuses", "\xff\xfd\x63"},
      {"WILL of an option the door refuses", "\xff\xfb\x63"},
      {"a subnegotiation that never ends", "\xff\xfa\x18\x00xterm"},
  };
  constexpr std::size_t kFlood = 48 * 1024;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SocketPair pair;
    TtyLineOpener opener(nullptr, TtyLineOpener::Sending::kGathered);
    auto line = opener.OpenDescriptor(pair.door, true);
    ASSERT_NE(line, nullptr);
    Drain(pair.caller.Get());
    std::string flood;
    while (flood.size() < kFlood) flood += c.command;
    Put(pair.caller.Get(), flood);
    const int before = Waiting(pair.door);
    EXPECT_FALSE(line->ReadByte().has_value());
    EXPECT_GE(Waiting(pair.door), before - 512);
    EXPECT_GT(Waiting(pair.door), 0);
    for (int reads = 0; Waiting(pair.door) > 0 && reads < 1000; ++reads) {
      EXPECT_FALSE(line->ReadByte().has_value());
    }
    EXPECT_EQ(Waiting(pair.door), 0);
    line->Flush();
    EXPECT_LE(Drain(pair.caller.Get()).size(), 8192u + 1024u);
    // The line still reads what the caller types afterwards.
    Put(pair.caller.Get(), "\xff\xf0k");
    EXPECT_EQ(Typed(*line, 1), "k");
  }
}

int Queued(int fd) {
  int queued = 0;
  return ::ioctl(fd, TIOCOUTQ, &queued) == 0 ? queued : -1;
}

TEST(SocketLine, FinishSendingWaitsUntilTheFarEndHasItAtMostSoLong) {
  using Clock = std::chrono::steady_clock;
  SocketPair pair;
  TtyLineOpener opener;
  const int door = pair.door;
  auto line = opener.OpenDescriptor(pair.door, false);
  line->Send(std::string(100, 'x'));
  ASSERT_GT(Queued(door), 0);

  // Nobody reads: the wait gives up after its limit.
  auto start = Clock::now();
  line->FinishSending(300ms);
  EXPECT_GE(Clock::now() - start, 250ms);
  EXPECT_LT(Clock::now() - start, 3s);
  EXPECT_GT(Queued(door), 0);

  // The far end reads a little later: the wait ends once it has.
  std::thread reader([fd = pair.caller.Get()] {
    std::this_thread::sleep_for(200ms);
    char buffer[200];
    (void)::read(fd, buffer, sizeof buffer);
  });
  line->FinishSending(10s);
  EXPECT_EQ(Queued(door), 0);
  reader.join();
  // A line that is closed has nothing to wait for.
  line->Close();
  start = Clock::now();
  line->FinishSending(10s);
  EXPECT_LT(Clock::now() - start, 1s);
}

TEST(SocketLine, LoopbackAddresses) {
  struct Case {
    const char* address;
    bool loopback;
  } const cases[] = {
      {"127.0.0.1", true},  {"127.1.2.3", true},
      {"::1", true},        {"::ffff:127.0.0.1", true},
      {"10.0.0.1", false},  {"192.0.2.1", false},
      {"::", false},        {"::ffff:192.0.2.1", false},
      {"0.0.0.0", false},   {"2001:db8::1", false},
      {"128.0.0.1", false},
  };
  for (const Case& c : cases) {
    sockaddr_storage storage{};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (::inet_pton(AF_INET, c.address, &v4->sin_addr) == 1) {
      v4->sin_family = AF_INET;
    } else {
      ASSERT_EQ(::inet_pton(AF_INET6, c.address, &v6->sin6_addr), 1) << c.address;
      v6->sin6_family = AF_INET6;
    }
    EXPECT_EQ(IsLoopbackAddress(reinterpret_cast<sockaddr*>(&storage)), c.loopback) << c.address;
  }
}

// A listening socket on a loopback address and a free port.
struct Listener {
  explicit Listener(int family) {
    fd.Reset(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (family == AF_INET) {
      auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
      v4->sin_family = AF_INET;
      v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      length = sizeof *v4;
    } else {
      auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
      v6->sin6_family = AF_INET6;
      v6->sin6_addr = in6addr_loopback;
      length = sizeof *v6;
    }
    auto* address = reinterpret_cast<sockaddr*>(&storage);
    if (!fd.Valid() || ::bind(fd.Get(), address, length) != 0 || ::listen(fd.Get(), 1) != 0 ||
        ::getsockname(fd.Get(), address, &length) != 0) {
      fd.Reset();
      return;
    }
    port = std::to_string(ntohs(family == AF_INET
                                    ? reinterpret_cast<sockaddr_in*>(address)->sin_port
                                    : reinterpret_cast<sockaddr_in6*>(address)->sin6_port));
  }
  UniqueFd Accept() const { return UniqueFd(::accept4(fd.Get(), nullptr, nullptr, SOCK_CLOEXEC)); }
  UniqueFd fd;
  std::string port;
};

TEST(SocketLine, ConnectsToTheBbssPortOnALoopbackAddress) {
  struct Case {
    int family;
    const char* host;
    bool telnet;
  } const cases[] = {
      {AF_INET, "127.0.0.1", false},
      {AF_INET, "localhost", true},
      {AF_INET6, "::1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    Listener listener(c.family);
    // A machine without IPv6 on its loopback interface has nothing to connect to.
    if (!listener.fd.Valid()) continue;
    auto line = TtyLineOpener().Connect(c.host, listener.port, false, c.telnet);
    UniqueFd bbs = listener.Accept();
    ASSERT_TRUE(bbs.Valid());
    line->Send("\xff");
    EXPECT_EQ(Drain(bbs.Get()), c.telnet ? "\xff\xfb\x01\xff\xfb\x03\xff\xff" : "\xff");
    Put(bbs.Get(), "k");
    EXPECT_EQ(Typed(*line, 1), "k");
    EXPECT_TRUE(CarrierPresent(*line));
    bbs.Reset();
    EXPECT_FALSE(CarrierPresent(*line));
  }
}

TEST(SocketLine, RefusesAnAddressElsewhereAndReportsAPortNobodyListensOn) {
  // Nothing is sent to these: they are refused before any connection is tried.
  EXPECT_RUNTIME_FAILURE(TtyLineOpener().Connect("192.0.2.1", "23", false, false), kBadFileName,
                         kNoLocation);
  EXPECT_RUNTIME_FAILURE(TtyLineOpener().Connect("2001:db8::1", "2323", false, false), kBadFileName,
                         kNoLocation);
  // A port that was free a moment ago.
  std::string port;
  {
    Listener gone(AF_INET);
    port = gone.port;
  }
  EXPECT_RUNTIME_FAILURE(TtyLineOpener().Connect("127.0.0.1", port, false, false), kCommPortError,
                         kNoLocation);
  EXPECT_RUNTIME_FAILURE(TtyLineOpener().Connect("127.0.0.1", port, true, false), kCommPortError,
                         kNoLocation);
}

}  // namespace
}  // namespace zq::test
