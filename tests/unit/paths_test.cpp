/*
 * Checks path helpers that work on text alone, then helpers that ask the disk. The disk tests
 * share a fixture that makes a fresh temporary directory before each test and empties and removes
 * it afterwards. They build their paths with JoinPath, which the text test checks by itself.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace zq {
namespace {

TEST(Paths, JoinParentAndFileName) {
  struct Case {
    std::string path;
    std::string parent;
    std::string fileName;
  };
  const Case cases[] = {
      {"a/b/c", "a/b", "c"},
      {"/a", "/", "a"},
      {"a", "", "a"},
      {"a/b/", "a/b", ""},
      {"a//b", "a", "b"},
      {"/", "/", ""},
      {"./DOOR.SYS", ".", "DOOR.SYS"},
      {"/x/y.z", "/x", "y.z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParentPath(c.path), c.parent) << c.path;
    EXPECT_EQ(FileName(c.path), c.fileName) << c.path;
  }
  EXPECT_EQ(JoinPath("dir", "name"), "dir/name");
  EXPECT_EQ(JoinPath("dir/", "name"), "dir/name");
  EXPECT_EQ(JoinPath("/", "name"), "/name");
  EXPECT_EQ(JoinPath("", "name"), "name");
  // An empty name leaves the separator, so that the path reads as a directory.
  EXPECT_EQ(JoinPath("dir", ""), "dir/");
}

class PathsOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // is copied to dir only after the call.
    char pattern[] = "/tmp/zq-paths-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    // Entries go before the directories that hold them, because rmdir removes only an empty
    // directory. Names a test did not create just fail to unlink, and that result is ignored.
    for (const char* name : {"sub/inner", "link", "file"}) ::unlink(JoinPath(dir, name).c_str());
    ::rmdir(JoinPath(dir, "sub").c_str());
    ::chmod(dir.c_str(), 0700);
    ::rmdir(dir.c_str());
  }
  void Touch(const std::string& name) {
    const std::string path = JoinPath(dir, name);
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    std::fclose(f);
  }

  std::string dir;
};

TEST_F(PathsOnDisk, EntriesLeaveOutDotsAndFailWhereNothingCanBeListed) {
  ASSERT_EQ(::mkdir(JoinPath(dir, "sub").c_str(), 0700), 0);
  Touch("file");
  Touch("sub/inner");
  auto entries = DirectoryEntries(dir);
  ASSERT_TRUE(entries.has_value());
  // The system lists a directory in no fixed order, so the names are sorted before they are
  // compared.
  std::sort(entries->begin(), entries->end());
  EXPECT_EQ(*entries, (std::vector<std::string>{"file", "sub"}));

  errno = 0;
  EXPECT_FALSE(DirectoryEntries(JoinPath(dir, "missing")).has_value());
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(DirectoryEntries(JoinPath(dir, "file")).has_value());
  EXPECT_EQ(errno, ENOTDIR);
}

TEST_F(PathsOnDisk, CanonicalAndAbsolutePaths) {
  ASSERT_EQ(::mkdir(JoinPath(dir, "sub").c_str(), 0700), 0);
  ASSERT_EQ(::symlink("sub", JoinPath(dir, "link").c_str()), 0);
  // /tmp itself may be a link: the expected path is the system's own view of the directory.
  char* real = ::realpath(dir.c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  const std::string realDir = real;
  std::free(real);
  // The path passes through the link twice and ends in a dot, and still comes down to the
  // directory the link leads to.
  EXPECT_EQ(CanonicalPath(JoinPath(dir, "link/../link/.")), JoinPath(realDir, "sub"));
  // A path that does not lead anywhere comes back as given.
  EXPECT_EQ(CanonicalPath(JoinPath(dir, "missing/x")), JoinPath(dir, "missing/x"));

  char* here = ::getcwd(nullptr, 0);
  ASSERT_NE(here, nullptr);
  EXPECT_EQ(AbsolutePath("DPERR.LOG"), JoinPath(here, "DPERR.LOG"));
  std::free(here);
  EXPECT_EQ(AbsolutePath("/var/DPERR.LOG"), "/var/DPERR.LOG");
}

}  // namespace
}  // namespace zq
