// One zqleague at a time on a store.
#pragma once

#include <chrono>
#include <filesystem>

#include "league/busy_wait.h"
#include "os/unique_fd.h"

namespace zq::league {

// An exclusive lock on the store's lock file, held while this lives; another zqleague
// holding it is waited for up to `wait`.
class RunLock {
 public:
  RunLock(const std::filesystem::path& store, std::chrono::milliseconds wait = kBusyWait);

 private:
  UniqueFd fd_;
};

}  // namespace zq::league
