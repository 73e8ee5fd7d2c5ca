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
    std::string typed;
    std::string replies;
    std::string shown;
    for (const std::string& read : c.reads) {
      filter.Receive(read, typed, replies);
      shown += "[" + read + "]";
    }
    EXPECT_EQ(typed, c.typed) << shown;
    EXPECT_EQ(replies, c.replies) << shown;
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

}  // namespace
}  // namespace zq
