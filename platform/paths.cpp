#include "platform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace zq {

std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

std::string ParentPath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return "";
  // For "a//b" the cut leaves "a/", trimmed to "a"; for "//a" the trimming leaves nothing, which
  // means the root.
  std::string_view parent = path.substr(0, slash);
  while (!parent.empty() && parent.back() == '/') parent.remove_suffix(1);
  if (parent.empty()) return "/";
  return std::string(parent);
}

std::string_view FileName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

namespace {

// The directory's names, listed once. Read straight from the kernel into a small buffer on
// the stack (a game directory's names take one read): opendir would take 32 KiB from the
// heap, and whatever the heap once held stays in memory for as long as the program runs.
std::optional<std::vector<std::string>> ListOnce(const std::string& directory) {
  const int fd = ::open(directory.empty() ? "." : directory.c_str(),
                        O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  constexpr std::size_t kBufferBytes = 2048;
  alignas(dirent64) char data[kBufferBytes];
  std::vector<std::string> names;
  int failure = 0;
  for (;;) {
    const ssize_t got = ::getdents64(fd, data, kBufferBytes);
    if (got < 0) failure = errno;
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      dirent64 entry;
      // Each record starts with the fixed part of a dirent64, its name after it.
      std::memcpy(&entry, data + at, offsetof(dirent64, d_name));
      const char* name = data + at + offsetof(dirent64, d_name);
      if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) names.emplace_back(name);
      if (entry.d_reclen == 0) break;
      at += entry.d_reclen;
    }
  }
  ::close(fd);
  if (failure != 0) {
    errno = failure;
    return std::nullopt;
  }
  return names;
}

}  // namespace

std::optional<std::vector<std::string>> DirectoryEntries(const std::string& directory) {
  for (;;) {
    std::optional<std::vector<std::string>> names = ListOnce(directory);
    // A listing that a signal interrupted is made again from its start.
    if (names || errno != EINTR) return names;
  }
}

std::string CanonicalPath(const std::string& path) {
  // Given a null buffer, realpath allocates the result with malloc, so free must release it.
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                             &std::free);
  return resolved ? std::string(resolved.get()) : path;
}

std::string AbsolutePath(const std::string& name) {
  if (name.starts_with('/')) return name;
  const std::unique_ptr<char, decltype(&std::free)> here(::getcwd(nullptr, 0), &std::free);
  return here ? JoinPath(here.get(), name) : name;
}

}  // namespace zq
