/*
 * Lists the packets in the inbound and gives the two ways out of it: RemovePacket deletes one,
 * MoveToBad puts one aside. The listing goes by name and file type and opens no packet. MoveToBad
 * calls RemovePacket itself when it has to copy to another file system.
 */
#include "league/inbound.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

#include "league/failure.h"
#include "league/league_files.h"

namespace zq::league {

namespace {

namespace fs = std::filesystem;

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool IsPacketName(const std::string& name) {
  const std::string lower = Lower(name);
  // The first ".zql" counts, in any case: "A.ZQL.12" leaves ".12" and passes, "a.zql.zql" leaves
  // ".zql" and fails for want of digits.
  const std::size_t dot = lower.find(".zql");
  if (dot == std::string::npos || dot == 0) return false;
  const std::string rest = lower.substr(dot + 4);
  if (rest.empty()) return true;
  if (rest.size() < 2 || rest[0] != '.') return false;
  return std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::vector<fs::path> InboundPackets(const fs::path& inbound) {
  std::error_code error;
  std::vector<fs::path> packets;
  // A listing that a signal interrupted is made again.
  for (int attempt = 0; attempt < 10; ++attempt) {
    error.clear();
    // An interrupted attempt may have gathered some names already; kept, they would be listed
    // twice.
    packets.clear();
    fs::directory_iterator entries(inbound, error);
    for (fs::directory_iterator end; !error && entries != end; entries.increment(error)) {
      // Kept apart from `error`, so that a file gone since the listing is skipped and does not end
      // the loop.
      std::error_code statError;
      if (entries->is_regular_file(statError) &&
          IsPacketName(entries->path().filename().string())) {
        packets.push_back(entries->path());
      }
    }
    if (error != std::errc::interrupted) break;
  }
  if (error) {
    throw LeagueFailure(inbound.string() + ": the inbound cannot be read: " + error.message());
  }
  std::sort(packets.begin(), packets.end());
  return packets;
}

fs::path MoveToBad(const fs::path& packet, const fs::path& bad) {
  MakeDirectories(bad);
  const std::string name = packet.filename().string();
  for (int n = 0; n < 10000; ++n) {
    const fs::path target = bad / (n == 0 ? name : name + "." + std::to_string(n));
    // RENAME_NOREPLACE tests and renames in one step, so a file that takes the name meanwhile is
    // not overwritten; EEXIST then leads to the next number.
    if (::renameat2(AT_FDCWD, packet.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      return target;
    }
    if (errno == EEXIST) continue;
    if (errno == EXDEV) {
      // Another file system: a copy that reaches the disk, and only then the original goes.
      std::error_code error;
      // ReplaceFile would overwrite a file of this name, so a taken one is passed over first.
      if (fs::exists(target, error)) continue;
      ReplaceFile(target, ReadFileBytes(packet, 1024 * 1024 * 1024));
      RemovePacket(packet);
      return target;
    }
    throw LeagueFailure(ErrnoText(packet, "cannot be moved to the bad directory"));
  }
  throw LeagueFailure(bad.string() + ": too many rejected packets named " + name);
}

void RemovePacket(const fs::path& packet) {
  if (::unlink(packet.c_str()) != 0 && errno != ENOENT) {
    throw LeagueFailure(ErrnoText(packet, "the tossed packet cannot be removed"));
  }
}

}  // namespace zq::league
