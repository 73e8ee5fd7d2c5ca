// The sysop's keys on a remote session: F7 chat (ended with F8), F10 forced return.
#include <gtest/gtest.h>

#include "tests/support/caller_bytes.h"
#include "tests/support/exit_status.h"
#include "tests/support/fakes.h"
#include "tests/support/screen_picture.h"
#include "tests/support/sessions.h"
#include "tests/support/start_files.h"

namespace zq::test {
namespace {

// In a chat the caller's side is kColour12, the sysop's kColour9.

class SysopKeysTest : public ::testing::Test {
 protected:
  void StartRemote() {
    StartFrom(
        machine, door,
        {.config = {.bulletins = kNoBulletins}, .drop = {.rate = "19200", .name = "Joe Caller"}});
  }

  // Keys the sysop presses at a moment of the fake clock.
  void SysopPresses(double when, std::vector<Key> keys) {
    machine.clock.At(when, [this, keys] {
      for (const Key& key : keys) machine.console.keys.push_back(key);
    });
  }
  void CallerTypes(double when, std::string text) {
    machine.clock.At(when, [this, text] { machine.Line().Type(text); });
  }
  static std::vector<Key> Typed(std::string_view text) {
    std::vector<Key> keys;
    for (char c : text) keys.push_back(Key::Byte(static_cast<std::uint8_t>(c)));
    return keys;
  }

  FakeMachine machine;
  Door door{machine.Machine()};
};

TEST_F(SysopKeysTest, ChatDuringAnAnswerEmptiesItAndGivesFourMinutes) {
  StartRemote();
  const double start = machine.clock.now;
  machine.Line().Type("ab");
  std::vector<Key> chat = Typed("hi");
  chat.insert(chat.begin(), Key::F7());
  chat.push_back(Key::F8());
  SysopPresses(start + 5, chat);
  CallerTypes(start + 200, "1\r");
  const long secondsBefore = *door.Time().Deadline() - door.Now();

  const std::string answer = door.ReadCallerLine();

  EXPECT_EQ(answer, "1");
  const std::string& sent = machine.Line().sent;
  const std::string chatText = "\r\n\r\n" + kColour10 + "Sysop CHAT active...\r\n\r\n" + kColour9 +
                               "h" + kColour9 + "i" + "\r\n" + kColour10 +
                               "Sysop CHAT Deactivated.  Press <ENTER> to continue...\r\n\r\n" +
                               "b\r\n";
  EXPECT_NE(sent.find("ab" + chatText + "1\r\n"), std::string::npos) << sent;
  // The chat took no time on the fake clock, so only the wait for the answer counts.
  EXPECT_EQ(*door.Time().Deadline() - door.Now(), secondsBefore - 200);
  EXPECT_EQ(*door.Reader().Deadline(), static_cast<long>(start) + 5 + 240);
}

TEST_F(SysopKeysTest, AnAnswerInterruptedByAChatTimesOutAfterFourMinutes) {
  StartRemote();
  const double start = machine.clock.now;
  SysopPresses(start + 10, {Key::F7(), Key::F8()});
  EXPECT_EQ(ExitStatusOf([&] { door.ReadCallerLine(); }), kExitNormal);
  EXPECT_NE(machine.Line().sent.find("No input in 5 minutes!  Returning to BBS."),
            std::string::npos);
  EXPECT_GT(machine.clock.now, start + 10 + 240);
  EXPECT_LT(machine.clock.now, start + 10 + 242);
}

TEST_F(SysopKeysTest, TenMinuteChatLeavesTheMinutesLeftUnchanged) {
  StartRemote();
  const double start = machine.clock.now;
  const long left = *door.Time().Deadline() - door.Now();
  SysopPresses(start, {Key::F7()});
  SysopPresses(start + 600, {Key::F8()});
  CallerTypes(start + 601, "\r");
  door.ReadCallerLine();
  EXPECT_EQ(*door.Time().Deadline() - door.Now(), left - 1);
}

// Fills the chat line up to the column before `word` and lets the caller type it.
std::string Prefix(std::size_t length) {
  return std::string(length - 1, 'a') + " ";
}

TEST_F(SysopKeysTest, ALongWordStaysOnItsLineAShortOneMoves) {
  StartRemote();
  const double start = machine.clock.now;
  SysopPresses(start, {Key::F7()});
  // 15 letters from column 59: 14 fit before column 72 is passed, so the word stays.
  CallerTypes(start + 1, Prefix(58) + "abcdefghijklmno\r");
  // 5 letters from column 71: two are typed before the wrap and move to the new line.
  CallerTypes(start + 2, Prefix(70) + "hello\r");
  SysopPresses(start + 3, {Key::F8()});
  CallerTypes(start + 4, "\r");
  door.ReadCallerLine();

  // The caller's side in 12; "he" went from the end of row 8 to row 9.
  EXPECT_TRUE(
      ScreenShows(machine.screen, 1,
                  Stacked({{"", "", "Sysop CHAT active...", "Sysop, press F8 to exit.", "",
                            Prefix(58) + "abcdefghijklmn", "o", Prefix(70), "hello", "",
                            "Sysop CHAT Deactivated.  Press <ENTER> to continue..."},
                           BlankRows(12)}),
                  {"", "", "AAAAA.AAAA.AAAAAAAAA", "FFFFFF.FFFFF.FF.FF.FFFFF", "",
                   std::string(57, 'C') + "." + std::string(14, 'C'), "C", std::string(69, 'C'),
                   "CCCCC", "", "AAAAA.AAAA.AAAAAAAAAAAA..AAAAA.AAAAAAA.AA.AAAAAAAAAAA"}));

  std::string caller;
  for (char c : std::string("he")) caller += kColour12 + c;
  const std::string moved = caller + "\b \b\b \b\r\nhe" + kColour12 + "l";
  EXPECT_NE(machine.Line().sent.find(moved), std::string::npos);
  EXPECT_NE(machine.Line().sent.find(kColour12 + "n\r\n" + kColour12 + "o"), std::string::npos);
}

TEST_F(SysopKeysTest, BackspaceErasesOnBothScreens) {
  StartRemote();
  const double start = machine.clock.now;
  SysopPresses(start, {Key::F7()});
  SysopPresses(start + 1, {Key::Byte('x'), Key::Byte(8), Key::Byte('y')});
  // The caller's terminal sends DEL for its backspace key.
  CallerTypes(start + 2, "z\x7f");
  SysopPresses(start + 3, {Key::F8()});
  CallerTypes(start + 4, "\r");
  door.ReadCallerLine();
  EXPECT_NE(machine.Line().sent.find(kColour9 + "x\b \b" + kColour9 + "y" + kColour12 + "z\b \b"),
            std::string::npos);
  // Only the sysop's "y" is left, in 9.
  EXPECT_TRUE(ScreenShows(machine.screen, 1,
                          Stacked({{"", "", "Sysop CHAT active...", "Sysop, press F8 to exit.", "",
                                    "y", "Sysop CHAT Deactivated.  Press <ENTER> to continue..."},
                                   BlankRows(16)}),
                          {"", "", "AAAAA.AAAA.AAAAAAAAA", "FFFFFF.FFFFF.FF.FF.FFFFF", "", "9",
                           "AAAAA.AAAA.AAAAAAAAAAAA..AAAAA.AAAAAAA.AA.AAAAAAAAAAA"}));
}

TEST_F(SysopKeysTest, ForcedReturnDuringAChat) {
  StartRemote();
  SysopPresses(machine.clock.now, {Key::F7(), Key::Byte('x'), Key::F10()});
  EXPECT_EQ(ExitStatusOf([&] { door.ReadCallerLine(); }), kExitNormal);
  const std::string& sent = machine.Line().sent;
  const std::string ending =
      "\x1b[1;31;40mSysop has requested that you return to \x1b[1;33;40mTest BBS\r\n\r\n\r\n"
      "\x1b[1;37;40m\xae Closing Door and Returning you to your BBS -- Please Wait \xaf\r\n";
  ASSERT_GE(sent.size(), ending.size());
  EXPECT_EQ(sent.substr(sent.size() - ending.size()), ending);
  // The line is handed back.
  EXPECT_EQ(machine.Line().events.back(), "close");
}

TEST_F(SysopKeysTest, ForcedReturnShowsTheKeyTypedSoFar) {
  StartRemote();
  machine.Line().Type("2");
  SysopPresses(machine.clock.now + 1, {Key::F10()});
  EXPECT_EQ(ExitStatusOf([&] { door.ReadCallerLine(); }), kExitNormal);
  // The pending key goes out once more without a line end, then an empty line.
  EXPECT_EQ(machine.Line().sent.substr(0, 6), "22\r\n\x1b[");
}

TEST_F(SysopKeysTest, LocalGameIgnoresF7AndLeavesOnF10) {
  door.StartSession({"local"});
  machine.console.keys = {Key::F7(), Key::Byte('1'), Key::Byte('\r')};
  EXPECT_EQ(door.ReadCallerLine(), "1");
  // The key typed and nothing of a chat.
  EXPECT_TRUE(ScreenShows(machine.screen, 1, Stacked({{"1"}, BlankRows(22)})));

  machine.console.keys = {Key::F10()};
  EXPECT_EQ(ExitStatusOf([&] { door.ReadCallerLine(); }), kExitNormal);
  EXPECT_TRUE(
      ScreenShows(machine.screen, 1,
                  Stacked({{"1", "", "Sysop has requested that you return to Your Computer", "", "",
                            Cp437("« Closing Door and Returning you to your BBS -- Please Wait »")},
                           BlankRows(17)})));
  EXPECT_TRUE(machine.Line().sent.empty());
}

TEST_F(SysopKeysTest, F7DuringAChatIsIgnored) {
  StartRemote();
  SysopPresses(machine.clock.now, {Key::F7(), Key::F7(), Key::Byte('x'), Key::F8()});
  CallerTypes(machine.clock.now + 5, "\r");
  door.ReadCallerLine();
  const std::string& sent = machine.Line().sent;
  EXPECT_EQ(sent.find("Sysop CHAT active..."), sent.rfind("Sysop CHAT active..."));
  EXPECT_NE(sent.find(kColour9 + "x"), std::string::npos);
}

}  // namespace
}  // namespace zq::test
