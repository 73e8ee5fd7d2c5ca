#include "os/stream_console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/failures.h"
#include "tests/support/runtime_failure.h"

namespace zq {
namespace {

// Both ends of a pipe, closed at the end of the test.
class Pipe {
 public:
  Pipe() {
    if (::pipe(ends_) != 0) throw std::runtime_error("pipe failed");
  }
  ~Pipe() {
    CloseWriter();
    ::close(ends_[0]);
  }
  int Reader() const { return ends_[0]; }
  void Write(std::string_view bytes) {
    ASSERT_EQ(::write(ends_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void CloseWriter() {
    if (ends_[1] >= 0) ::close(ends_[1]);
    ends_[1] = -1;
  }

 private:
  int ends_[2];
};

std::string Drain(StreamConsole& console) {
  std::string bytes;
  while (const auto key = console.PollKey()) {
    EXPECT_EQ(key->kind, Key::Kind::kByte);
    bytes += static_cast<char>(key->byte);
  }
  return bytes;
}

TEST(StreamConsole, BytesAsTypedWithCrLfAsOneLineEnd) {
  Pipe pipe;
  StreamConsole console(pipe.Reader(), nullptr);
  EXPECT_EQ(console.WaitDescriptor(), pipe.Reader());
  EXPECT_EQ(console.PollKey(), std::nullopt) << "nothing typed yet";

  pipe.Write("ab\r\ncd\n\r\r\n\x08\xC9\r");
  EXPECT_EQ(Drain(console), "ab\rcd\n\r\r\x08\xC9\r");
  // A CR at the end of one read and its LF at the start of the next are still one end.
  pipe.Write("\nz");
  EXPECT_EQ(Drain(console), "z");
}

TEST(StreamConsole, EndOfTheStreamIsAReadPastTheEnd) {
  Pipe pipe;
  StreamConsole console(pipe.Reader(), nullptr);
  pipe.Write("y");
  pipe.CloseWriter();
  EXPECT_EQ(console.PollKey(), Key::Byte('y'));
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The console's own failure names no location.
    EXPECT_RUNTIME_FAILURE(console.PollKey(), kReadPastEnd, kNoLocation)
        << "at the end of the stream";
  }
}

}  // namespace
}  // namespace zq
