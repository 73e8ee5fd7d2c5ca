// The sysop's keys and the chat on their own, with the rest of the door replaced by a log
// of what they asked of it.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "door/line_reader.h"
#include "door/page.h"
#include "door/session_end.h"
#include "door/sysop_keys.h"
#include "door/time_limit.h"
#include "platform/text_screen.h"
#include "tests/support/door_services.h"
#include "tests/support/fakes.h"

namespace zq {
namespace {

struct LoggedServices : test::QuietServices {
  // Hands out the scripted bytes one at a time; an empty queue reads as a caller who has typed
  // nothing.
  std::optional<std::uint8_t> ByteFromCaller() override {
    if (callerBytes.empty()) return std::nullopt;
    const char byte = callerBytes.front();
    callerBytes.pop_front();
    return static_cast<std::uint8_t>(byte);
  }
  void WaitForAnyKey() override {
    // Returns at once instead of blocking. The hook is the test's chance to let time pass or press
    // a key, so that a loop waiting for input finds something new when it looks again.
    ++waits;
    if (onWait) onWait();
  }
  void ReleaseAfterForcedReturn() override { released = true; }

  std::deque<char> callerBytes;
  int waits = 0;
  std::function<void()> onWait;
  bool released = false;
};

// Members are initialised in the order declared, and the initialisers use members above them, so
// this order must stay: page before reader and time, and keys last.
struct Keyed {
  test::FakeClock clock;
  TextScreen screen;
  test::ScriptedConsole console;
  LoggedServices services;
  Page page{screen, services};
  LineReader reader{page, services};
  TimeLimit time{clock, screen, page, services};
  SysopKeys keys{console, screen, page, reader, time, services};
};

TEST(SysopKeys, KeysBeforeArmingAreDroppedAndLaterOnesQueueUpToTheirLimit) {
  Keyed k;
  k.console.Type("ab");
  k.console.keys.push_back(Key::F10());
  // Even F10 is dropped before arming: acted on, it would throw SessionEnd and fail the test here.
  k.keys.ServiceSysopKeys();
  EXPECT_EQ(k.keys.QueuedKeys(), 0u);
  EXPECT_TRUE(k.console.keys.empty());

  k.keys.Arm("Test BBS", true);
  // 300 keys against a queue of 256 leave 300 - 256 = 44 in the console.
  k.console.Type(std::string(300, 'x'));
  k.keys.ServiceSysopKeys();
  // The rest wait in the keyboard.
  EXPECT_EQ(k.keys.QueuedKeys(), 256u);
  EXPECT_EQ(k.console.keys.size(), 44u);
  // All 300 come out with no further ServiceSysopKeys call, so TakeLocalKey itself must fetch the
  // 44 left behind.
  for (int n = 0; n < 300; ++n) {
    const std::optional<Key> key = k.keys.TakeLocalKey();
    ASSERT_TRUE(key) << n;
    EXPECT_EQ(*key, Key::Byte('x'));
  }
  EXPECT_FALSE(k.keys.TakeLocalKey());
}

TEST(SysopKeys, QueuedKeysComeOutInTheOrderTypedWhileTheQueueIsToppedUp) {
  Keyed k;
  k.keys.Arm("Test BBS", true);
  std::string typed;
  // Runs through the 90 characters from '!' to 'z' and starts over, so a key lost, repeated or out
  // of place shows in the comparison.
  for (int n = 0; n < 700; ++n) typed += static_cast<char>('!' + n % 90);
  k.console.Type(typed);
  std::string taken;
  // Topped up between takes of different lengths, so that what was taken is let go both
  // with keys still queued and with none.
  for (const int takes : {100, 200, 256, 1, 60, 83}) {
    // Filled to 256 each time while keys last: taking 100 leaves 156, taking 200 leaves 56, and
    // taking 256 leaves none. The last 144 keys then go as 1, 60 and 83.
    k.keys.ServiceSysopKeys();
    for (int n = 0; n < takes; ++n) {
      const std::optional<Key> key = k.keys.TakeLocalKey();
      ASSERT_TRUE(key) << taken.size();
      taken += static_cast<char>(key->byte);
    }
  }
  EXPECT_EQ(taken, typed);
  EXPECT_EQ(k.keys.QueuedKeys(), 0u);
  EXPECT_FALSE(k.keys.TakeLocalKey());
}

TEST(SysopKeys, F7InALocalGameStartsNoChat) {
  Keyed k;
  k.keys.Arm("Your Computer", false);
  // F7 is swallowed, not queued: the first key taken is the one typed after it.
  k.console.keys = {Key::F7(), Key::Byte('y')};
  EXPECT_EQ(k.keys.TakeLocalKey(), Key::Byte('y'));
  EXPECT_EQ(k.services.sent, "");
}

TEST(SysopKeys, F10SendsTheCallerBackToTheBbs) {
  Keyed k;
  k.keys.Arm("Test BBS", true);
  // The ordinary key ahead of F10 must not hold it back; one call reaches both.
  k.console.keys = {Key::Byte('y'), Key::F10()};
  try {
    k.keys.ServiceSysopKeys();
    ADD_FAILURE() << "no end";
  } catch (const SessionEnd& end) {
    EXPECT_EQ(end.how, VisitEnd::kForcedReturn);
  }
  EXPECT_TRUE(k.services.released);
  EXPECT_NE(k.services.sent.find("Sysop has requested that you return to Test BBS\r\n"),
            std::string::npos)
      << k.services.sent;
  EXPECT_TRUE(k.page.NonStop());
}

TEST(SysopKeys, AChatEchoesBothSidesAndGivesItsTimeBack) {
  Keyed k;
  k.time.Start(31);  // 30 minutes
  k.keys.Arm("Test BBS", true);
  k.console.keys = {Key::F7(), Key::Byte('h')};
  k.services.callerBytes = {'o', 'k'};
  // Ten minutes pass before the sysop ends the chat with F8.
  k.services.onWait = [&k] {
    k.clock.Advance(600);
    k.console.keys.push_back(Key::F8());
  };
  // Taken before the chat. The hook moves the clock on by 600 seconds, so the same remainder
  // afterwards means the deadline moved by 600 too.
  const long left = *k.time.Deadline() - k.time.Now();
  k.keys.ServiceSysopKeys();

  // The caller's bytes come first.
  const std::size_t ok = k.services.sent.find("okh");
  EXPECT_NE(ok, std::string::npos) << k.services.sent;
  // Searched for from the echo onwards, so the notice has to come after what was typed.
  EXPECT_NE(k.services.sent.find("Sysop CHAT Deactivated.", ok), std::string::npos);
  // Both sides' waiting bytes are used up before the first wait, and the F8 pressed during it ends
  // the chat before a second.
  EXPECT_EQ(k.services.waits, 1);
  EXPECT_EQ(*k.time.Deadline() - k.time.Now(), left);
  // The reader's 240 seconds run from the end of the chat, not from before it.
  EXPECT_EQ(*k.reader.Deadline(), k.time.Now() + 240);
  // The 'h' went into the chat and must not turn up later as a key for the game.
  EXPECT_EQ(k.keys.QueuedKeys(), 0u);
}

}  // namespace
}  // namespace zq
