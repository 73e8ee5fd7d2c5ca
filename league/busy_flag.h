// A node's busy flag in binkd's outbound, as a mailer makes and honours it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <utility>

namespace zq::league {

// A node's busy flag (NNNNnnnn.bsy), held while this lives: made with O_EXCL and this
// process's PID in it, as a mailer makes it, so binkd starts no session with the node
// meanwhile. A flag whose process is gone (kill(2) says ESRCH), or that is older than the
// system's boot, is taken over at once; a flag of a live process is never touched.
class BusyFlag {
 public:
  // The flag, or nothing when a live process holds it.
  static std::optional<BusyFlag> Take(const std::filesystem::path& path);
  BusyFlag(BusyFlag&& other) noexcept;
  BusyFlag& operator=(BusyFlag&&) = delete;
  BusyFlag(const BusyFlag&) = delete;
  BusyFlag& operator=(const BusyFlag&) = delete;
  ~BusyFlag();

 private:
  BusyFlag(std::filesystem::path path, ino_t inode) : path_(std::move(path)), inode_(inode) {}
  std::filesystem::path path_;
  ino_t inode_ = 0;
};

}  // namespace zq::league
