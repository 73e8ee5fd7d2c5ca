// Files as the game and the set-up program use them. Names arrive DOS-style and are
// resolved against the working directory given at construction. Every failure is a
// RuntimeFailure: a missing file 53, an empty or unusable name 64, access refused or a
// lock held elsewhere 70.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace zq {

class Files {
 public:
  virtual ~Files() = default;

  // The whole file, read while writers are locked out. Bytes past `limit` are not read.
  virtual std::string ReadAll(std::string_view name, int location,
                              std::size_t limit = kDefaultLimit) = 0;
  // Replaces the file whole while nobody else may read or write it: the new bytes go
  // into a file beside it, reach the disk, and are renamed over the old one, so a crash
  // at any moment leaves the old file or the new one.
  virtual void Replace(std::string_view name, std::string_view bytes, int location) = 0;
  // Reads the file and replaces it with what `change` makes of its bytes, all under one
  // exclusive lock, so that no other writer comes in between.
  virtual void Update(std::string_view name,
                      const std::function<std::string(const std::string&)>& change,
                      int location) = 0;
  // Appends the bytes, creating the file when it is missing.
  virtual void Append(std::string_view name, std::string_view bytes, int location) = 0;

  static constexpr std::size_t kDefaultLimit = 16 * 1024 * 1024;
};

// A DOS-style name as a path of this machine: backslashes are separators (slashes too),
// a leading drive letter "X:" is dropped, and each part of the path that does not exist
// as written is matched against its directory's entries without regard to ASCII case
// (the first in byte order when several match; kept as written when none does, so a new
// file gets the name as given). A name that starts with a separator after the drive is
// absolute: "C:\HOME\BBS\NODE1\DOOR.SYS" is /home/bbs/node1/DOOR.SYS when those
// directories exist in lower case. Any other name, "C:DOOR.SYS" included, is taken from
// `base`. An empty path comes back for a name that names nothing (empty, a drive alone,
// or holding a NUL byte); callers treat it as a bad file name.
std::filesystem::path ResolveDosPath(std::string_view name, const std::filesystem::path& base);

}  // namespace zq
