// The failure messages of the byte-for-byte tests: the caller's bytes in tokens, and the
// offset where two streams part.
#include "tests/support/caller_bytes.h"

#include <gtest/gtest.h>

namespace zq::test {
namespace {

TEST(ShownBytes, SequencesLineEndsAndControlBytesAreTokens) {
  EXPECT_EQ(ShownBytes("\f\r\n" + kColour14 + "Hi" + At(12, 5) +
                       "\xae\a\b\x1b"
                       "x\x01~"),
            "<FF><CR><LF>\n<1;33;40m>Hi<12;5H>\\xAE<BEL><BS><ESC>x\\x01~");
  // An ESC [ that the stream ends before its final byte is shown byte by byte.
  EXPECT_EQ(ShownBytes("\x1b[1;3"), "<ESC>[1;3");
}

TEST(SameCallerBytes, NamesTheFirstOffsetWhereTheBytesPart) {
  EXPECT_TRUE(SameCallerBytes("a", "b", "same", "same"));
  const ::testing::AssertionResult differ =
      SameCallerBytes("Sent()", "page", "ab" + kColour12 + "x", "ab" + kColour14 + "x");
  ASSERT_FALSE(differ);
  const std::string message = differ.message();
  EXPECT_NE(message.find("Sent() and page differ from byte 7 (of 13 and 13)"), std::string::npos)
      << message;
  // The difference is inside a colour sequence: the whole sequence is shown on each side.
  EXPECT_NE(message.find("same before it: ab\n"), std::string::npos) << message;
  EXPECT_NE(message.find("actual there:   <1;31;40m>x\n"), std::string::npos) << message;
  EXPECT_NE(message.find("expected there: <1;33;40m>x\n"), std::string::npos) << message;
  EXPECT_NE(message.find("actual:\nab<1;31;40m>x\nexpected:\nab<1;33;40m>x"), std::string::npos)
      << message;
  // One stream a prefix of the other: they part where the shorter ends.
  EXPECT_NE(std::string(SameCallerBytes("a", "b", "abc", "ab").message()).find("from byte 2"),
            std::string::npos);
}

}  // namespace
}  // namespace zq::test
