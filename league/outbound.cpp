/*
 * Puts a league file where binkd looks for it and edits the node's .flo list to name it. Attach
 * holds the node's busy flag from before it picks a name until it returns, so the choice of name,
 * the list and the deletions belong to one turn. The helpers only read, and the object keeps no
 * state between calls.
 */
#include "league/outbound.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "league/busy_flag.h"
#include "league/digest.h"
#include "league/league_files.h"
#include "text/hex.h"

namespace zq::league {

namespace {

namespace fs = std::filesystem;

std::string ReadIfThere(const fs::path& path) {
  struct stat info {};
  // Only a missing .flo counts as an empty list; after another stat failure the read is still
  // tried.
  if (::stat(path.c_str(), &info) != 0 && errno == ENOENT) return "";
  return ReadFileBytes(path, 64 * 1024 * 1024);
}

// A "^" line of the .flo naming a league file (8 hex digits .zql) in `directory`: a file
// that zqleague attached and binkd has not sent yet.
std::optional<fs::path> LeagueFileOf(std::string_view line, const fs::path& directory) {
  if (line.size() < 2 || line[0] != '^') return std::nullopt;
  const fs::path file = fs::path(std::string(line.substr(1))).lexically_normal();
  const std::string name = file.filename().string();
  // The parent is compared as plain text, so `directory` must be absolute and normalised, as
  // Attach makes it. A match here leads to deletion, so every part of the name has to fit.
  if (file.parent_path() != directory || name.size() != 12 || name.substr(8) != ".zql" ||
      !ParseHex<4>(std::string_view(name).substr(0, 8))) {
    return std::nullopt;
  }
  return file;
}

// Whether `file` holds exactly `bytes`.
bool Holds(const fs::path& file, std::string_view bytes) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0 || static_cast<std::size_t>(info.st_size) != bytes.size()) {
    return false;
  }
  return ReadFileBytes(file, bytes.size()) == bytes;
}

// lstat, so that a dangling symbolic link also counts as a name in use.
bool Exists(const fs::path& file) {
  struct stat info {};
  return ::lstat(file.c_str(), &info) == 0;
}

}  // namespace

Outbound::Outbound(fs::path outbound, std::uint16_t defaultZone)
    : outbound_(std::move(outbound)), defaultZone_(defaultZone) {}

std::optional<fs::path> Outbound::Attach(const FtnAddress& to, std::string stem,
                                         std::string_view bytes, const fs::path& source) {
  const fs::path flo = FloPath(outbound_, defaultZone_, to);
  const fs::path directory = fs::absolute(flo.parent_path()).lexically_normal();
  MakeDirectories(directory);
  const std::optional<BusyFlag> busy = BusyFlag::Take(BusyPath(outbound_, defaultZone_, to));
  if (!busy) return std::nullopt;
  fs::path file;
  bool there = false;
  for (;;) {
    file = directory / (stem + ".zql");
    if (!Exists(file)) break;
    if (Holds(file, bytes)) {
      there = true;
      break;
    }
    // The next stem comes from the last one and the bytes, so a repeated call tries the same names
    // in the same order and can find its earlier file.
    stem = Digest(stem + std::string(bytes)).substr(0, 8);
  }
  if (!there) {
    if (source.empty()) {
      ReplaceFile(file, bytes);
    } else {
      LinkFile(source, file);
    }
  }
  const std::string line = "^" + file.string();
  const std::string list = ReadIfThere(flo);
  std::string kept;
  std::vector<fs::path> withdrawn;
  bool listed = false;
  for (std::size_t start = 0; start < list.size();) {
    std::size_t end = list.find('\n', start);
    end = end == std::string::npos ? list.size() : end + 1;
    // raw keeps its line ending, so lines that stay are copied byte for byte; only the comparison
    // below drops CR and LF.
    const std::string_view raw(list.data() + start, end - start);
    std::string_view existing = raw;
    while (!existing.empty() && (existing.back() == '\n' || existing.back() == '\r')) {
      existing.remove_suffix(1);
    }
    start = end;
    // Tested first, because our own line also has the form of a league file and would otherwise be
    // withdrawn.
    if (existing == line) {
      listed = true;
    } else if (const auto old = LeagueFileOf(existing, directory)) {
      withdrawn.push_back(*old);
      continue;
    }
    kept += raw;
  }
  if (listed && withdrawn.empty()) return file;
  // Without this LF, the new line would be joined to a last line that had none.
  if (!kept.empty() && kept.back() != '\n') kept += '\n';
  if (!listed) kept += line + "\n";
  ReplaceFile(flo, kept);
  // Only once no line names them: a file binkd has sent already is gone, which is well.
  for (const fs::path& old : withdrawn) {
    // An old line may spell the same path differently, say with a /../ in it; the file it names is
    // then the one just attached and must stay.
    if (old != file) ::unlink(old.c_str());
  }
  return file;
}

}  // namespace zq::league
