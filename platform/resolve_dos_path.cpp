#include <algorithm>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files.h"

namespace zq {
namespace {

namespace fs = std::filesystem;

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// The entry of `directory` that matches `part` without regard to case; the first in byte
// order when several do, none when the directory cannot be listed or nothing matches.
std::optional<std::string> MatchInDirectory(const fs::path& directory, std::string_view part) {
  std::error_code error;
  fs::directory_iterator entries(directory.empty() ? fs::path(".") : directory, error);
  if (error) return std::nullopt;
  std::optional<std::string> best;
  for (auto it = entries; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    std::string candidate = it->path().filename().string();
    if (SameIgnoringCase(candidate, part) && (!best || candidate < *best)) best = candidate;
  }
  return best;
}

bool ExistsAsWritten(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

}  // namespace

fs::path ResolveDosPath(std::string_view name, const fs::path& base) {
  if (name.find('\0') != std::string_view::npos) return {};
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    name.remove_prefix(2);
  }
  if (name.empty()) return {};

  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    if (end > start) parts.push_back(name.substr(start, end - start));
    start = end + 1;
  }
  // A trailing separator stays, so that a file named as a directory fails as it would
  // have on the old system instead of being opened.
  const bool trailingSeparator = IsSeparator(name.back());

  fs::path result = IsSeparator(name.front()) ? fs::path("/") : base;
  // Once a part is not found, nothing below it can exist: the rest is kept as written.
  bool searching = true;
  for (std::string_view part : parts) {
    fs::path exact = result / fs::path(std::string(part));
    if (searching && part != "." && part != ".." && !ExistsAsWritten(exact)) {
      if (auto match = MatchInDirectory(result, part)) {
        result /= *match;
        continue;
      }
      searching = false;
    }
    result = std::move(exact);
  }
  if (trailingSeparator && !parts.empty()) result /= "";
  return result;
}

}  // namespace zq
