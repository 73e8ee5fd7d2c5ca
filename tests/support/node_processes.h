// Several nodes of one BBS as processes of their own against one directory: a byte through
// a pipe holds them at a start line or reports that one got there, the exit code tells how
// each ended, and a month of players fills the score file they share.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "scores/score_table.h"

namespace zq::test {

// The number of rounds of a fault test: ZQ_FAULT_ROUNDS when set (`make faults` sets it
// for the long form), else `fallback`.
inline int FaultRoundsOr(int fallback) {
  const char* rounds = std::getenv("ZQ_FAULT_ROUNDS");
  return rounds != nullptr && std::atoi(rounds) > 0 ? std::atoi(rounds) : fallback;
}

inline void WriteByte(int fd) {
  const char byte = 1;
  while (::write(fd, &byte, 1) != 1 && errno == EINTR) {
  }
}

// False when the other side has gone before writing them all.
inline bool ReadBytes(int fd, int count = 1) {
  char byte;
  for (int read = 0; read < count;) {
    const ssize_t got = ::read(fd, &byte, 1);
    if (got == 1) {
      ++read;
    } else if (got == 0 || errno != EINTR) {
      return false;
    }
  }
  return true;
}

// A signal counts as 128 and its number.
inline int ExitCodeOf(pid_t child) {
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A score table of this many players of this month, best first.
inline ScoreTable MonthOfPlayers(int count) {
  ScoreTable table{"BEST", 9, {}};
  for (int i = 0; i < count; ++i) {
    table.rows.push_back({"Player " + std::to_string(i), 30000.0 - i * 10, "05-01-1992"});
  }
  return table;
}

}  // namespace zq::test
