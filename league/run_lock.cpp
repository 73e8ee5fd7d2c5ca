/*
 * Holds an exclusive flock on a file in the store, asking without blocking every 100 ms until a
 * deadline. The lock belongs to the open file in fd_, so the file's mere presence means nothing.
 */
#include "league/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <thread>

#include "league/failure.h"
#include "league/league_files.h"
#include "platform/failures.h"

namespace zq::league {

namespace {

namespace fs = std::filesystem;

constexpr auto kRetry = std::chrono::milliseconds(100);

}  // namespace

RunLock::RunLock(const fs::path& store, std::chrono::milliseconds wait) {
  MakeDirectories(store);
  const fs::path path = store / "zqleague.lock";
  fd_ = OpenRegular(path, O_RDWR | O_CREAT, 0644);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (RetryOnInterrupt([&] { return ::flock(fd_.Get(), LOCK_EX | LOCK_NB); }) != 0) {
    if (errno != EWOULDBLOCK) throw LeagueFailure(ErrnoText(path, "cannot be locked"));
    // Tested after a failed try, so a wait of zero still makes one attempt.
    if (std::chrono::steady_clock::now() >= deadline) {
      throw LeagueFailure(path.string() + ": another zqleague is still running");
    }
    std::this_thread::sleep_for(kRetry);
  }
}

}  // namespace zq::league
