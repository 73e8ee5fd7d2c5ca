// binkd's side of the league: files attached in a BinkleyTerm-style outbound, packets
// taken from the inbound, rejects moved aside, one zqleague at a time, and the log.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "league/ftn_address.h"
#include "platform/os/posix_files.h"
#include "platform/os/unique_fd.h"

namespace zq::league {

// How long a busy flag (a mailer's session with the node) or another zqleague is waited
// for before the command gives up.
inline constexpr std::chrono::seconds kBusyWait{60};

// Puts files into binkd's outbound, each attached to a node with a "^" line (binkd
// deletes the file once it is sent). While the node's .bsy flag is ours no mailer
// starts a session with it, so the .flo never changes under binkd; the packet reaches
// its final name (written beside it and renamed) before its line is added, and the .flo
// is replaced whole, so binkd never sees half a packet or half a line.
class Outbound {
 public:
  Outbound(std::filesystem::path outbound, std::uint16_t defaultZone,
           std::chrono::milliseconds busyWait = kBusyWait);

  // Writes `bytes` as a file in the outbound whose name is the 8-hex-digit `stem` with
  // the extension .zql (another stem when that name holds other bytes) and attaches it
  // to `to`. Attaching the same bytes again adds no second line. Returns the path.
  std::filesystem::path Attach(const FtnAddress& to, std::string stem, std::string_view bytes);

 private:
  std::filesystem::path outbound_;
  std::uint16_t defaultZone_;
  std::chrono::milliseconds busyWait_;
};

// The league packets binkd left in `inbound`: regular files named *.zql, or *.zql.N
// as binkd renames a second file of the same name, in name order.
std::vector<std::filesystem::path> InboundPackets(const std::filesystem::path& inbound);

// Moves a rejected packet into `bad` (created when missing) under its own name, or with
// .1, .2 ... added when that is taken; never overwrites. Returns the new path.
std::filesystem::path MoveToBad(const std::filesystem::path& packet,
                                const std::filesystem::path& bad);

// Removes a tossed packet; a file already gone is no failure.
void RemovePacket(const std::filesystem::path& packet);

// One zqleague at a time on a store: an exclusive lock on its lock file, held while
// this lives.
class RunLock {
 public:
  RunLock(const std::filesystem::path& store, std::chrono::milliseconds wait = kBusyWait);

 private:
  UniqueFd fd_;
};

// The log: each line with its time appended in one write, and shown on standard error.
class Log {
 public:
  Log(std::filesystem::path file, std::string command, std::FILE* echo);
  void Line(const std::string& text);

 private:
  std::filesystem::path file_;
  std::string command_;
  std::FILE* echo_;
  bool failed_ = false;
};

// 32 hex digits of a BLAKE2b digest: names packets apart.
std::string Digest(std::string_view bytes);

// Reads a file whole (up to `limit` bytes and one more, so a larger file shows) under
// a shared lock, through the files layer; throws LeagueFailure.
std::string ReadFileBytes(const std::filesystem::path& path, std::size_t limit);
// Replaces a file whole through the files layer; throws LeagueFailure.
void ReplaceFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace zq::league
