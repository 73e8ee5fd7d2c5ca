// The sysop's lines go to standard error unless it leads where the caller's bytes go; then
// to the system log.
#include "os/sysop_lines.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/line_descriptors.h"

namespace zq::test {
namespace {

struct RecordedLog : SystemLog {
  // Keeps its own copy, since a view need not outlive the call.
  void Send(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

std::string ReadAllFrom(int fd) {
  std::string got;
  char buffer[256];
  // Stops at the end of the file or at an error. The pipes read here do not block, so an empty one
  // gives an error and ends the loop although its writer is still open.
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) got.append(buffer, n);
  return got;
}

TEST(SysopLines, GoToTheSystemLogOnlyWhereStandardErrorIsTheCallersLine) {
  // The caller's line and a standard error, both as the BBS could hand them to the door.
  struct Layout {
    UniqueFd line;
    UniqueFd error;
    UniqueFd errorReader;  // where what reaches standard error can be read, when it can
    // Far ends kept open for as long as the layout lives; without a reader, a write to a pipe or
    // socket would raise SIGPIPE.
    std::vector<UniqueFd> keep;
  };
  struct Case {
    const char* what;
    // A function rather than a finished layout, so that a row's descriptors are opened only when
    // its turn comes.
    std::function<Layout()> make;
    bool toSystemLog;
  };
  const auto pipeEnds = [] {
    // Non-blocking, so that reading back what was written cannot hang while the write end is open.
    int ends[2];
    EXPECT_EQ(::pipe2(ends, O_NONBLOCK), 0);
    return std::pair{UniqueFd(ends[0]), UniqueFd(ends[1])};
  };
  const Case cases[] = {
      {"one pseudo-terminal for both, as WWIV gives it",
       [] {
         Pty pty;
         Layout layout;
         // Two descriptor numbers for one open file: comparing the numbers alone would miss that
         // they lead to the same place. The copy is made before the slave is moved into the
         // layout.
         layout.error = UniqueFd(::dup(pty.slave.Get()));
         layout.line = std::move(pty.slave);
         layout.keep.push_back(std::move(pty.master));
         return layout;
       },
       true},
      {"the same terminal opened again by its name",
       [] {
         Pty pty;
         Layout layout;
         // Opened separately, so the two share only the device, not the open file. O_NOCTTY keeps
         // it from becoming the test's controlling terminal.
         layout.error = UniqueFd(::open(pty.path.c_str(), O_WRONLY | O_NOCTTY));
         layout.line = std::move(pty.slave);
         layout.keep.push_back(std::move(pty.master));
         return layout;
       },
       true},
      {"another terminal",
       [&] {
         Pty caller;
         Pty sysop;
         Layout layout;
         layout.line = std::move(caller.slave);
         // Both are terminals here, so being a terminal is not enough to count as the caller's
         // line. No errorReader is set, which leaves only the empty log to check.
         layout.error = std::move(sysop.slave);
         layout.keep.push_back(std::move(caller.master));
         layout.keep.push_back(std::move(sysop.master));
         return layout;
       },
       false},
      {"one pipe for both",
       [&] {
         auto [reader, writer] = pipeEnds();
         Layout layout;
         layout.error = UniqueFd(::dup(writer.Get()));
         layout.line = std::move(writer);
         layout.keep.push_back(std::move(reader));
         return layout;
       },
       true},
      {"a pipe of its own",
       [&] {
         auto [lineReader, lineWriter] = pipeEnds();
         auto [errorReader, errorWriter] = pipeEnds();
         Layout layout;
         layout.line = std::move(lineWriter);
         // The same kind of file as the line but another pipe, so the kind alone must not decide.
         layout.error = std::move(errorWriter);
         layout.errorReader = std::move(errorReader);
         layout.keep.push_back(std::move(lineReader));
         return layout;
       },
       false},
      {"one socket for both",
       [] {
         int ends[2];
         EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
         Layout layout;
         layout.line = UniqueFd(ends[0]);
         layout.error = UniqueFd(::dup(ends[0]));
         layout.keep.emplace_back(ends[1]);
         return layout;
       },
       true},
      {"the caller on a socket, standard error a pipe",
       [&] {
         int ends[2];
         EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
         auto [errorReader, errorWriter] = pipeEnds();
         Layout layout;
         layout.line = UniqueFd(ends[0]);
         layout.keep.emplace_back(ends[1]);
         layout.error = std::move(errorWriter);
         layout.errorReader = std::move(errorReader);
         return layout;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Layout layout = c.make();
    RecordedLog log;
    SysopLines lines(log, layout.error.Get());
    // Has to come before Write, which can only avoid the caller's line once it knows which one
    // that is.
    lines.NoteCallerDescriptor(layout.line.Get());
    lines.Write("ZQ-3: error 53 (file not found) at line 40");
    if (c.toSystemLog) {
      EXPECT_EQ(log.lines, std::vector<std::string>{"ZQ-3: error 53 (file not found) at line 40"});
    } else {
      EXPECT_TRUE(log.lines.empty());
      if (layout.errorReader.Valid()) {
        // Standard error gets a line end after the text; the system log gets the text alone.
        EXPECT_EQ(ReadAllFrom(layout.errorReader.Get()),
                  "ZQ-3: error 53 (file not found) at line 40\n");
      }
    }
  }
}

TEST(SysopLines, ANoteOfTheDevicesPathCountsAsTheLine) {
  Pty pty;
  RecordedLog log;
  // Standard error is already the terminal, but nothing has yet said that it is the caller's. The
  // path alone, with no descriptor noted, must be enough to change the answer.
  SysopLines lines(log, pty.slave.Get());
  EXPECT_FALSE(lines.ErrorsReachCaller());
  lines.NoteCallerPath(pty.path);
  EXPECT_TRUE(lines.ErrorsReachCaller());
}

}  // namespace
}  // namespace zq::test
