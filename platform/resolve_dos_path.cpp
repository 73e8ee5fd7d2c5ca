#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"

namespace zq {
namespace {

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
std::optional<std::string> MatchInDirectory(const std::string& directory, std::string_view part) {
  const std::optional<std::vector<std::string>> entries = DirectoryEntries(directory);
  if (!entries) return std::nullopt;
  std::optional<std::string> best;
  for (const std::string& candidate : *entries) {
    if (SameIgnoringCase(candidate, part) && (!best || candidate < *best)) best = candidate;
  }
  return best;
}

// There as written, a link that leads nowhere included.
bool ExistsAsWritten(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

namespace {

enum class Match {
  kNone,       // every part as written
  kMissing,    // as kEveryPart, with the whole path as written known not to be there
  kEveryPart,  // each part not there as written matched in its directory
};

// The path of `name` from `base`, its parts matched as `match` says.
std::string DosPath(std::string_view name, const std::string& base, Match match) {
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

  std::string result = IsSeparator(name.front()) ? std::string("/") : base;
  // Once a part is not found, nothing below it can exist: the rest is kept as written.
  bool searching = match != Match::kNone;
  // Whether every part so far was kept as written: then, for a path known missing as
  // written, the last part needs no look of its own.
  bool asWritten = true;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    std::string exact = JoinPath(result, part);
    const bool knownMissing = match == Match::kMissing && asWritten && i + 1 == parts.size();
    if (searching && part != "." && part != ".." && (knownMissing || !ExistsAsWritten(exact))) {
      if (auto found = MatchInDirectory(result, part)) {
        result = JoinPath(result, *found);
        asWritten = asWritten && *found == part;
        continue;
      }
      searching = false;
    }
    result = std::move(exact);
  }
  if (trailingSeparator && !parts.empty()) result = JoinPath(result, "");
  return result;
}

}  // namespace

std::string ResolveDosPath(std::string_view name, const std::string& base) {
  return DosPath(name, base, Match::kEveryPart);
}

std::string DosPathAsWritten(std::string_view name, const std::string& base) {
  return DosPath(name, base, Match::kNone);
}

std::string ResolveMissingDosPath(std::string_view name, const std::string& base) {
  return DosPath(name, base, Match::kMissing);
}

}  // namespace zq
