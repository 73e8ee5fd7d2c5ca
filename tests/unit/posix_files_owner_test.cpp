// Who may use a file once the programs have written it: a replaced file keeps its mode,
// owner and group (root may give them back; a plain user keeps the group where it is in
// it), a new file in a shared group directory is group-writable whatever the umask, a
// new bulletin is readable by everyone, and root's new files belong to the directory's
// owner. None of this ever makes a write fail.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "os/posix_files.h"
#include "platform/failures.h"
#include "tests/support/fakes.h"
#include "tests/support/plain_user.h"

namespace zq {
namespace {

namespace fs = std::filesystem;
using test::kBbsUser;
using test::kOtherUser;
using test::kSecondBbsUser;

constexpr gid_t kBbsGroup = 64100;

struct stat StatOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info;
}

// The three ways a file is replaced whole.
struct Replacing {
  const char* name;
  std::function<void(PosixFiles&)> write;
};

const Replacing kReplacings[] = {
    {"Replace", [](PosixFiles& f) { f.Replace("ZQ-3.SCO", "\"\",1\r\n", 41); }},
    {"Update",
     [](PosixFiles& f) {
       f.Update(
           "ZQ-3.SCO", [](const std::string& s) { return s + "x"; }, 41);
     }},
    {"UpdateWithPending",
     [](PosixFiles& f) {
       f.UpdateWithPending(
           "ZQ-3.SCO", "ZQ-3.PND", [](const std::string& s, const std::string& p) { return s + p; },
           41);
     }},
};

class OwnerTest : public testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
  }
  test::TempDir dir;
};

TEST_F(OwnerTest, RootGivesAReplacedFileBackToItsOwnerAndGroup) {
  for (const Replacing& replacing : kReplacings) {
    SCOPED_TRACE(replacing.name);
    dir.Write("ZQ-3.SCO", "\"\",0\r\n");
    dir.Write("ZQ-3.PND", "\"A\",1,\"05-14-1992\"\r\n");
    test::GiveTo(kBbsUser, {dir.Path(), dir.Path() / "ZQ-3.SCO", dir.Path() / "ZQ-3.PND"});
    ASSERT_EQ(::chmod((dir.Path() / "ZQ-3.SCO").c_str(), 0640), 0);
    PosixFiles files(dir.Path());
    replacing.write(files);
    const struct stat after = StatOf(dir.Path() / "ZQ-3.SCO");
    EXPECT_EQ(after.st_uid, kBbsUser.uid);
    EXPECT_EQ(after.st_gid, kBbsUser.gid);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    // So the BBS's user saves next as it did before root's game.
    EXPECT_TRUE(test::AsPlainUser(kBbsUser, [&] {
      PosixFiles theirs(dir.Path());
      EXPECT_NO_THROW(replacing.write(theirs));
    }));
  }
}

TEST_F(OwnerTest, APlainUserKeepsTheGroupWhereItIsInIt) {
  dir.Write("ZQ-3.SCO", "\"\",0\r\n");
  ASSERT_EQ(::chown(dir.Path().c_str(), 0, kBbsGroup), 0);
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0775), 0);
  ASSERT_EQ(::chown((dir.Path() / "ZQ-3.SCO").c_str(), kBbsUser.uid, kBbsGroup), 0);
  ASSERT_EQ(::chmod((dir.Path() / "ZQ-3.SCO").c_str(), 0664), 0);
  // In the group: the group stays, the owner becomes the user who wrote the file.
  EXPECT_TRUE(test::AsPlainUser(kSecondBbsUser, [&] {
    PosixFiles files(dir.Path());
    EXPECT_NO_THROW(files.Replace("ZQ-3.SCO", "\"\",1\r\n", 41));
  }));
  struct stat after = StatOf(dir.Path() / "ZQ-3.SCO");
  EXPECT_EQ(after.st_uid, kSecondBbsUser.uid);
  EXPECT_EQ(after.st_gid, kBbsGroup);
  EXPECT_EQ(after.st_mode & 07777, 0664u);
  // Outside it (where everyone may write): the file takes the user's own group, and the
  // write still succeeds.
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
  ASSERT_EQ(::chmod((dir.Path() / "ZQ-3.SCO").c_str(), 0666), 0);
  EXPECT_TRUE(test::AsPlainUser(kOtherUser, [&] {
    PosixFiles files(dir.Path());
    EXPECT_NO_THROW(files.Replace("ZQ-3.SCO", "\"\",2\r\n", 41));
  }));
  after = StatOf(dir.Path() / "ZQ-3.SCO");
  EXPECT_EQ(after.st_gid, kOtherUser.gid);
  EXPECT_EQ(dir.Read("ZQ-3.SCO"), "\"\",2\r\n");
}

TEST_F(OwnerTest, NewFilesAreSettledWhateverTheUmask) {
  struct Case {
    const char* name;
    mode_t directoryMode;
    Files::NewFileReaders readers;
    mode_t replaced;  // a new file made by Replace
    mode_t appended;  // a new file made by Append
  };
  const Case cases[] = {
      {"group directory", 0775, Files::NewFileReaders::kAsCreated, 0600, 0600},
      {"bulletin", 0775, Files::NewFileReaders::kEveryone, 0644, 0600},
      {"shared group directory", 02775, Files::NewFileReaders::kAsCreated, 0664, 0664},
      {"bulletin in it", 02775, Files::NewFileReaders::kEveryone, 0664, 0664},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir place;
    ASSERT_EQ(::chown(place.Path().c_str(), 0, kBbsGroup), 0);
    ASSERT_EQ(::chmod(place.Path().c_str(), c.directoryMode), 0);
    EXPECT_TRUE(test::AsPlainUser(kSecondBbsUser, [&] {
      ::umask(077);
      PosixFiles files(place.Path());
      files.Replace("NEW.SCR", "b", 44, c.readers);
      files.Append("ZQ-3.PND", "\"A\",1,\"05-14-1992\"\r\n", 41);
    }));
    const struct stat replaced = StatOf(place.Path() / "NEW.SCR");
    const struct stat appended = StatOf(place.Path() / "ZQ-3.PND");
    EXPECT_EQ(replaced.st_mode & 07777, c.replaced);
    EXPECT_EQ(appended.st_mode & 07777, c.appended);
    // The set-group directory's group: the next user of the group locks and replaces it.
    if ((c.directoryMode & S_ISGID) != 0) {
      EXPECT_EQ(appended.st_gid, kBbsGroup);
      EXPECT_TRUE(test::AsPlainUser(kBbsUser, [&] {
        PosixFiles files(place.Path());
        EXPECT_NO_THROW(files.Append("ZQ-3.PND", "\"B\",2,\"05-14-1992\"\r\n", 41));
        EXPECT_NO_THROW(files.Replace("NEW.SCR", "c", 44, c.readers));
      }));
    }
  }
}

TEST_F(OwnerTest, RootsNewFilesBelongToTheDirectorysOwner) {
  test::GiveTo(kBbsUser, {dir.Path()});
  PosixFiles files(dir.Path());
  files.Append("DPERR.LOG", "line\r\n", 45);
  files.Replace("ZQ3.BBS", "b", 44, Files::NewFileReaders::kEveryone);
  for (const char* name : {"DPERR.LOG", "ZQ3.BBS"}) {
    const struct stat info = StatOf(dir.Path() / name);
    EXPECT_EQ(info.st_uid, kBbsUser.uid) << name;
    EXPECT_EQ(info.st_gid, kBbsUser.gid) << name;
  }
  EXPECT_TRUE(test::AsPlainUser(kBbsUser, [&] {
    PosixFiles theirs(dir.Path());
    EXPECT_NO_THROW(theirs.Append("DPERR.LOG", "next\r\n", 45));
  }));
  EXPECT_EQ(dir.Read("DPERR.LOG"), "line\r\nnext\r\n");
}

}  // namespace
}  // namespace zq
