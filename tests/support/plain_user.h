// Users other than root for the tests that need permissions to bind: tests run as root
// under CI, where no permission would ever refuse anything. A user here is only a uid
// and its groups, set with setgroups/setgid/setuid in a child process; the file system
// needs no entry in /etc/passwd for them.
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace zq::test {

struct PlainUser {
  uid_t uid;
  gid_t gid;
  // Further groups the user is in.
  std::vector<gid_t> groups{};
};

// Two users of the BBS's group and one outside it.
inline const PlainUser kBbsUser{64101, 64100};
inline const PlainUser kSecondBbsUser{64102, 64102, {64100}};
inline const PlainUser kOtherUser{64103, 64103};

// Becomes `user`, in a child process that is about to do nothing else; false when that
// could not be done (then the child should end at once).
inline bool Become(const PlainUser& user) {
  return ::setgroups(user.groups.size(), user.groups.data()) == 0 && ::setgid(user.gid) == 0 &&
         ::setuid(user.uid) == 0;
}

// Gives the paths to `user`, as its own.
inline void GiveTo(const PlainUser& user, const std::vector<std::filesystem::path>& paths) {
  for (const auto& path : paths) {
    EXPECT_EQ(::chown(path.c_str(), user.uid, user.gid), 0) << path;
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

}  // namespace zq::test
