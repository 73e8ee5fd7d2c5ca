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

#include <optional>

#include "league/ftn_address.h"
#include "league/league_files.h"
#include "os/unique_fd.h"

namespace zq::league {

// How long another zqleague is waited for before the command gives up, and a busy flag
// (a mailer's session with the node) before the file waits for the next run.
inline constexpr std::chrono::seconds kBusyWait{60};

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

// Puts files into binkd's outbound, each attached to a node with a "^" line (binkd
// deletes the file once it is sent). While the node's .bsy flag is ours no mailer
// starts a session with it, so the .flo never changes under binkd; the packet reaches
// its final name (written beside it and renamed, or linked) before its line is added,
// and the .flo is replaced whole, so binkd never sees half a packet or half a line.
class Outbound {
 public:
  Outbound(std::filesystem::path outbound, std::uint16_t defaultZone);

  // Writes `bytes` as a file in the outbound whose name is the 8-hex-digit `stem` with
  // the extension .zql (another stem when that name holds other bytes) and attaches it
  // to `to`, in place of any league file still waiting for `to`: its line goes from the
  // .flo and its file from the disk. Other lines of the .flo (other programs' files,
  // lines binkd marked sent, comments) stay as they are. Attaching the same bytes again
  // adds no second line. `source`, when given, is a file that holds `bytes`: it is
  // linked, not copied. Returns the path, or nothing when the node's flag is held by a
  // live process (nothing is changed then).
  std::optional<std::filesystem::path> Attach(const FtnAddress& to, std::string stem,
                                              std::string_view bytes,
                                              const std::filesystem::path& source = {});

 private:
  std::filesystem::path outbound_;
  std::uint16_t defaultZone_;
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

// What a zqleague killed in the middle of its work left in `directory`: files written
// beside their final names (NAME.zqXXXXXXXX.tmp), busy flags not yet linked to their
// names (NAME.bsy.PID.new, of a PID that is gone), dead flags moved aside
// (NAME.bsy.XXXXXXXXXXXX.dead) and tables not yet linked (zqleague-tableXXXXXXXX), once
// they are older than `age` (so that another zqleague's work in progress stays).
// Returns how many went.
std::size_t SweepLeftovers(const std::filesystem::path& directory, std::chrono::seconds age);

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

}  // namespace zq::league
