// The built zqsetup's two writes, ZQ-3.CFG and the batch file, when their file calls fail
// or the program is killed there, its answers from a file. After each run every file is
// the one it replaces or the new one, whole; an interrupted call is made again and never
// reported; a failure before a file's rename says that file could not be written, with
// status 1; a failure after it is at most a warning that the file was written. Then a
// normal run writes both and leaves nothing else behind.
#include <gtest/gtest.h>

#include <csignal>

#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fakes.h"
#include "tests/support/file_checks.h"
#include "tests/support/traced_runs.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;

// A whole set-up for another BBS, door 3: ZQ-3.CFG and LIVE3.BAT.
const std::string kAnswers =
    "\n2\nMy bbs\nJohn\nSmith\nd:\\wildcat\ny\n19200\nd:\\bulletin\nbull12\nY\n\n"
    "n\n3\nc\nwildcat\\doors\\zq-3\nc\nwildcat\nY\n\n\n\n";

// The two files in the order the set-up writes them.
const std::vector<std::string> kWritten = {"ZQ-3.CFG", "LIVE3.BAT"};

// What the directory holds before a run: an earlier set-up's files, or nothing.
struct Start {
  const char* name;
  bool earlierFiles;
};

Ran RunSetup(const TempDir& io, const TempDir& dir, const std::vector<std::string>& wrapper = {}) {
  return RunWrapped(dir.Path(), wrapper, {ZQ_BINARY_DIR "/zqsetup"},
                    (io.Path() / "answers.txt").string());
}

void Prepare(const TempDir& dir, const Start& start) {
  for (const std::string& name : Listing(dir.Path())) fs::remove(dir.Path() / name);
  if (start.earlierFiles) {
    for (const std::string& name : kWritten) dir.Write(name, "earlier " + name + "\r\n");
  }
}

std::optional<std::string> Contents(const TempDir& dir, const std::string& name) {
  if (!dir.Exists(name)) return std::nullopt;
  return dir.Read(name);
}

// The calls of each write, as a plain run makes them: from the first that names the file
// to the close of the file's own descriptor (held locked through the rename) or, for a new
// file, of the directory synced after the rename.
struct WriteCall {
  std::string file;
  Call call;
  bool afterRename;
};

std::vector<WriteCall> CallsOfTheWrites(const std::vector<Call>& calls) {
  const std::regex result(R"(= (\d+)$)");
  std::vector<WriteCall> writes;
  std::size_t next = 0;
  std::string file;
  std::string locked;
  std::string directory;
  bool renamed = false;
  for (const Call& call : calls) {
    if (file.empty()) {
      if (next == kWritten.size() ||
          call.line.find("\"./" + kWritten[next] + "\"") == std::string::npos) {
        continue;
      }
      file = kWritten[next++];
      locked.clear();
      directory.clear();
      renamed = false;
    }
    writes.push_back({file, call, renamed});
    std::smatch found;
    const bool opened = call.name == "openat" && std::regex_search(call.line, found, result);
    if (opened && call.line.find("\"./" + file + "\", O_RDWR") != std::string::npos) {
      locked = found[1];
    }
    if (call.name == "rename" && call.line.find(", \"./" + file + "\")") != std::string::npos) {
      renamed = true;
    }
    if (renamed && opened && call.line.find("O_DIRECTORY") != std::string::npos) {
      directory = found[1];
    }
    const auto closes = [&](const std::string& fd) {
      return !fd.empty() && call.name == "close" &&
             call.line.find("close(" + fd + ")") != std::string::npos;
    };
    if (renamed && (locked.empty() ? closes(directory) : !directory.empty() && closes(locked))) {
      file.clear();
    }
  }
  return writes;
}

TEST(SetupFaults, EveryCallOfTheWritesFailingOrKilledLeavesWholeFilesAndSaysWhatHappened) {
  TempDir io;
  io.Write("answers.txt", kAnswers);
  for (const Start& start :
       {Start{"an earlier set-up's files", true}, Start{"no files yet", false}}) {
    SCOPED_TRACE(start.name);
    TempDir dir;
    Prepare(dir, start);
    std::vector<std::optional<std::string>> before;
    for (const std::string& name : kWritten) before.push_back(Contents(dir, name));

    const fs::path trace = io.Path() / "trace.txt";
    const Ran plain = RunSetup(io, dir, ListingCalls(trace));
    ASSERT_EQ(plain.status, 0) << plain.errors;
    const auto writes = CallsOfTheWrites(CallsIn(trace));
    fs::remove(trace);
    std::vector<std::string> after;
    for (const std::string& name : kWritten) after.push_back(dir.Read(name));
    ASSERT_GT(writes.size(), 20u);
    ASSERT_EQ(writes.back().file, kWritten.back());

    std::set<std::string> kindsDone;
    for (const auto& [file, call, afterRename] : writes) {
      for (const std::string& fault : kCallFaults) {
        // A kind of call once each way before each file's rename and after it.
        const std::string kind = file + (afterRename ? " after " : " before ") + call.name;
        if (!WholeSweep() && !kindsDone.insert(kind + fault).second) continue;
        SCOPED_TRACE(call.line + " with " + fault);
        Prepare(dir, start);
        const Ran ran = RunSetup(io, dir, FailingAt(call, fault));
        const bool killed = fault == "signal=KILL";

        // Each file the earlier one or the new one, whole; the first that is still the
        // earlier one is where the set-up stopped.
        std::optional<std::size_t> stoppedAt;
        for (std::size_t i = 0; i < kWritten.size(); ++i) {
          const std::optional<std::string> now = Contents(dir, kWritten[i]);
          EXPECT_TRUE(now == before[i] || now == after[i])
              << kWritten[i] << ": " << now.value_or("");
          if (now != after[i] && !stoppedAt) stoppedAt = i;
          // A file in place is never said to be unwritten.
          if (now == after[i]) {
            EXPECT_EQ(ran.errors.find(kWritten[i] + " could not be written"), std::string::npos)
                << ran.errors;
          }
        }
        if (fault == "error=EINTR") {
          EXPECT_EQ(ran.status, 0) << ran.errors;
          EXPECT_EQ(ran.errors, "");
          EXPECT_FALSE(stoppedAt.has_value());
        } else if (killed) {
          EXPECT_EQ(ran.status, 128 + SIGKILL) << ran.errors;
        } else if (stoppedAt) {
          EXPECT_EQ(ran.status, 1) << ran.errors;
          EXPECT_NE(ran.errors.find(kWritten[*stoppedAt] + " could not be written"),
                    std::string::npos)
              << ran.errors;
        } else {
          // Done: whatever failed after a rename is a warning that the file was written.
          EXPECT_EQ(ran.status, 0) << ran.errors;
          std::istringstream lines(ran.errors);
          for (std::string line; std::getline(lines, line);) {
            EXPECT_NE(line.find(" was written"), std::string::npos) << line;
          }
          // The directory's sync after the rename: the file may not last a power cut.
          if (afterRename && call.name == "fsync") {
            EXPECT_NE(ran.errors.find(file + " was written"), std::string::npos) << ran.errors;
          }
        }
        // A failed write takes its temporary away; a killed one leaves it beside the file,
        // holding nothing that counts, and it goes before the normal run.
        std::set<std::string> left = Listing(dir.Path());
        for (const std::string& name : kWritten) left.erase(name);
        if (killed && left.size() == 1) {
          const std::string stray = *left.begin();
          EXPECT_TRUE(stray.size() == file.size() + 7 && stray.rfind(file + ".", 0) == 0) << stray;
          fs::remove(dir.Path() / stray);
          left.clear();
        }
        EXPECT_EQ(left, std::set<std::string>{});

        const Ran next = RunSetup(io, dir);
        EXPECT_EQ(next.status, 0) << next.errors;
        EXPECT_EQ(next.errors, "");
        for (std::size_t i = 0; i < kWritten.size(); ++i) {
          EXPECT_EQ(Contents(dir, kWritten[i]), after[i]) << kWritten[i];
        }
        EXPECT_EQ(Listing(dir.Path()), std::set<std::string>(kWritten.begin(), kWritten.end()));
      }
    }
  }
}

}  // namespace
}  // namespace zq::test
