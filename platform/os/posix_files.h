// Files on this machine. Sharing is done with fcntl record locks on the files themselves
// (they hold on NFS too), so nothing is left beside them. A replace keeps the old file
// locked until the new one has been renamed over it; whoever waited on the old file then
// finds that the name leads elsewhere and starts again with the new one.
// A lock held by another program is waited for a few seconds before it counts as 70.
// A change must not open its file a second time, nor may an update's `change` open it
// through these calls: a process's fcntl locks on a file end with the first close of any
// of its descriptors there.
#pragma once

#include <filesystem>

#include "platform/files.h"

namespace zq {

class PosixFiles : public Files {
 public:
  explicit PosixFiles(std::filesystem::path workingDirectory);

  std::string ReadAll(std::string_view name, int location, std::size_t limit) override;
  void Replace(std::string_view name, std::string_view bytes, int location) override;
  void Update(std::string_view name, const std::function<std::string(const std::string&)>& change,
              int location) override;
  void Append(std::string_view name, std::string_view bytes, int location) override;

  const std::filesystem::path& WorkingDirectory() const { return base_; }

 private:
  std::filesystem::path base_;
};

}  // namespace zq
