/*
 * Checks PosixFiles against real files in a temporary directory: the bytes it reads and writes,
 * file modes, failure numbers, locking, and what is left in the directory afterwards. The fixture
 * lays out a file, a subdirectory and a link to itself; tests call `files` with DOS-style names
 * and then look at the result through `dir`, which goes by real paths. Several end by comparing a
 * directory listing, so a leftover new file fails them. What one process cannot show alone, such
 * as a lock held elsewhere, a writer killed halfway or two updaters at once, runs in child
 * processes whose exit status the test checks.
 */
#include "os/posix_files.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/failures.h"
#include "tests/support/fakes.h"
#include "tests/support/file_checks.h"
#include "tests/support/lock_holder.h"
#include "tests/support/plain_user.h"
#include "text/lines.h"

namespace zq {
namespace {

namespace fs = std::filesystem;

// Handed to the calls under test and expected back in the failures they throw, so a failure that
// lost its caller's location would not match.
constexpr int kLocation = 41;

// The error number `body` failed with, or 0 when it did not fail.
int FailureOf(const std::function<void()>& body) {
  // A plain int rather than an exception, so a child process can hand the outcome back through
  // InChild.
  return test::FailureAt(kLocation, body);
}

mode_t ModeOf(const fs::path& path) {
  // Only permission, set-id and sticky bits are kept: a regular file's st_mode of 0100644 comes
  // out as 0644.
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

using test::ExitOf;
using test::InChild;
using test::Listing;
using test::LockHolder;
using test::Spawn;

// What the fixture's directory holds before any call.
const std::set<std::string> kUntouched{"loop", "scores.txt", "sub"};

// The members are built in the order they are declared, so `dir` has to stay above `files`, which
// takes its path. Tests that add no entries of their own compare the directory with kUntouched, so
// that set must change along with SetUp.
class PosixFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("scores.txt", "\"\",0\r\n");
    fs::create_directory(dir.Path() / "sub");
    // The link leads to itself, so opening it fails with ELOOP: neither a missing file nor refused
    // access, which makes it the sample for the general error number.
    fs::create_symlink("loop", dir.Path() / "loop");
  }

  // A member rather than part of the test body, so it can run inside AsPlainUser and still reach
  // `dir` and `files`.
  void RefusedAccessChecks();

  test::TempDir dir;
  PosixFiles files{dir.Path()};
};

TEST_F(PosixFilesTest, FailuresCarryTheirNumbers) {
  using Op = std::function<void(PosixFiles&)>;
  // The name is taken and captured by value because the returned operation runs later, in the loop
  // over the cases, when this call's parameter is gone.
  auto read = [](std::string name) -> Op {
    return [name](PosixFiles& f) { f.ReadAll(name, kLocation, Files::kDefaultLimit); };
  };
  auto replace = [](std::string name) -> Op {
    return [name](PosixFiles& f) { f.Replace(name, "x", kLocation); };
  };
  auto append = [](std::string name) -> Op {
    return [name](PosixFiles& f) { f.Append(name, "x", kLocation); };
  };
  auto update = [](std::string name) -> Op {
    return [name](PosixFiles& f) {
      f.Update(
          name, [](const std::string& s) { return s; }, kLocation);
    };
  };
  // The same missing directory gives two numbers: a read reports kFileNotFound, while a replace or
  // an append, which would have to create a file there, reports kPathNotFound. The names with a
  // NUL carry their length (6 + 1 + 4 = 11 for the first) because a string made from the bare
  // literal would stop at the NUL. A write to /dev/full would fail for want of space, so
  // kBadFileName shows the device is turned down for what it is.
  const struct {
    const char* what;
    Op op;
    int number;
  } cases[] = {
      {"empty name", read(""), kBadFileName},
      {"drive alone", read("C:"), kBadFileName},
      {"NUL byte", read(std::string("SCORES\0.TXT", 11)), kBadFileName},
      {"NUL byte, replace", replace(std::string("NEW\0.TXT", 8)), kBadFileName},
      {"too long", read(std::string(300, 'A')), kBadFileName},
      {"directory read", read("SUB"), kBadFileName},
      {"directory replaced", replace("SUB"), kBadFileName},
      {"directory appended", append("SUB"), kBadFileName},
      {"file as directory", read("SCORES.TXT\\X"), kBadFileName},
      {"file as directory, replace", replace("SCORES.TXT\\X"), kBadFileName},
      {"missing file", read("MISSING.TXT"), kFileNotFound},
      {"missing directory", read("NODIR\\FILE.TXT"), kFileNotFound},
      {"missing file updated", update("MISSING.TXT"), kFileNotFound},
      {"new file, missing directory", replace("NODIR\\NEW.TXT"), kPathNotFound},
      {"append, missing directory", append("NODIR\\LOG.TXT"), kPathNotFound},
      {"a device appended to", append("/dev/full"), kBadFileName},
      {"other failure (symlink loop)", read("LOOP"), kFileAccessError},
  };
  for (const auto& c : cases) EXPECT_RUNTIME_FAILURE(c.op(files), c.number, kLocation) << c.what;
  // Failures leave nothing behind.
  EXPECT_EQ(Listing(dir.Path()), kUntouched);
}

TEST_F(PosixFilesTest, RefusedAccessIsPermissionDenied) {
  // Permissions do not bind root: run as root, the checks are made as a plain user.
  if (::geteuid() == 0) test::GiveTo(test::kBbsUser, {dir.Path()});
  EXPECT_TRUE(test::AsPlainUser(test::kBbsUser, [&] { RefusedAccessChecks(); }));
}

void PosixFilesTest::RefusedAccessChecks() {
  dir.Write("secret.txt", "s");
  // With no permission bits even the owner cannot open the file, so this fails only for a user
  // whom permissions bind.
  fs::permissions(dir.Path() / "secret.txt", fs::perms::none);
  EXPECT_RUNTIME_FAILURE(files.ReadAll("SECRET.TXT", kLocation, 100), kPermissionDenied, kLocation);
  // A file that may be read but not written is not changed, though its directory allows it.
  dir.Write("fixed.txt", "f");
  // Renaming a new file over this one needs write permission on the directory alone, so the kernel
  // would allow it. The refusal therefore depends on PosixFiles looking at the old file's own
  // permissions.
  fs::permissions(dir.Path() / "fixed.txt", fs::perms::owner_read);
  EXPECT_RUNTIME_FAILURE(files.Replace("FIXED.TXT", "n", kLocation), kPermissionDenied, kLocation);
  EXPECT_EQ(FailureOf([&] {
              files.Update(
                  "FIXED.TXT", [](const std::string& s) { return s + "n"; }, kLocation);
            }),
            kPermissionDenied);
  EXPECT_EQ(dir.Read("fixed.txt"), "f");
  fs::create_directory(dir.Path() / "ro");
  dir.Write("ro/file.txt", "r");
  // Read and execute let names be listed and opened, but without write no entry can be created,
  // renamed or removed here.
  fs::permissions(dir.Path() / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  // A read needs nothing beside its file, so it works where nothing may be written.
  EXPECT_EQ(files.ReadAll("RO\\FILE.TXT", kLocation, 100), "r");
  EXPECT_RUNTIME_FAILURE(files.Replace("RO\\NEW.TXT", "n", kLocation), kPermissionDenied,
                         kLocation);
  EXPECT_RUNTIME_FAILURE(files.Replace("RO\\FILE.TXT", "n", kLocation), kPermissionDenied,
                         kLocation);
  // Write permission comes back before the test ends, since file.txt cannot be deleted from the
  // directory without it.
  fs::permissions(dir.Path() / "ro", fs::perms::owner_all);
  EXPECT_EQ(Listing(dir.Path() / "ro"), (std::set<std::string>{"file.txt"}));
  EXPECT_EQ(Listing(dir.Path()),
            (std::set<std::string>{"fixed.txt", "loop", "ro", "scores.txt", "secret.txt", "sub"}));
}

TEST_F(PosixFilesTest, ReadAllStopsAtTheLimit) {
  dir.Write("digits.txt", "0123456789");
  // A file longer than the limit is cut without a failure: 4 of the 10 bytes come back. The next
  // call covers a limit equal to the size, where nothing may be lost.
  EXPECT_EQ(files.ReadAll("DIGITS.TXT", kLocation, 4), "0123");
  EXPECT_EQ(files.ReadAll("DIGITS.TXT", kLocation, 10), "0123456789");
  EXPECT_EQ(files.ReadAll("digits.txt", kLocation, Files::kDefaultLimit), "0123456789");
  EXPECT_EQ(Listing(dir.Path()),
            (std::set<std::string>{"digits.txt", "loop", "scores.txt", "sub"}));
}

// What SplitLines makes of `bytes`, each line cut to `mostLineBytes`, the first
// `mostLines` of them: what ReadLines gave when it read the file whole.
std::vector<std::string> CutLines(const std::string& bytes, std::size_t mostLines,
                                  std::size_t mostLineBytes) {
  std::vector<std::string> lines = SplitLines(bytes);
  // Resized only when there are too many lines, since resizing a shorter list would add empty
  // ones. Four lines with mostLines 2 leave the first two.
  if (lines.size() > mostLines) lines.resize(mostLines);
  for (std::string& line : lines) {
    if (line.size() > mostLineBytes) line.resize(mostLineBytes);
  }
  return lines;
}

// The expected lines come from SplitLines over the whole content, so this shows that reading in
// pieces gives the same answer as reading at once; it does not itself say which bytes end a line.
TEST_F(PosixFilesTest, ReadLinesKeepsEveryLineAfterALongOneAndStopsWhenItHasEnough) {
  // The samples are built around the piece size so that line ends fall on its edge: after piece -
  // 1 letters the CR is the last byte of the first piece and the LF the first byte of the second.
  const std::size_t piece = Files::kPieceBytes;
  const struct {
    const char* what;
    std::string bytes;
    std::size_t mostLines;
  } cases[] = {
      {"a 100,000-byte line among short ones",
       "one\r\n" + std::string(100000, 'n') + "\r\nthree\r\nfour\r\n", 81},
      {"a CR ending one piece, its LF starting the next",
       std::string(piece - 1, 'a') + "\r\nnext\r\n", 81},
      {"a CR at the end of a piece, alone", std::string(piece - 1, 'a') + "\rnext\r", 81},
      {"a lone LF at the start of a piece", std::string(piece, 'a') + "\nnext", 81},
      {"lines across three pieces",
       [] {
         std::string text;
         // Makes 228,890 bytes in 20,000 lines. The limit of 100,000 lines is above that, so no
         // line may be missing from the result.
         for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\r\n";
         return text;
       }(),
       100000},
      {"more lines than are kept", "1\r\n2\r\n3\r\n4\r\n", 2},
      {"no line end at the end", "first\r\nlast", 81},
      {"only line ends", "\r\n\r\n\n\r", 81},
      {"a line cut exactly", std::string(4096, 'c') + "\r\n" + std::string(4097, 'd') + "\n", 81},
      {"empty", "", 81},
  };
  for (const auto& c : cases) {
    dir.Write("lines.txt", c.bytes);
    // 4096 is the most bytes kept of a line: the 4096-byte sample line stays whole, the 4097-byte
    // one loses its last byte, and the lines after a cut one must still appear.
    EXPECT_EQ(files.ReadLines("LINES.TXT", kLocation, c.mostLines, 4096),
              CutLines(c.bytes, c.mostLines, 4096))
        << c.what;
  }
  EXPECT_RUNTIME_FAILURE(files.ReadLines("NONE.TXT", kLocation, 6, 4096), kFileNotFound, kLocation);
}

TEST_F(PosixFilesTest, AWholeReadTakesAFileOfAnySize) {
  // Past the 16 MiB that a bounded read keeps.
  std::string big(Files::kDefaultLimit + 3 * Files::kPieceBytes + 17, 'b');
  // A last byte unlike the rest shows that the read reached the real end of the file.
  big.back() = 'e';
  dir.Write("big.txt", big);
  EXPECT_EQ(files.ReadAll("BIG.TXT", kLocation, Files::kWholeFile), big);
  // Without a third argument the bounded limit applies, and the result is cut there without a
  // failure. A caller that needs the whole of a large file has to ask for kWholeFile.
  EXPECT_EQ(files.ReadAll("BIG.TXT", kLocation).size(), Files::kDefaultLimit);
}

void MakeFifo(const fs::path& path) {
  // ASSERT_EQ returns from this helper only, so the calling test goes on after a failed mkfifo,
  // although it is marked as failed.
  ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
}

bool IsFifo(const fs::path& path) {
  // lstat does not follow links, so this is true only if the entry itself is still a FIFO and no
  // regular file has been renamed over it.
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// Opening a FIFO normally blocks until its other end is opened, so one stray name could hang a
// program for good. The cases go through reads, replaces, updates and appends, and through the
// pending file as well as the main one.
TEST_F(PosixFilesTest, OnlyARegularFileIsOpenedAndNothingWaitsOnAnother) {
  MakeFifo(dir.Path() / "fifo");
  fs::create_symlink("fifo", dir.Path() / "fifolink");
  dir.Write("regular.txt", "r\r\n");
  MakeFifo(dir.Path() / "pending");
  // Both changes return the file's bytes as they were, so a failure here cannot come from the
  // change itself.
  const auto same = [](const std::string& s) { return s; };
  const auto both = [](const std::string& s, const std::string&) { return s; };
  const struct {
    const char* what;
    std::function<void()> op;
  } cases[] = {
      {"a FIFO read", [&] { files.ReadAll("FIFO", kLocation); }},
      {"a FIFO read by lines", [&] { files.ReadLines("FIFO", kLocation, 6, 4096); }},
      {"a FIFO read with its pending lines",
       [&] { files.ReadWithPending("FIFO", "NOTHING", kLocation); }},
      {"a FIFO replaced", [&] { files.Replace("FIFO", "x", kLocation); }},
      {"a FIFO replaced through a link", [&] { files.Replace("FIFOLINK", "x", kLocation); }},
      {"a FIFO updated", [&] { files.Update("FIFO", same, kLocation); }},
      {"a FIFO updated with pending lines",
       [&] { files.UpdateWithPending("FIFO", "NOTHING", both, kLocation); }},
      {"a FIFO as the pending file of an update",
       [&] { files.UpdateWithPending("REGULAR.TXT", "PENDING", both, kLocation); }},
      {"a FIFO as the pending file of a read",
       [&] { files.ReadWithPending("REGULAR.TXT", "PENDING", kLocation); }},
      {"a FIFO without a reader appended to", [&] { files.Append("FIFO", "x", kLocation); }},
      {"a device read", [&] { files.ReadAll("/dev/zero", kLocation); }},
      {"a terminal device read", [&] { files.ReadAll("/dev/tty", kLocation); }},
  };
  // Should an open wait after all, the alarm ends the test instead of hanging it.
  ::alarm(30);
  for (const auto& c : cases) EXPECT_RUNTIME_FAILURE(c.op(), kBadFileName, kLocation) << c.what;
  {
    // With both of its ends open elsewhere, a FIFO would not even have waited.
    const int other = ::open((dir.Path() / "fifo").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(other, 0);
    EXPECT_RUNTIME_FAILURE(files.ReadAll("FIFO", kLocation), kBadFileName, kLocation);
    EXPECT_RUNTIME_FAILURE(files.Append("FIFO", "x", kLocation), kBadFileName, kLocation);
    char byte = 0;
    // A non-blocking read of an empty FIFO that has a writer gives -1. Had the append put its byte
    // in, the read would have returned 1.
    EXPECT_EQ(::read(other, &byte, 1), -1) << "something was written into the FIFO";
    ::close(other);
  }
  ::alarm(0);
  EXPECT_TRUE(IsFifo(dir.Path() / "fifo"));
  EXPECT_TRUE(IsFifo(dir.Path() / "pending"));
  EXPECT_EQ(dir.Read("regular.txt"), "r\r\n");
  EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"fifo", "fifolink", "loop", "pending",
                                                        "regular.txt", "scores.txt", "sub"}));
}

TEST_F(PosixFilesTest, AnAppendThatFailsLeavesTheFileAsItWas) {
  dir.Write("log.txt", std::string(1000, 'l'));
  // The file size limit lets ten bytes of the line in before the write fails.
  const int number = InChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    // The file already has 1000 bytes, so 10 of the 102 to be appended fit. With SIGXFSZ ignored,
    // the write beyond them returns an error instead of killing the child. The limit is set in a
    // child because it holds for the whole process.
    const rlimit small{1010, 1010};
    ::setrlimit(RLIMIT_FSIZE, &small);
    return FailureOf([&] { files.Append("LOG.TXT", std::string(100, 'x') + "\r\n", kLocation); });
  });
  EXPECT_EQ(number, kFileAccessError);
  // The ten bytes that did get in must be gone again; otherwise the next append would continue a
  // torn line.
  EXPECT_EQ(dir.Read("log.txt"), std::string(1000, 'l'));
  files.Append("LOG.TXT", "next\r\n", kLocation);
  EXPECT_EQ(dir.Read("log.txt"), std::string(1000, 'l') + "next\r\n");
}

TEST_F(PosixFilesTest, ReplaceThroughASymbolicLinkWritesWhereItLeadsAndKeepsTheLink) {
  fs::create_directory(dir.Path() / "text");
  dir.Write("text/bull.scr", "old");
  fs::permissions(dir.Path() / "text/bull.scr", static_cast<fs::perms>(0644));
  const fs::path text = dir.Path() / "text";
  // The order matters: the third link leads to BULL.SCR, which the first case creates. The last
  // target is relative to the link's own directory, so ../text/up.bbs seen from sub is
  // text/up.bbs.
  const struct {
    const char* what;
    std::string link;
    std::string target;
    fs::path written;
  } cases[] = {
      {"a relative link", "BULL.SCR", "text/bull.scr", text / "bull.scr"},
      {"an absolute link", "ABS.SCR", (text / "bull.scr").string(), text / "bull.scr"},
      {"a link to a link", "CHAIN.SCR", "BULL.SCR", text / "bull.scr"},
      {"a link to a file not there yet", "NEW.BBS", "text/new.bbs", text / "new.bbs"},
      {"a link from a directory below", "sub/up.bbs", "../text/up.bbs", text / "up.bbs"},
  };
  for (const auto& c : cases) {
    fs::create_symlink(c.target, dir.Path() / c.link);
    files.Replace(c.link, std::string("new by ") + c.what, kLocation);
    // A rename straight over the link's name would leave a regular file here and the old bytes in
    // the target.
    EXPECT_TRUE(fs::is_symlink(dir.Path() / c.link)) << c.what;
    EXPECT_EQ(fs::read_symlink(dir.Path() / c.link), c.target) << c.what;
    std::ifstream in(c.written, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(written, std::string("new by ") + c.what) << c.what;
  }
  // Three of the cases replaced this file, each through a different link, and its mode came
  // through them all.
  EXPECT_EQ(ModeOf(text / "bull.scr"), 0644u);
  files.Update(
      "BULL.SCR", [](const std::string& s) { return s + ", updated"; }, kLocation);
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "BULL.SCR"));
  // The text before the comma is from the third case, the last one to write bull.scr, so the
  // update read through the link as well as writing through it.
  EXPECT_EQ(dir.Read("text/bull.scr"), "new by a link to a link, updated");
  // Nothing is left beside the links or the files they lead to.
  EXPECT_EQ(Listing(text), (std::set<std::string>{"bull.scr", "new.bbs", "up.bbs"}));
  EXPECT_EQ(Listing(dir.Path() / "sub"), (std::set<std::string>{"up.bbs"}));
}

TEST_F(PosixFilesTest, SameFileComparesFilesNotSpellings) {
  fs::create_directory(dir.Path() / "text");
  fs::create_symlink("scores.txt", dir.Path() / "link.txt");
  // Leads to a file that does not exist. It must still count as the same file as TEXT\LATER.TXT,
  // because a write through either name would create that one file.
  fs::create_symlink(dir.Path() / "text" / "later.txt", dir.Path() / "dangling.txt");
  // A hard link has a path of its own that resolves to nothing else, so only comparing the files
  // themselves can find it equal.
  fs::create_hard_link(dir.Path() / "scores.txt", dir.Path() / "hard.txt");
  dir.Write("other.txt", "o");
  // Equal spelling is not enough: NODIR\A.TXT does not match even itself, since its directory is
  // missing and there is neither a file nor a place to create one.
  const struct {
    const char* first;
    std::string second;
    bool same;
  } cases[] = {
      {"SCORES.TXT", "SCORES.TXT", true},
      {"SCORES.TXT", "scores.txt", true},
      {"SCORES.TXT", "C:SCORES.TXT", true},
      {"SCORES.TXT", ".\\SUB\\..\\Scores.Txt", true},
      {"SCORES.TXT", (dir.Path() / "scores.txt").string(), true},
      {"SCORES.TXT", "LINK.TXT", true},
      {"SCORES.TXT", "HARD.TXT", true},
      {"SCORES.TXT", "OTHER.TXT", false},
      {"SCORES.TXT", "SUB", false},
      {"SCORES.TXT", "", false},
      // Names of files not there yet: the one a later write would create.
      {"DPERR.LOG", "dperr.log", true},
      {"DPERR.LOG", "SUB\\DPERR.LOG", false},
      {"DPERR.LOG", "DPERR.LOX", false},
      {"TEXT\\LATER.TXT", "DANGLING.TXT", true},
      {"NODIR\\A.TXT", "NODIR\\A.TXT", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(files.SameFile(c.first, c.second), c.same) << c.first << " and " << c.second;
    // Asked both ways round, as the answer must not depend on which name comes first.
    EXPECT_EQ(files.SameFile(c.second, c.first), c.same) << c.second << " and " << c.first;
  }
}

TEST_F(PosixFilesTest, ReplaceWritesTheFileWholeAndKeepsItsMode) {
  // 0604 is a mode that no usual umask gives a new file, so finding it afterwards means it was
  // carried over from the old one.
  fs::permissions(dir.Path() / "scores.txt", static_cast<fs::perms>(0604));
  files.Replace("SCORES.TXT", "\"ANN\",5\r\n", kLocation);
  EXPECT_EQ(dir.Read("scores.txt"), "\"ANN\",5\r\n");
  EXPECT_EQ(ModeOf(dir.Path() / "scores.txt"), 0604u);

  // A file with no predecessor takes its mode from the umask: 0666 without the bits of 027 is
  // 0640. The umask belongs to the whole process, so it is put back for the tests that follow.
  const mode_t saved = ::umask(027);
  files.Replace("NEW.TXT", "", kLocation);
  ::umask(saved);
  EXPECT_EQ(dir.Read("NEW.TXT"), "");
  EXPECT_EQ(ModeOf(dir.Path() / "NEW.TXT"), 0640u);
  EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"NEW.TXT", "loop", "scores.txt", "sub"}));
}

TEST_F(PosixFilesTest, ReplaceThatCannotFinishLeavesTheOldFile) {
  const std::string big(100000, 'b');
  // The file size limit cuts the write short, as a full disk would.
  const int number = InChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &small);
    return FailureOf([&] { files.Replace("SCORES.TXT", big, kLocation); });
  });
  EXPECT_EQ(number, kFileAccessError);
  EXPECT_EQ(dir.Read("scores.txt"), "\"\",0\r\n");
  // The partly written new file has to be removed when the write fails, not just kept from taking
  // the old name.
  EXPECT_EQ(Listing(dir.Path()), kUntouched);
}

TEST_F(PosixFilesTest, ProcessKilledDuringReplaceLeavesTheOldFile) {
  // Past the file size limit the kernel kills the writer in the middle of the write.
  const int status = InChild([&] {
    // Here SIGXFSZ keeps its default action, which ends the process, so no cleanup code in the
    // child gets to run.
    const rlimit small{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &small);
    files.Replace("SCORES.TXT", std::string(100000, 'k'), kLocation);
    // Reached only if the limit did not kill the child; the status would then be 0 and the check
    // below would fail.
    return 0;
  });
  // InChild reports a death by signal as 128 plus the signal number.
  EXPECT_EQ(status, 128 + SIGXFSZ);
  // The directory listing is not compared, since a killed process cannot remove its unfinished
  // file. What counts is that the old content is whole and that neither this read nor the next
  // replace is held up by the dead writer.
  EXPECT_EQ(files.ReadAll("SCORES.TXT", kLocation, Files::kDefaultLimit), "\"\",0\r\n");
  files.Replace("SCORES.TXT", "next", kLocation);
  EXPECT_EQ(dir.Read("scores.txt"), "next");
}

TEST_F(PosixFilesTest, UpdateAppliesTheChangeOrLeavesTheFile) {
  files.Update(
      "SCORES.TXT", [](const std::string& s) { return s + "\"ANN\",5\r\n"; }, kLocation);
  EXPECT_EQ(dir.Read("scores.txt"), "\"\",0\r\n\"ANN\",5\r\n");
  // An exception from the change comes out of Update, and by then nothing may have been written or
  // left behind.
  EXPECT_THROW(files.Update(
                   "SCORES.TXT",
                   [](const std::string&) -> std::string {
                     throw RuntimeFailure{62, 41};
                   },
                   kLocation),
               RuntimeFailure);
  EXPECT_EQ(dir.Read("scores.txt"), "\"\",0\r\n\"ANN\",5\r\n");
  EXPECT_EQ(Listing(dir.Path()), kUntouched);
}

TEST_F(PosixFilesTest, AppendCreatesAndKeepsEarlierBytes) {
  files.Append("DPERR.LOG", "one\r\n", kLocation);
  // The other spelling must find the file made by the first append; on a file system that tells
  // case apart, a second file would otherwise appear.
  files.Append("dperr.log", "two\r\n", kLocation);
  EXPECT_EQ(dir.Read("DPERR.LOG"), "one\r\ntwo\r\n");
  EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"DPERR.LOG", "loop", "scores.txt", "sub"}));
}

TEST_F(PosixFilesTest, LocksHeldElsewhereAreWaitedForThenRefused) {
  const fs::path scores = dir.Path() / "scores.txt";
  dir.Write("log.txt", "");
  // The pairs follow the usual rules: a write lock shuts out everyone, a read lock only those who
  // want to write. Two readers together are left to a later test, as that must succeed.
  const struct {
    const char* what;
    fs::path locked;
    short type;
    std::function<void()> op;
  } cases[] = {
      {"a writer keeps readers out", scores, F_WRLCK,
       [&] { files.ReadAll("SCORES.TXT", kLocation, 100); }},
      {"a reader keeps writers out", scores, F_RDLCK,
       [&] { files.Replace("SCORES.TXT", "x", kLocation); }},
      {"a writer keeps writers out", scores, F_WRLCK,
       [&] { files.Replace("SCORES.TXT", "x", kLocation); }},
      {"a reader keeps updates out", scores, F_RDLCK,
       [&] {
         files.Update(
             "SCORES.TXT", [](const std::string& s) { return s; }, kLocation);
       }},
      {"appends wait for the file itself", dir.Path() / "log.txt", F_WRLCK,
       [&] { files.Append("LOG.TXT", "x", kLocation); }},
  };
  for (const auto& c : cases) {
    // Lives for one pass of the loop, so its lock is gone before the next case takes another kind
    // on the same file.
    LockHolder holder(c.locked, c.type);
    EXPECT_RUNTIME_FAILURE(c.op(), kPermissionDenied, kLocation) << c.what;
  }
  EXPECT_EQ(dir.Read("scores.txt"), "\"\",0\r\n");
  EXPECT_EQ(dir.Read("log.txt"), "");
  EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"log.txt", "loop", "scores.txt", "sub"}));
}

TEST_F(PosixFilesTest, AFileReadAsItStandsIsReadThoughAWriterHoldsItsLock) {
  // The mixed case on disk also checks that names are still matched without regard to case when
  // the read takes no lock.
  dir.Write("sub/Door.Sys", "COM1:\r\n19200\r\n");
  LockHolder holder(dir.Path() / "scores.txt", F_WRLCK);
  LockHolder drop(dir.Path() / "sub/Door.Sys", F_WRLCK);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(files.ReadLines("SCORES.TXT", kLocation, 5, 100, Files::ReadLock::kNone),
            (std::vector<std::string>{"\"\",0"}));
  EXPECT_EQ(files.ReadLines("SUB\\DOOR.SYS", kLocation, 5, 100, Files::ReadLock::kNone),
            (std::vector<std::string>{"COM1:", "19200"}));
  // The right bytes alone would not show that the lock was ignored, because a read that waited
  // first could return them too; the time rules that out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  // Reading without a lock drops only the waiting: a missing file and a directory still fail with
  // their usual numbers.
  EXPECT_RUNTIME_FAILURE(files.ReadLines("MISSING.SYS", kLocation, 5, 100, Files::ReadLock::kNone),
                         kFileNotFound, kLocation);
  EXPECT_RUNTIME_FAILURE(files.ReadLines("SUB", kLocation, 5, 100, Files::ReadLock::kNone),
                         kBadFileName, kLocation);
}

TEST_F(PosixFilesTest, ReadersShareAndALockLetGoWithinTheWaitIsTaken) {
  {
    // A block of its own, so that this read lock is released before the write lock below is asked
    // for.
    LockHolder reader(dir.Path() / "scores.txt", F_RDLCK);
    EXPECT_EQ(files.ReadAll("SCORES.TXT", kLocation, 100), "\"\",0\r\n");
  }
  // This holder gives up its lock while Replace is still waiting, so the call goes through instead
  // of ending in kPermissionDenied as it does when the lock stays.
  LockHolder writer(dir.Path() / "scores.txt", F_WRLCK, 300);
  files.Replace("SCORES.TXT", "after", kLocation);
  EXPECT_EQ(files.ReadAll("SCORES.TXT", kLocation, 100), "after");
}

TEST_F(PosixFilesTest, ConcurrentUpdatesLoseNoLine) {
  constexpr int kEach = 150;
  auto appender = [&](char who) {
    // `who` is captured by value because it is a parameter of the outer lambda, which has returned
    // by the time the child's body runs.
    return [&, who] {
      PosixFiles own(dir.Path());
      for (int i = 0; i < kEach; ++i) {
        // Each update puts one line after everything it read. If the lock did not cover both the
        // read and the replacement, two processes could start from the same bytes and the later
        // one would wipe out the other's line.
        own.Update(
            "SCORES.TXT",
            [&](const std::string& s) { return s + who + std::to_string(i) + "\r\n"; }, kLocation);
      }
      return 0;
    };
  };
  const pid_t first = Spawn(appender('a'));
  const pid_t second = Spawn(appender('b'));
  ASSERT_EQ(ExitOf(first), 0);
  ASSERT_EQ(ExitOf(second), 0);

  std::vector<std::string> a, b;
  std::string bytes = dir.Read("scores.txt");
  ASSERT_EQ(bytes.substr(0, 6), "\"\",0\r\n");
  // Starts after the six bytes of the original line. Each turn takes one line, files it under its
  // writer and steps over the CR LF: a12 adds 12 to the list of a.
  for (std::size_t at = 6; at < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = bytes.substr(at, end - at);
    (line[0] == 'a' ? a : b).push_back(line.substr(1));
    at = end + 2;
  }
  ASSERT_EQ(a.size(), static_cast<std::size_t>(kEach));
  ASSERT_EQ(b.size(), static_cast<std::size_t>(kEach));
  // The two writers may interleave in any way, but each one's numbers must run from 0 to 149 in
  // order, with none missing or repeated.
  for (int i = 0; i < kEach; ++i) {
    EXPECT_EQ(a[static_cast<std::size_t>(i)], std::to_string(i));
    EXPECT_EQ(b[static_cast<std::size_t>(i)], std::to_string(i));
  }
  EXPECT_EQ(Listing(dir.Path()), kUntouched);
}

// Whether process `pid` has the file `file` (device and inode) open.
bool HasOpen(pid_t pid, const struct stat& file) {
  // With an error code, a process or descriptor that disappears during the search ends it with
  // false instead of an exception.
  std::error_code error;
  for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end;
       !error && it != end; it.increment(error)) {
    struct stat info {};
    // stat follows the descriptor's link to the open file itself. Device and inode are compared
    // because the name may already lead to another file.
    if (::stat(it->path().c_str(), &info) == 0 && info.st_dev == file.st_dev &&
        info.st_ino == file.st_ino) {
      return true;
    }
  }
  return false;
}

// A lock belongs to the file and not to its name. Whoever waits on the old file gets its lock only
// after the name has moved to a new one, and so must notice this and open the name again, or it
// would read or change bytes that nobody sees any more.
TEST_F(PosixFilesTest, WhoWaitedOnAFileReplacedMeanwhileTakesTheNewOne) {
  const fs::path scores = dir.Path() / "scores.txt";
  const struct {
    const char* what;
    std::function<void()> op;
    const char* expected;
  } cases[] = {
      {"a read returns the new bytes",
       [&] { EXPECT_EQ(files.ReadAll("SCORES.TXT", kLocation, 100), "new\r\n"); }, "new\r\n"},
      {"an update changes the new bytes",
       [&] {
         files.Update(
             "SCORES.TXT", [](const std::string& s) { return s + "mine\r\n"; }, kLocation);
       },
       "new\r\nmine\r\n"},
  };
  for (const auto& c : cases) {
    dir.Write("scores.txt", "old\r\n");
    struct stat old {};
    // Noted before the writer starts, since the old file can no longer be found by name after the
    // rename.
    ASSERT_EQ(::stat(scores.c_str(), &old), 0);
    int locked[2];
    ASSERT_EQ(::pipe(locked), 0);
    // Taken before the child is started; inside the child, getpid would give the child's own
    // number.
    const pid_t waiter = ::getpid();
    // A writer: holds the old file locked while it renames a new file over the name, and
    // does so only once this process has opened the old file and waits on it.
    const pid_t writer = Spawn([&] {
      const int fd = ::open(scores.c_str(), O_RDWR);
      // Start and length stay zero, which locks the file from its beginning to its end however
      // long it is.
      struct flock request {};
      request.l_type = F_WRLCK;
      request.l_whence = SEEK_SET;
      if (fd < 0 || ::fcntl(fd, F_SETLK, &request) != 0) return 3;
      // Tells the test that the lock is held. Without this signal the operation could run before
      // the writer had locked anything and finish with the old bytes.
      if (::write(locked[1], "k", 1) != 1) return 4;
      while (!HasOpen(waiter, old)) ::usleep(1000);
      ::usleep(100 * 1000);
      dir.Write("scores.txt.new", "new\r\n");
      // The lock stays on the old file throughout and is dropped when this process ends, a little
      // after the rename. The different return values show which step failed.
      if (::rename((dir.Path() / "scores.txt.new").c_str(), scores.c_str()) != 0) return 5;
      ::usleep(100 * 1000);
      return 0;
    });
    ::close(locked[1]);
    char byte = 0;
    // Waits for the writer's byte. The test's own write end is closed by now, so if the writer
    // gives up early this read returns 0 and fails the test instead of hanging.
    ASSERT_EQ(::read(locked[0], &byte, 1), 1) << c.what;
    ::close(locked[0]);
    c.op();
    EXPECT_EQ(ExitOf(writer), 0) << c.what;
    EXPECT_EQ(dir.Read("scores.txt"), c.expected) << c.what;
    EXPECT_EQ(Listing(dir.Path()), kUntouched) << c.what;
  }
}

}  // namespace
}  // namespace zq
