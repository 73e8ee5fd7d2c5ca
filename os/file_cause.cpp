/*
 * Works out a failure's cause afterwards by looking at the file again, so the answer reflects how
 * it stands now, not at the failed call.
 */
#include "os/file_cause.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/failures.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace zq {
namespace {

// Only EACCES counts: a file that does not exist is not refused.
bool Refused(const std::string& path, int mode) {
  return ::access(path.c_str(), mode) != 0 && errno == EACCES;
}

// "/home/bbs/A.SCR" gives "/home/bbs", "/A.SCR" gives "/", and a bare "A.SCR" gives ".".
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string SystemPath(const std::string& name) {
  // With a null buffer getcwd allocates the result itself, so it must go back through free.
  const std::unique_ptr<char, decltype(&std::free)> here(::getcwd(nullptr, 0), &std::free);
  if (!here) return name;
  const std::string path = ResolveDosPath(name, here.get());
  return path.empty() ? name : path;
}

std::string_view FailureCause(int number, const std::string& path, bool writes) {
  if (path.empty()) return {};
  struct stat info {};
  if (number == kBadFileName) {
    // stat follows symbolic links, so a link to a directory counts as a directory.
    if (::stat(path.c_str(), &info) != 0) return {};
    if (S_ISDIR(info.st_mode)) return "a directory";
    if (!S_ISREG(info.st_mode)) return "not a regular file";
    return {};
  }
  if (number != kPermissionDenied) return {};
  // Each directory on the way must be searchable; the file readable, and for a write the
  // file and the directory its replacement is made in writable.
  const std::string directory = DirectoryOf(path);
  if (Refused(directory, X_OK) || Refused(path, R_OK)) return "permission denied";
  if (writes && (Refused(path, W_OK) || Refused(directory, W_OK | X_OK))) {
    return "permission denied";
  }
  // Reached by elimination: no lock is tested here.
  return "locked by another program";
}

}  // namespace zq
