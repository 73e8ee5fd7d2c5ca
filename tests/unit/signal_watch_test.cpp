// SIGHUP and SIGTERM taken from the signal watch: a wait on one descriptor wakes for the
// keyboard or for a signal, and a console without a terminal still reports the end.
#include "os/signal_watch.h"

#include <gtest/gtest.h>

#include <csignal>

#include "os/terminal_console.h"
#include "tests/support/line_descriptors.h"

namespace zq::test {
namespace {

TEST(SignalWatch, OneWaitWakesForTheDescriptorAndForTheSignals) {
  for (const int signal : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(signal);
    SignalWatch signals;
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    UniqueFd keys(ends[0]), typist(ends[1]);
    const UniqueFd wait = signals.WakingWith(keys.Get());
    EXPECT_FALSE(Readable(wait.Get(), 0));

    Put(typist.Get(), "k");
    EXPECT_TRUE(Readable(wait.Get(), 1000));
    char key = 0;
    ASSERT_EQ(::read(keys.Get(), &key, 1), 1);
    EXPECT_FALSE(Readable(wait.Get(), 0));
    EXPECT_FALSE(signals.EndRequested());

    ::raise(signal);
    EXPECT_TRUE(Readable(wait.Get(), 1000));
    EXPECT_TRUE(signals.EndRequested());
    EXPECT_TRUE(signals.EndRequested());
  }
}

TEST(SignalWatch, AConsoleWithoutATerminalReportsTheEnd) {
  SignalWatch signals;
  HeadlessConsole console(&signals);
  EXPECT_FALSE(console.EndRequested());
  EXPECT_FALSE(Readable(console.WaitDescriptor(), 0));
  ::raise(SIGTERM);
  EXPECT_TRUE(Readable(console.WaitDescriptor(), 1000));
  EXPECT_TRUE(console.EndRequested());
}

}  // namespace
}  // namespace zq::test
