// The descriptor line when it gathers (as the game opens it): what reaches the far end and
// when, where telnet's replies go, how a failed or hung-up write shows, when the far end
// and the signals are looked at, and what wakes a wait on it.
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "os/fd_line.h"
#include "os/signal_watch.h"
#include "os/tty_line.h"
#include "tests/support/line_descriptors.h"
#include "tests/support/runtime_failure.h"

namespace zq::test {
namespace {

using namespace std::string_literals;

FdLineOptions Gathering(SignalWatch* signals = nullptr, bool telnet = false) {
  FdLineOptions options;
  options.gather = true;
  options.signals = signals;
  options.telnet = telnet;
  return options;
}

TEST(GatheringFdLine, SendsReachTheFarEndAtTheFlushWholeAndInOrder) {
  // A socket: no line discipline between the line and the far end.
  SignalWatch signals;
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  UniqueFd caller(ends[1]);
  FdLine line(UniqueFd{ends[0]}, Gathering());
  line.Send("\x0c\x1b[1;33mKORVANTH");
  line.Send("\r\n");
  line.Send("Press [ENTER] to continue...");
  EXPECT_EQ(Drain(caller.Get()), "");
  line.Flush();
  EXPECT_EQ(Drain(caller.Get()), "\x0c\x1b[1;33mKORVANTH\r\nPress [ENTER] to continue...");
  // A flush with nothing gathered writes nothing.
  line.Flush();
  EXPECT_EQ(Drain(caller.Get()), "");
  // Output with no wait in it goes out in pieces rather than piling up.
  for (int i = 0; i < 100; ++i) line.Send(std::string(100, 'x'));
  EXPECT_GE(Drain(caller.Get()).size(), 8192u);
  // What is still gathered goes out when the line closes.
  line.Send("bye");
  line.Close();
  EXPECT_TRUE(Drain(caller.Get()).ends_with("bye"));
}

TEST(GatheringFdLine, TelnetRepliesGoBehindTheGatheredOutput) {
  SignalWatch signals;  // a send to a closed socket must not end the test with SIGPIPE
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  UniqueFd caller(ends[1]);
  FdLine line(UniqueFd{ends[0]}, Gathering(nullptr, true));
  // The opening requests are not the door's output: they go at once.
  EXPECT_EQ(Drain(caller.Get()), "\xff\xfb\x01\xff\xfb\x03");

  line.Send("Name? \xff");
  Put(caller.Get(),
      "\xff\xfb\x1f"
      "A");
  EXPECT_EQ(Typed(line, 1), "A");
  EXPECT_EQ(Drain(caller.Get()), "");
  line.Flush();
  EXPECT_EQ(Drain(caller.Get()), "Name? \xff\xff\xff\xfe\x1f");
}

TEST(GatheringFdLine, AFailedWriteIsAPortFailureAndAHungUpOneALostCarrier) {
  {
    SignalWatch signals;
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    UniqueFd outRead(output[0]), outWrite(output[1]);
    UniqueFd keys(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    FdLine line(keys.Get(), outWrite.Get(), Gathering(&signals));
    line.Send("page");
    // The descriptor taken away behind the line's back: a write that fails outright.
    outWrite.Reset();
    EXPECT_RUNTIME_FAILURE(line.Flush(), kCommPortError, kNoLocation)
        << "the failed write was not reported";
    // What failed is dropped, not tried again at every later flush.
    EXPECT_NO_THROW(line.Flush());
  }
  {
    Pty pty;
    FdLine line(std::move(pty.slave), Gathering());
    line.Send("anyone there?");
    pty.master.Reset();
    EXPECT_NO_THROW(line.Flush());
    EXPECT_FALSE(CarrierPresent(line));
  }
}

TEST(GatheringFdLine, TheFarEndAndTheSignalsAreLookedAtAfterAFlush) {
  // Between two flushes the door does not wait, so the line does not look: a hang-up
  // shows at the first status read after the flush that comes before the next wait.
  SignalWatch signals;
  Pty pty;
  FdLine line(std::move(pty.slave), Gathering(&signals));
  EXPECT_FALSE(line.NeedsPolling());
  EXPECT_TRUE(CarrierPresent(line));
  pty.master.Reset();
  EXPECT_TRUE(CarrierPresent(line)) << "looked without a flush";
  line.Flush();
  EXPECT_FALSE(CarrierPresent(line));

  for (const int signal : {SIGHUP, SIGTERM}) {
    SignalWatch watch;
    Pty other;
    FdLine signalled(std::move(other.slave), Gathering(&watch));
    EXPECT_TRUE(CarrierPresent(signalled));
    ::raise(signal);
    EXPECT_TRUE(Readable(signalled.WaitDescriptor(), 1000)) << signal;
    signalled.Flush();
    EXPECT_FALSE(CarrierPresent(signalled)) << signal;
  }
}

TEST(GatheringFdLine, ALineWithModemLinesIsLookedAtEveryTimeAndNeedsPolling) {
  class Modem : public ModemLines {
   public:
    bool Get(int, int& value) override {
      value = bits;
      return true;
    }
    bool Set(int, int value) override {
      bits = value;
      return true;
    }
    int bits = TIOCM_CTS | TIOCM_CAR | TIOCM_DSR;
  } modem;
  Pty pty;
  FdLineOptions options = Gathering();
  options.modemLines = &modem;
  FdLine line(std::move(pty.slave), options);
  EXPECT_TRUE(line.NeedsPolling());
  EXPECT_TRUE(CarrierPresent(line));
  modem.bits &= ~TIOCM_CAR;
  EXPECT_FALSE(CarrierPresent(line));
}

TEST(GatheringFdLine, StandardOutputsReaderGoingWakesTheWait) {
  // Nothing else would notice while the door sleeps with no time limit.
  SignalWatch signals;
  int input[2];
  int output[2];
  ASSERT_EQ(::pipe(input), 0);
  ASSERT_EQ(::pipe(output), 0);
  UniqueFd inRead(input[0]), inWrite(input[1]), outRead(output[0]), outWrite(output[1]);
  FdLine line(inRead.Get(), outWrite.Get(), Gathering(&signals));
  EXPECT_FALSE(line.NeedsPolling());
  EXPECT_FALSE(Readable(line.WaitDescriptor(), 0));
  outRead.Reset();
  EXPECT_TRUE(Readable(line.WaitDescriptor(), 1000));
  line.Flush();
  EXPECT_FALSE(CarrierPresent(line));
}

TEST(GatheringFdLine, TheOpenerGathersWhenAskedTo) {
  for (const auto sending : {TtyLineOpener::Sending::kAtOnce, TtyLineOpener::Sending::kGathered}) {
    Pty pty;
    TtyLineOpener opener(nullptr, sending);
    auto line = opener.Open(pty.path, "", "");
    line->Send("x");
    const bool gathered = sending == TtyLineOpener::Sending::kGathered;
    EXPECT_EQ(Drain(pty.master.Get()), gathered ? "" : "x");
    line->Flush();
    EXPECT_EQ(Drain(pty.master.Get()), gathered ? "x" : "");
  }
}

}  // namespace
}  // namespace zq::test
