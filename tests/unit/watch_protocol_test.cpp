#include "platform/watch_protocol.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text_screen.h"

namespace zq {
namespace {

TEST(WatchProtocol, AScreenFrameCarriesEveryCellAndTheCursor) {
  TextScreen screen;
  screen.SetColour(20, 3);
  screen.MoveCursor(1, 80);
  screen.Write("\xdb");
  screen.SetRegion(1, 25);
  screen.SetColour(1, 15);
  screen.MoveCursor(25, 1);
  screen.Write("status");
  screen.MoveCursor(12, 34);
  screen.ShowCursor(false);

  const std::string frame = ScreenFrame(screen);
  ASSERT_EQ(frame.size(), kScreenFrameSize);
  TextScreen copy;
  ASSERT_TRUE(ApplyScreenFrame(frame, copy));
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      ASSERT_EQ(copy.At(row, column), screen.At(row, column)) << row << "," << column;
    }
  }
  EXPECT_EQ(copy.CursorRow(), 12);
  EXPECT_EQ(copy.CursorColumn(), 34);
  EXPECT_FALSE(copy.CursorShown());

  // Anything else leaves the screen as it was.
  const std::uint64_t generation = copy.Generation();
  EXPECT_FALSE(ApplyScreenFrame(frame.substr(1), copy));
  EXPECT_FALSE(ApplyScreenFrame("X" + frame.substr(1), copy));
  EXPECT_EQ(copy.Generation(), generation);
}

TEST(WatchProtocol, FirstLines) {
  const std::string hello = HelloLine({1, 3, 4711, 1700000000, "Dana\r\nCa\x1bller\x8e"});
  EXPECT_EQ(hello, "zq3-watch 1 3 4711 1700000000 Dana  Ca ller\x8e\n");

  struct Case {
    std::string line;
    FirstLine::Kind kind;
    int version;
    std::string caller;
  } const cases[] = {
      {hello.substr(0, hello.size() - 1), FirstLine::Kind::kHello, 1, "Dana  Ca ller\x8e"},
      {"zq3-watch 1 3 4711 1700000000 ", FirstLine::Kind::kHello, 1, ""},
      // A later version: only its number is read, whatever follows.
      {"zq3-watch 2 fields of another kind", FirstLine::Kind::kHello, 2, ""},
      {"zq3-watch 1 3 x 1700000000 Dana", FirstLine::Kind::kUnknown, 1, ""},
      {"zq3-watch one", FirstLine::Kind::kUnknown, 1, ""},
      {"SSH-2.0-OpenSSH", FirstLine::Kind::kUnknown, 1, ""},
      {"not allowed: uid 1000 is not the sysop", FirstLine::Kind::kRefusal, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const FirstLine parsed = ParseFirstLine(c.line);
    EXPECT_EQ(parsed.kind, c.kind);
    if (c.kind == FirstLine::Kind::kHello) {
      EXPECT_EQ(parsed.hello.version, c.version);
      EXPECT_EQ(parsed.hello.caller, c.caller);
    }
    if (c.kind == FirstLine::Kind::kRefusal) {
      EXPECT_EQ(parsed.refusal, c.line);
    }
  }
  const FirstLine parsed = ParseFirstLine("zq3-watch 1 3 4711 1700000000 Dana");
  EXPECT_EQ(parsed.hello.node, 3);
  EXPECT_EQ(parsed.hello.pid, 4711);
  EXPECT_EQ(parsed.hello.started, 1700000000);
}

TEST(WatchProtocol, KeysAndTheAttachRecord) {
  for (const Key& key : {Key::Byte('a'), Key::Byte(0), Key::Byte(255), Key::F8(), Key::F7(),
                         Key::F10(), Key::Other()}) {
    const std::string record = KeyRecord(key);
    ASSERT_EQ(record.size(), 2u);
    const WatcherRecord parsed = ParseRecord(record[0], record[1]);
    EXPECT_EQ(parsed.kind, WatcherRecord::Kind::kKey);
    EXPECT_EQ(parsed.key, key);
  }
  const std::string attach = AttachRecord();
  ASSERT_EQ(attach.size(), 2u);
  const WatcherRecord parsed = ParseRecord(attach[0], attach[1]);
  EXPECT_EQ(parsed.kind, WatcherRecord::Kind::kAttach);
  EXPECT_EQ(parsed.version, kWatchProtocolVersion);
  EXPECT_EQ(ParseRecord('?', 'a').kind, WatcherRecord::Kind::kUnknown);
}

}  // namespace
}  // namespace zq
