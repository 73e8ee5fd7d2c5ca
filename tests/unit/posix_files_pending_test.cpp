// Pending lines beside a file: appended, read with the file, and taken in by the next
// update in the same step as it replaces the file. What a save killed at each of its steps
// leaves behind is taken in exactly once by the next one.
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "os/posix_files.h"
#include "platform/failures.h"
#include "tests/support/fakes.h"
#include "tests/support/file_checks.h"
#include "text/lines.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;

constexpr int kLocation = 41;

ino_t InodeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_ino;
}

class PendingLinesTest : public ::testing::Test {
 protected:
  void SetUp() override { dir.Write("FILE.TXT", "file\r\n"); }

  // Updates the file as a save does, keeping what the change was given.
  void Update() {
    files.UpdateWithPending(
        "FILE.TXT", "FILE.PND",
        [&](const std::string& bytes, const std::string& pending) {
          given.push_back(pending);
          return bytes + pending;
        },
        kLocation);
  }
  std::string Pending() { return files.ReadWithPending("FILE.TXT", "FILE.PND", kLocation).pending; }
  // A claimed file, as a save names it, for the file of `inode`.
  std::string Claim(ino_t inode, int n) {
    return "FILE.PND." + std::to_string(inode) + "." + std::to_string(n);
  }

  TempDir dir;
  PosixFiles files{dir.Path()};
  std::vector<std::string> given;
};

TEST_F(PendingLinesTest, PendingLinesAreReadWithTheFileAndTakenInOnce) {
  EXPECT_EQ(Pending(), "");
  files.Append("FILE.PND", "one\r\n", kLocation);
  files.Append("file.pnd", "two\r\n", kLocation);
  const Files::WithPending read = files.ReadWithPending("FILE.TXT", "FILE.PND", kLocation);
  EXPECT_EQ(read.bytes, "file\r\n");
  EXPECT_EQ(read.pending, "one\r\ntwo\r\n");

  Update();
  Update();
  EXPECT_EQ(given, (std::vector<std::string>{"one\r\ntwo\r\n", ""}));
  EXPECT_EQ(dir.Read("FILE.TXT"), "file\r\none\r\ntwo\r\n");
  EXPECT_EQ(Pending(), "");
  EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"FILE.TXT"}));
}

TEST_F(PendingLinesTest, WhatASaveKilledAtEachStepLeftIsTakenInExactlyOnce) {
  // The files a killed save leaves: the pending file, and files it claimed for the new
  // file it was writing (still beside the old one if it was killed before the rename, the
  // file itself after it), or for a new file no longer there.
  enum Left { kPending, kForTheUnrenamed, kForNoFile, kForTheCurrent };
  const struct {
    const char* what;
    std::vector<std::pair<Left, std::string>> left;  // what, lines
    std::string takenIn;
  } cases[] = {
      {"killed before it claimed anything", {{kPending, "a\r\n"}}, "a\r\n"},
      {"killed after claiming, before its rename",
       {{kForTheUnrenamed, "a\r\n"}, {kPending, "b\r\n"}},
       "a\r\nb\r\n"},
      {"killed between two claims",
       {{kForTheUnrenamed, "a\r\n"}, {kForNoFile, "b\r\n"}, {kPending, "c\r\n"}},
       "a\r\nb\r\nc\r\n"},
      {"killed after its rename, before deleting its claims",
       {{kForTheCurrent, "taken in already\r\n"}, {kForTheCurrent, "and this\r\n"}},
       ""},
      {"the same, with lines appended since",
       {{kForTheCurrent, "taken in already\r\n"}, {kPending, "new\r\n"}},
       "new\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir own;
    PosixFiles ownFiles(own.Path());
    own.Write("FILE.TXT", "file\r\n");
    own.Write("FILE.TXT.AbCdEf", "the killed save's new file\r\n");
    // Not a claim: a save leaves it alone.
    own.Write("FILE.PND.old", "kept\r\n");
    const ino_t current = InodeOf(own.Path() / "FILE.TXT");
    const ino_t unrenamed = InodeOf(own.Path() / "FILE.TXT.AbCdEf");
    int n = 0;
    for (const auto& [what, lines] : c.left) {
      const ino_t inode = what == kForTheCurrent     ? current
                          : what == kForTheUnrenamed ? unrenamed
                                                     : unrenamed + 1000000;
      own.Write(what == kPending ? "FILE.PND" : Claim(inode, n++), lines);
    }
    // In no order of their own: the claimed files are read in the order of their names.
    const auto lines = [](const std::string& text) {
      std::vector<std::string> split = SplitLines(text);
      std::sort(split.begin(), split.end());
      return split;
    };
    EXPECT_EQ(lines(ownFiles.ReadWithPending("FILE.TXT", "FILE.PND", kLocation).pending),
              lines(c.takenIn));
    std::vector<std::string> taken;
    for (int save = 0; save < 2; ++save) {
      ownFiles.UpdateWithPending(
          "FILE.TXT", "FILE.PND",
          [&](const std::string& bytes, const std::string& pending) {
            taken.push_back(pending);
            return bytes + pending;
          },
          kLocation);
    }
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(lines(taken[0]), lines(c.takenIn));
    EXPECT_EQ(taken[1], "");
    EXPECT_EQ(own.Read("FILE.TXT"), "file\r\n" + taken[0]);
    EXPECT_EQ(Listing(own.Path()),
              (std::set<std::string>{"FILE.PND.old", "FILE.TXT", "FILE.TXT.AbCdEf"}));
  }
}

TEST_F(PendingLinesTest, AChangeThatFailsLeavesItsLinesPendingForTheNextUpdate) {
  files.Append("FILE.PND", "one\r\n", kLocation);
  const auto failingChange = [](const std::string&, const std::string&) -> std::string {
    throw RuntimeFailure{62, kLocation};
  };
  EXPECT_RUNTIME_FAILURE(files.UpdateWithPending("FILE.TXT", "FILE.PND", failingChange, kLocation),
                         62, kLocation);
  EXPECT_EQ(dir.Read("FILE.TXT"), "file\r\n");
  // Claimed for a new file that never came, so still pending, and appends go on.
  files.Append("FILE.PND", "two\r\n", kLocation);
  EXPECT_EQ(Pending(), "one\r\ntwo\r\n");
  Update();
  EXPECT_EQ(given, (std::vector<std::string>{"one\r\ntwo\r\n"}));
  EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"FILE.TXT"}));
}

TEST_F(PendingLinesTest, AppendsDuringUpdatesLoseNoLineAndCountNoneTwice) {
  constexpr int kAppenders = 3;
  constexpr int kEach = 150;
  std::vector<pid_t> appenders;
  for (int who = 0; who < kAppenders; ++who) {
    appenders.push_back(Spawn([&, who] {
      PosixFiles own(dir.Path());
      for (int i = 0; i < kEach; ++i) {
        own.Append("FILE.PND", std::to_string(who) + "-" + std::to_string(i) + "\r\n", kLocation);
      }
      return 0;
    }));
  }
  // Updates one after another while the appenders append, and a last one once they are
  // done (the end of the pipe tells the updater).
  int done[2];
  ASSERT_EQ(::pipe(done), 0);
  const pid_t updater = Spawn([&] {
    ::close(done[1]);
    PosixFiles own(dir.Path());
    int updates = 0;
    for (bool finished = false; !finished; ++updates) {
      pollfd wait{done[0], POLLIN, 0};
      finished = ::poll(&wait, 1, 0) == 1;
      own.UpdateWithPending(
          "FILE.TXT", "FILE.PND", [](const std::string& s, const std::string& p) { return s + p; },
          kLocation);
    }
    return updates > 2 ? 0 : 3;
  });
  ::close(done[0]);
  for (const pid_t appender : appenders) EXPECT_EQ(ExitOf(appender), 0);
  ::close(done[1]);
  EXPECT_EQ(ExitOf(updater), 0);

  // Every line once, each appender's in its order.
  const std::vector<std::string> lines = SplitLines(dir.Read("FILE.TXT"));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "file");
  std::vector<int> next(kAppenders, 0);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const int who = std::stoi(lines[i]);
    ASSERT_TRUE(who >= 0 && who < kAppenders) << lines[i];
    EXPECT_EQ(lines[i], std::to_string(who) + "-" + std::to_string(next[who]++));
  }
  EXPECT_EQ(next, std::vector<int>(kAppenders, kEach));
  EXPECT_EQ(Pending(), "");
  EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"FILE.TXT"}));
}

}  // namespace
}  // namespace zq::test
