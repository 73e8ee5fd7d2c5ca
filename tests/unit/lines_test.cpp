/*
 * Checks that CR LF, a lone LF and a lone CR each end a line, and that a line end closing the text
 * adds no empty line.
 */
#include "text/lines.h"

#include <gtest/gtest.h>

namespace zq {
namespace {

using Lines = std::vector<std::string>;

TEST(SplitLines, LineEnds) {
  const std::pair<std::string, Lines> cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"\n", {""}},
      {"a\n\rb", {"a", "", "b"}},
      {std::string("n\0l\r\n", 5), {std::string("n\0l", 3)}},
  };
  for (const auto& [bytes, lines] : cases) EXPECT_EQ(SplitLines(bytes), lines) << bytes;
}

}  // namespace
}  // namespace zq
