#include "platform/terminal_line.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/caller_bytes.h"
#include "tests/support/fakes.h"

namespace zq {
namespace {

using namespace std::string_literals;

TEST(TerminalLine, WhatEachKindSends) {
  struct Case {
    std::string game;
    std::string bbs, ansi, utf8;
  } const cases[] = {
      {"\f\r\n", "\f\r\n", "\x1b[2J\x1b[H\r\n", "\x1b[2J\x1b[H\r\n"},
      // Box lines, the guillemets, a block and the square.
      {"\xc9\xcd\xbb \xae\xaf\xb2\xfe", "\xc9\xcd\xbb \xae\xaf\xb2\xfe",
       "\xc9\xcd\xbb \xae\xaf\xb2\xfe", "╔═╗ «»▓■"},
      // Controls stay controls, colours stay as they are.
      {"\a\b\r\n\x1b[1;37;40mA", "\a\b\r\n\x1b[1;37;40mA", "\a\b\r\n\x1b[1;37;40mA",
       "\a\b\r\n\x1b[1;37;40mA"},
      // The other bytes below 32 are pictures on the PC screen; 127 is left alone.
      {"\x01\x02\x0e\x1a\x7f", "\x01\x02\x0e\x1a\x7f", "\x01\x02\x0e\x1a\x7f", "☺☻♫→\x7f"},
      {"\xff\x80\xe1", "\xff\x80\xe1", "\xff\x80\xe1", "\u00a0Çß"},
      {""s, ""s, ""s, ""s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.game));
    EXPECT_EQ(ForTerminal(c.game, TerminalKind::kBbs), c.bbs);
    EXPECT_EQ(ForTerminal(c.game, TerminalKind::kAnsi), c.ansi);
    EXPECT_EQ(ForTerminal(c.game, TerminalKind::kUtf8), c.utf8);
  }
}

TEST(TerminalLine, SendsThroughTheLineBelow) {
  auto state = std::make_shared<test::FakeLineState>();
  TerminalLine line(std::make_unique<test::FakeLine>(state), TerminalKind::kUtf8);
  line.Send("\f\xc4");
  EXPECT_CALLER_BYTES(state->sent, "\x1b[2J\x1b[H─");
  // Only UTF-8 asks the line below to keep each write's characters whole.
  EXPECT_TRUE(state->utf8Whole);
  for (const TerminalKind kind : {TerminalKind::kBbs, TerminalKind::kAnsi}) {
    auto other = std::make_shared<test::FakeLineState>();
    TerminalLine cp437(std::make_unique<test::FakeLine>(other), kind);
    EXPECT_FALSE(other->utf8Whole);
  }
}

TEST(TerminalLine, NamesOfTerminalTypes) {
  struct Case {
    const char* name;
    TerminalKind kind;
  } const cases[] = {
      {"ansi-bbs", TerminalKind::kBbs},       {"ANSI-BBS", TerminalKind::kBbs},
      {"SyncTERM", TerminalKind::kBbs},       {"pcansi", TerminalKind::kBbs},
      {"ANSI", TerminalKind::kBbs},           {"cp437", TerminalKind::kBbs},
      {"xterm", TerminalKind::kUtf8},         {"XTERM-256COLOR", TerminalKind::kUtf8},
      {"vt100", TerminalKind::kUtf8},         {"screen.xterm", TerminalKind::kUtf8},
      {"tmux-256color", TerminalKind::kUtf8}, {"linux", TerminalKind::kUtf8},
      {"unknown", TerminalKind::kUtf8},       {"", TerminalKind::kUtf8},
      {"ansi-256color", TerminalKind::kUtf8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KindForTerminalName(c.name), c.kind) << c.name;
  }
}

// What the door reads from the caller's bytes: each element of `reads` arrives, and the
// door reads until nothing is left; at the end it looks once more, as after a wait.
struct KeyCase {
  TerminalKind kind;
  std::vector<std::string> reads;
  std::string keys;
};

std::string Keys(const KeyCase& c, std::string received = {}) {
  auto state = std::make_shared<test::FakeLineState>();
  TerminalLine line(std::make_unique<test::FakeLine>(state), c.kind, std::move(received));
  std::string keys;
  const auto readAll = [&] {
    while (auto key = line.ReadByte()) keys += static_cast<char>(*key);
  };
  for (const std::string& read : c.reads) {
    state->Type(read);
    readAll();
  }
  readAll();
  return keys;
}

TEST(TerminalLine, WhatTheCallersKeysBecome) {
  constexpr TerminalKind kBbs = TerminalKind::kBbs;
  constexpr TerminalKind kAnsi = TerminalKind::kAnsi;
  constexpr TerminalKind kUtf8 = TerminalKind::kUtf8;
  const KeyCase cases[] = {
      // Code page 437 bytes as they come.
      {kBbs, {"\x82\xc3\xa9"}, "\x82\xc3\xa9"},
      // Cursor and function keys are one key each, and dropped, under every kind.
      {kBbs, {"\x1b[A1\r"}, "1\r"},
      {kBbs, {"a\x1b[1;5Db\x1bOPc\x1b[15~d\x1b[H\x1b[4~"}, "abcd"},
      {kAnsi, {"\x1b[A1\r"}, "1\r"},
      {kAnsi, {"a\x1b[1;5Db\x1bOPc\x1b[15~d"}, "abcd"},
      {kUtf8, {"\x1b[A", "\x1bOQ", "x"}, "x"},
      // A sequence split between reads is still one key.
      {kUtf8, {"\x1b", "[B", "y"}, "y"},
      {kAnsi, {"\x1b[", "1;", "5", "C", "z"}, "z"},
      // Byte by byte, as a relay hands them on.
      {kBbs, {"\x1b", "[", "2", "~", "e"}, "e"},
      {kBbs, {"\x1b", "O", "S", "f"}, "f"},
      // ESC and one more character is one key too: Insert as a web terminal sends it, Alt
      // and a letter.
      {kBbs, {"\x1b@g"}, "g"},
      {kAnsi, {"\x1b@g"}, "g"},
      {kUtf8, {"\x1b", "@", "g"}, "g"},
      {kAnsi, {"\x1bx"}, ""},
      // A lone ESC reaches the door once nothing follows it, or before a control byte or
      // another ESC.
      {kUtf8, {"\x1b"}, "\x1b"},
      {kBbs, {"\x1b"}, "\x1b"},
      {kAnsi, {"\x1b\x1b[A"}, "\x1b"},
      {kBbs, {"\x1b\r"}, "\x1b\r"},
      {kUtf8, {"\x1b\x7f"}, "\x1b\x7f"},
      // A control byte breaks a sequence off and counts itself.
      {kAnsi, {"\x1b[1\r"}, "\r"},
      // Code page 437 bytes as they are for ansi.
      {kAnsi, {"\x82\xff"}, "\x82\xff"},
      // UTF-8: what code page 437 has, as its byte.
      {kUtf8, {"Ren\xc3\xa9\r"}, "Ren\x82\r"},
      {kUtf8, {"\xe2\x95\x94\xc2\xa0"}, "\xc9\xff"},
      // Split at every point of a character.
      {kUtf8, {"\xe2", "\x95", "\x94"}, "\xc9"},
      {kUtf8,
       {"a\xc3", "\xa9", "b"},
       "a\x82"
       "b"},
      // What code page 437 lacks is dropped whole, and so is a broken character.
      {kUtf8, {"\xe2\x82\xac"}, ""},
      {kUtf8, {"\xf0\x9f\x98\x80!"}, "!"},
      {kUtf8,
       {"\xc3"
        "a"},
       "a"},
      {kUtf8,
       {"\xa9\xbf"
        "b"},
       "b"},
      {kUtf8, {"\x82"}, ""},
      {kUtf8,
       {"\xff\xfe"
        "c"},
       "c"},
      // Overlong forms and surrogates are no characters.
      {kUtf8, {"\xc0\xaf\xe0\x80\xaf"}, ""},
      {kUtf8, {"\xed\xa0\x80"}, ""},
      // A glyph whose byte is a control byte would act as one: ♪ is CR, ⌂ is DEL, ☺ is 1.
      {kUtf8, {"♪⌂☺1"}, "1"},
      // An ESC inside a character breaks it; the sequence after it is still one key.
      {kUtf8, {"\xc3\x1b[Ae"}, "e"},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(Keys(c), c.keys) << ::testing::PrintToString(c.reads);
  }
}

// Bytes that make no key (an escape sequence that never ends, UTF-8 broken without end):
// a read takes a fixed amount of them and says none is waiting, so that the reader gets
// back to its deadline; the next key after them still comes through.
TEST(TerminalLine, BytesThatMakeNoKeyAreTakenAFixedAmountAtATime) {
  struct Case {
    const char* name;
    TerminalKind kind;
    std::string flood;
    std::string after;
  } const cases[] = {
      {"a control sequence's parameters", TerminalKind::kAnsi, "\x1b[", "1;"},
      {"escape pairs without end", TerminalKind::kBbs, "", "\x1bx"},
      {"UTF-8 continuation bytes alone", TerminalKind::kUtf8, "", "\x80"},
      {"a character that code page 437 lacks", TerminalKind::kUtf8, "", "\xe2\x82\xa1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = std::make_shared<test::FakeLineState>();
    TerminalLine line(std::make_unique<test::FakeLine>(state), c.kind);
    state->Type(c.flood);
    std::size_t taken = 0;
    std::size_t next = 0;
    state->onRead = [&](test::FakeLineState& s) {
      ++taken;
      if (s.incoming.empty()) s.Type(std::string(1, c.after[next++ % c.after.size()]));
    };
    for (int read = 1; read <= 3; ++read) {
      EXPECT_FALSE(line.ReadByte().has_value());
      EXPECT_LE(taken, 512u * read);
      EXPECT_GE(taken, 256u * read);
    }
    // The flood's last round completed, then a key.
    state->onRead = nullptr;
    if (next % c.after.size() != 0) state->Type(c.after.substr(next % c.after.size()));
    state->Type(c.kind == TerminalKind::kAnsi ? "~k" : "k");
    EXPECT_EQ(line.ReadByte(), std::optional<std::uint8_t>('k'));
  }
}

// Once a whole key has been read, the next read says that nothing is waiting without
// reading the line below: the wait that follows ends at once while bytes are waiting, and
// no read finds nothing there. A key under way is read on to its end, a lone ESC still
// needs the line to be found empty, and a line with nothing to wait on is read on as
// before.
TEST(TerminalLine, AfterAWholeKeyTheLineIsReadAgainOnlyAfterAWait) {
  struct Case {
    const char* name;
    TerminalKind kind;
    int waitDescriptor;
    std::string typed;
    std::vector<std::string> keysPerWait;
    int emptyReads;
  } const cases[] = {
      {"keys typed at once", TerminalKind::kBbs, 5, "ab\r", {"a", "b", "\r"}, 0},
      {"UTF-8 characters", TerminalKind::kUtf8, 5, "\xc3\xa9\xe2\x95\x94", {"\x82", "\xc9"}, 0},
      {"a cursor key, then a key", TerminalKind::kAnsi, 5, "\x1b[Ax", {"x"}, 0},
      {"a lone ESC", TerminalKind::kBbs, 5, "\x1b", {"", "\x1b"}, 2},
      {"nothing to wait on", TerminalKind::kBbs, -1, "ab", {"ab"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = std::make_shared<test::FakeLineState>();
    state->waitDescriptor = c.waitDescriptor;
    TerminalLine line(std::make_unique<test::FakeLine>(state), c.kind);
    state->Type(c.typed);
    int emptyReads = 0;
    state->onRead = [&](test::FakeLineState& s) { emptyReads += s.incoming.empty() ? 1 : 0; };
    std::vector<std::string> keysPerWait;
    for (std::size_t wait = 0; wait < c.keysPerWait.size(); ++wait) {
      std::string keys;
      while (const std::optional<std::uint8_t> key = line.ReadByte()) {
        keys += static_cast<char>(*key);
      }
      keysPerWait.push_back(keys);
      line.Waited(true);
    }
    EXPECT_EQ(keysPerWait, c.keysPerWait);
    EXPECT_EQ(emptyReads, c.emptyReads);
    EXPECT_TRUE(state->incoming.empty());
  }
}

// A wait that the line's descriptor did not wake says that nothing is waiting: the read
// after it does not read the line below; after a wait that it woke, the line is read. A
// lone ESC still needs the line found empty to become a key.
TEST(TerminalLine, AfterAWaitTheLineDidNotWakeNothingIsReadBelow) {
  auto state = std::make_shared<test::FakeLineState>();
  state->waitDescriptor = 5;
  TerminalLine line(std::make_unique<test::FakeLine>(state), TerminalKind::kBbs);
  int reads = 0;
  state->onRead = [&](test::FakeLineState&) { ++reads; };
  line.Waited(false);
  EXPECT_EQ(line.ReadByte(), std::nullopt);
  EXPECT_EQ(reads, 0);

  state->Type("a");
  line.Waited(true);
  EXPECT_EQ(line.ReadByte(), std::optional<std::uint8_t>('a'));
  state->Type("\x1b");
  line.Waited(true);
  EXPECT_EQ(line.ReadByte(), std::nullopt);
  // The wait for the rest of the key ends with nothing.
  line.Waited(false);
  reads = 0;
  EXPECT_EQ(line.ReadByte(), std::optional<std::uint8_t>(0x1b));
  EXPECT_EQ(reads, 1);
}

TEST(TerminalLine, BytesReceivedBeforeAreReadFirst) {
  EXPECT_EQ(Keys({TerminalKind::kUtf8, {"\xa9!"}, ""}, "\xc3"), "\x82!");
  EXPECT_EQ(Keys({TerminalKind::kBbs, {"b"}, ""}, "a"), "ab");
}

}  // namespace
}  // namespace zq
