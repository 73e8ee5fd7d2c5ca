#include "platform/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zq {
namespace {

// Byte values of the protocol, spelled out so that each case reads as it arrives.
#define IAC "\xff"
#define DONT "\xfe"
#define DO "\xfd"
#define WONT "\xfc"
#define WILL "\xfb"
#define SB "\xfa"
#define SE "\xf0"
#define NOP "\xf1"
#define GA "\xf9"
#define BINARY "\x00"
#define ECHO "\x01"
#define SGA "\x03"
#define TTYPE "\x18"
#define NAWS "\x1f"

struct Case {
  std::vector<std::string> reads;  // what arrives, read by read
  std::string typed;               // what the line reader gets
  std::string replies;             // what the door answers
};

using namespace std::string_literals;

// What the filter made of these reads, one after another, and the reads as a trace.
struct Fed {
  std::string typed;
  std::string replies;
  std::string shown;
};
Fed Feed(TelnetFilter& filter, const std::vector<std::string>& reads) {
  Fed fed;
  for (const std::string& read : reads) {
    filter.Receive(read, fed.typed, fed.replies);
    fed.shown += "[" + read + "]";
  }
  return fed;
}

TEST(TelnetFilter, CallerBytesBecomeKeysAndNegotiationIsAnswered) {
  const Case cases[] = {
      {{"Q\r\n"}, "Q\r", ""},
      {{"Q\r"s + '\0'}, "Q\r", ""},
      {{"1\r", "\n2"}, "1\r2", ""},
      {{"\r", ""s + '\0', "\r\r"}, "\r\r\r", ""},
      {{"a\nb"}, "a\nb", ""},
      {{IAC IAC}, "\xff", ""},
      {{IAC, IAC "x"}, "\xffx", ""},
      {{"\r" IAC NOP "\n"}, "\r", ""},
      {{"a" IAC NOP "b" IAC GA "c"}, "abc", ""},
      // The client's answers to the opening requests need no reply of their own.
      {{IAC DO ECHO IAC DO SGA}, "", ""},
      {{IAC DONT ECHO IAC DO ECHO}, "", IAC WILL ECHO},
      // What the client offers: go-ahead suppression and binary taken, the rest refused.
      {{IAC WILL SGA IAC WILL TTYPE IAC WILL NAWS}, "", IAC DO SGA IAC DONT TTYPE IAC DONT NAWS},
      {{IAC WILL ECHO}, "", IAC DONT ECHO},
      {{IAC WILL SGA IAC WILL SGA}, "", IAC DO SGA},
      {{IAC WILL BINARY IAC WONT BINARY ""s}, "", IAC DO BINARY IAC DONT BINARY ""s},
      {{IAC WONT TTYPE}, "", ""},
      // What the client asks of the door.
      {{IAC DO TTYPE}, "", IAC WONT TTYPE},
      {{IAC DO BINARY IAC DO BINARY ""s}, "", IAC WILL BINARY ""s},
      {{IAC DONT TTYPE}, "", ""},
      {{IAC DO SGA IAC DONT SGA}, "", IAC WONT SGA},
      // Split across reads at every point of a command.
      {{IAC, WILL, TTYPE "k"}, "k", IAC DONT TTYPE},
      {{"x" IAC SB NAWS "\x00\x50\x00\x19"s, IAC SE "y"}, "xy", ""},
      {{IAC SB TTYPE "\x00"
                     "ANSI" IAC ""s,
        IAC IAC SE "z"},
       "z",
       ""},
      {{IAC SB, NAWS, "\x00\xff\xff"s, IAC, SE, "w"}, "w", ""},
  };
  for (const Case& c : cases) {
    TelnetFilter filter;
    const Fed fed = Feed(filter, c.reads);
    EXPECT_EQ(fed.typed, c.typed) << fed.shown;
    EXPECT_EQ(fed.replies, c.replies) << fed.shown;
  }
}

TEST(TelnetFilter, OpeningRequestsAndEscapedOutput) {
  EXPECT_EQ(TelnetFilter::OpeningRequests(), IAC WILL ECHO IAC WILL SGA);
  EXPECT_EQ(TelnetFilter::EscapeOutput("a\xff\xff"
                                       "b\xfe"),
            "a\xff\xff\xff\xff"
            "b\xfe");
  EXPECT_EQ(TelnetFilter::EscapeOutput(""), "");
}

#define IS "\x00"
#define SEND "\x01"

TEST(TelnetFilter, AsksForTheTerminalTypeAndReadsTheAnswer) {
  using State = TerminalTypeAnswer::State;
  struct TypeCase {
    std::vector<std::string> reads;
    State state;
    std::string name;
    std::string typed;
    std::string replies;
  } const cases[] = {
      {{IAC WILL TTYPE, IAC SB TTYPE IS "XTERM-256COLOR" IAC SE ""s},
       State::kNamed,
       "XTERM-256COLOR",
       "",
       IAC SB TTYPE SEND IAC SE},
      // Every point of the answer split between reads, keys around it kept.
      {{"a" IAC, WILL, TTYPE "b" IAC, SB, TTYPE, IS "ans"s, "i-bbs" IAC, SE "c"},
       State::kNamed,
       "ansi-bbs",
       "abc",
       IAC SB TTYPE SEND IAC SE},
      // A 255 in the name is doubled on the wire.
      {{IAC WILL TTYPE IAC SB TTYPE IS "x" IAC IAC "y" IAC SE ""s},
       State::kNamed,
       "x\xffy",
       "",
       IAC SB TTYPE SEND IAC SE},
      {{IAC WONT TTYPE "q"}, State::kRefused, "", "q", ""},
      {{IAC DO ECHO IAC DO SGA}, State::kWaiting, "", "", ""},
      // Agreeing twice asks once.
      {{IAC WILL TTYPE IAC WILL TTYPE}, State::kWaiting, "", "", IAC SB TTYPE SEND IAC SE},
      // Only the first answer counts.
      {{IAC WILL TTYPE IAC SB TTYPE IS "ansi" IAC SE IAC SB TTYPE IS "vt100" IAC SE ""s},
       State::kNamed,
       "ansi",
       "",
       IAC SB TTYPE SEND IAC SE},
      // Another option's subnegotiation is no answer.
      {{IAC SB NAWS "\x00\x50\x00\x19"s IAC SE}, State::kWaiting, "", "", ""},
  };
  for (const TypeCase& c : cases) {
    TelnetFilter filter;
    EXPECT_EQ(filter.AskTerminalType(), IAC DO TTYPE);
    EXPECT_EQ(filter.AskTerminalType(), "");
    const Fed fed = Feed(filter, c.reads);
    EXPECT_EQ(filter.TerminalType().state, c.state) << fed.shown;
    EXPECT_EQ(filter.TerminalType().name, c.name) << fed.shown;
    EXPECT_EQ(fed.typed, c.typed) << fed.shown;
    EXPECT_EQ(fed.replies, c.replies) << fed.shown;
  }
}

TEST(TelnetFilter, AnAnswerNobodyAskedForIsIgnoredAndALongNameIsCut) {
  TelnetFilter unasked;
  std::string typed;
  std::string replies;
  unasked.Receive(IAC SB TTYPE IS "ansi" IAC SE ""s, typed, replies);
  EXPECT_EQ(unasked.TerminalType().state, TerminalTypeAnswer::State::kNotAsked);

  TelnetFilter asked;
  asked.AskTerminalType();
  asked.Receive(IAC WILL TTYPE IAC SB TTYPE IS ""s + std::string(200, 'n') + IAC SE "k", typed,
                replies);
  EXPECT_EQ(asked.TerminalType().state, TerminalTypeAnswer::State::kNamed);
  EXPECT_EQ(asked.TerminalType().name, std::string(62, 'n'));
  EXPECT_EQ(typed, "k");
}

}  // namespace
}  // namespace zq
