// Users other than root for the tests that must show what the BBS's user meets: tests run
// as root under CI, where no permission would ever refuse anything. A user is a uid and
// its groups, set in a child process about to do nothing else. The numbered users below
// need no entry in /etc/passwd; `nobody` (FindPlainUser) is for the tests that run the
// built programs, which look their user up by name.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/required_program.h"

namespace zq::test {

struct PlainUser {
  uid_t uid = 0;
  gid_t gid = 0;
  // Further groups the user is in.
  std::vector<gid_t> groups{};
  std::string name{};
};

// Two users of the BBS's group and one outside it.
inline const PlainUser kBbsUser{64101, 64100};
inline const PlainUser kSecondBbsUser{64102, 64102, {64100}};
inline const PlainUser kOtherUser{64103, 64103};

// `nobody`, when this process is root and may become it.
inline std::optional<PlainUser> FindPlainUser() {
  if (::geteuid() != 0) return std::nullopt;
  const passwd* entry = ::getpwnam("nobody");
  if (entry == nullptr || entry->pw_uid == 0) return std::nullopt;
  return PlainUser{entry->pw_uid, entry->pw_gid, {}, entry->pw_name};
}

// Becomes `user`, with its groups and no other, in a child process; false when that could
// not be done (then the child should end at once).
inline bool Become(const PlainUser& user) {
  return ::setgroups(user.groups.size(), user.groups.data()) == 0 &&
         ::setresgid(user.gid, user.gid, user.gid) == 0 &&
         ::setresuid(user.uid, user.uid, user.uid) == 0;
}

// Gives the paths to `user`, as its own.
inline void GiveTo(const PlainUser& user, const std::vector<std::filesystem::path>& paths) {
  for (const auto& path : paths) {
    EXPECT_EQ(::chown(path.c_str(), user.uid, user.gid), 0) << path;
  }
}

// Gives the tree to the user (or to root again), as the sysop's `chown -R` does.
inline void GiveTree(const std::filesystem::path& top, uid_t uid, gid_t gid) {
  EXPECT_EQ(::lchown(top.c_str(), uid, gid), 0) << top;
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(top))) return;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
    EXPECT_EQ(::lchown(entry.path().c_str(), uid, gid), 0) << entry.path();
  }
}

// Runs `body` as `user` in a child process: run as root, the test becomes that user; run
// as anyone else, it stays who it is (permissions bind already). The child's failures are
// printed as its own; true when it had none.
inline bool AsPlainUser(const PlainUser& user, const std::function<void()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && !Become(user)) ::_exit(2);
    body();
    ::_exit(testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs `body` as the user in a child process and returns the text it returned.
inline std::string ReportAsPlainUser(const PlainUser& user,
                                     const std::function<std::string()>& body) {
  int ends[2];
  if (::pipe(ends) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    std::string report = Become(user) ? body() : "could not become " + user.name;
    const ssize_t put = ::write(ends[1], report.data(), report.size());
    ::_exit(put == static_cast<ssize_t>(report.size()) ? 0 : 1);
  }
  ::close(ends[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    report.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(ends[0]);
  ::waitpid(child, nullptr, 0);
  return report;
}

}  // namespace zq::test

// In a test body: the plain user as `variable`, or the test goes no further (skipped, or
// failed under CI).
#define ZQ_REQUIRE_PLAIN_USER(variable)                                                     \
  const std::optional<::zq::test::PlainUser> variable##Found = ::zq::test::FindPlainUser(); \
  if (!variable##Found) {                                                                   \
    if (::zq::test::InCi()) FAIL() << "no plain user to become (root and nobody needed)";   \
    GTEST_SKIP() << "no plain user to become (root and nobody needed)";                     \
  }                                                                                         \
  const ::zq::test::PlainUser& variable = *variable##Found
