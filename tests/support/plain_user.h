// A plain user for the tests that must show what the BBS's user meets: the tests run as
// root under CI, and root may write anywhere. `nobody` is taken where the system has it;
// a test without root (or without that user) skips on a developer's machine and fails
// under CI, so that a CI run never passes without these checks.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "tests/support/required_program.h"

namespace zq::test {

struct PlainUser {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string name;
};

// `nobody`, when this process is root and may become it.
inline std::optional<PlainUser> FindPlainUser() {
  if (::geteuid() != 0) return std::nullopt;
  const passwd* entry = ::getpwnam("nobody");
  if (entry == nullptr || entry->pw_uid == 0) return std::nullopt;
  return PlainUser{entry->pw_uid, entry->pw_gid, entry->pw_name};
}

// In a child process: that user alone, with its own group and no other.
inline bool BecomePlainUser(const PlainUser& user) {
  return ::setgroups(0, nullptr) == 0 && ::setresgid(user.gid, user.gid, user.gid) == 0 &&
         ::setresuid(user.uid, user.uid, user.uid) == 0;
}

// Runs `body` as the user in a child process and returns what it returned.
inline std::string AsPlainUser(const PlainUser& user, const std::function<std::string()>& body) {
  int ends[2];
  if (::pipe(ends) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    std::string report = BecomePlainUser(user) ? body() : "could not become " + user.name;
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

// Gives the tree to the user (or to root again), as the sysop's `chown -R` does.
inline void GiveTree(const std::filesystem::path& top, uid_t uid, gid_t gid) {
  EXPECT_EQ(::lchown(top.c_str(), uid, gid), 0) << top;
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(top))) return;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
    EXPECT_EQ(::lchown(entry.path().c_str(), uid, gid), 0) << entry.path();
  }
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
