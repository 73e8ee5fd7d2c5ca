/*
 * Moves packets between the league and the mailer's directories, and holds the run lock, the log
 * and the file helpers for that work. Attach puts a packet into the outbound and lists it in the
 * node's flow file while the node's busy flag is held. On the way in, InboundPackets lists
 * candidates, and each can end in RemovePacket or MoveToBad. File errors reach callers as
 * LeagueFailure, except in Log, which reports its own and carries on.
 */
#include "league/spool.h"

#include <fcntl.h>
#include <sodium.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <thread>

#include "league/failure.h"
#include "platform/failures.h"

namespace zq::league {

namespace {

namespace fs = std::filesystem;

// The pause between tries, for the busy flag and the run lock alike.
constexpr auto kRetry = std::chrono::milliseconds(100);

// Reads errno, so call it straight after the failed call, before anything else can change it.
std::string ErrnoText(const fs::path& path, const char* doing) {
  return path.string() + ": " + doing + ": " + std::strerror(errno);
}

void MakeDirectories(const fs::path& directory) {
  std::error_code error;
  fs::create_directories(directory, error);
  if (error) throw LeagueFailure(directory.string() + ": cannot be created: " + error.message());
}

// Changes ASCII letters only, so the locale has no say in which names match.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Takes a name ending in .zql in either case, with an optional numeric suffix such as MoveToBad
// adds. "AB12.ZQL" and "ab12.zql.3" pass; ".zql", "ab12.zql." and "ab12.zql.tmp" do not.
bool IsPacketName(const std::string& name) {
  const std::string lower = Lower(name);
  const std::size_t dot = lower.find(".zql");
  if (dot == std::string::npos || dot == 0) return false;
  const std::string rest = lower.substr(dot + 4);
  if (rest.empty()) return true;
  if (rest.size() < 2 || rest[0] != '.') return false;
  return std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The node's busy flag, held while this lives. Made as a mailer makes it, so binkd
// leaves the node alone meanwhile.
class BusyFlag {
 public:
  // Tries at least once, even with a wait of zero. If it throws, the destructor does not run, so a
  // flag that belongs to another process is never removed here.
  BusyFlag(fs::path path, std::chrono::milliseconds wait) : path_(std::move(path)) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
      // O_EXCL lets only one process create the flag; EEXIST means that somebody else holds the
      // node.
      UniqueFd fd(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
      if (fd.Valid()) {
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::write(fd.Get(), pid.data(), pid.size()) < 0) {
          // The flag stands as an empty file; its content is only informative.
        }
        return;
      }
      if (errno != EEXIST) throw LeagueFailure(ErrnoText(path_, "the busy flag cannot be made"));
      if (std::chrono::steady_clock::now() >= deadline) {
        throw LeagueFailure(path_.string() +
                            ": the node is busy (a mailer session, or a flag left behind); "
                            "nothing was attached, try again later");
      }
      std::this_thread::sleep_for(kRetry);
    }
  }
  ~BusyFlag() { ::unlink(path_.c_str()); }
  BusyFlag(const BusyFlag&) = delete;
  BusyFlag& operator=(const BusyFlag&) = delete;

 private:
  fs::path path_;
};

// A missing flow file counts as an empty list, so the first attachment starts a new one.
std::string ReadIfThere(const fs::path& path) {
  std::error_code error;
  if (!fs::exists(path, error)) return "";
  return ReadFileBytes(path, 16 * 1024 * 1024);
}

}  // namespace

Outbound::Outbound(fs::path outbound, std::uint16_t defaultZone, std::chrono::milliseconds busyWait)
    : outbound_(std::move(outbound)), defaultZone_(defaultZone), busyWait_(busyWait) {}

// The order matters: the flag first, then the packet, then the line that names it. A line written
// before its file would point the mailer at nothing. The flag is held until return, which keeps
// the reading and rewriting of the list in one piece.
fs::path Outbound::Attach(const FtnAddress& to, std::string stem, std::string_view bytes) {
  const fs::path flo = FloPath(outbound_, defaultZone_, to);
  MakeDirectories(flo.parent_path());
  const BusyFlag busy(BusyPath(outbound_, defaultZone_, to), busyWait_);
  fs::path file;
  // A name is taken if it is free or already holds these same bytes. Otherwise the stem becomes 8
  // hex digits hashed from the old stem and the bytes, so a different packet still waiting is not
  // overwritten, and attaching the same packet again walks through the same names.
  for (;;) {
    file = flo.parent_path() / (stem + ".zql");
    std::error_code error;
    if (!fs::exists(file, error) || ReadFileBytes(file, bytes.size() + 1) == bytes) break;
    stem = Digest(stem + std::string(bytes)).substr(0, 8);
  }
  ReplaceFile(file, bytes);
  // The leading ^ asks the mailer to delete the file once it is sent. The path is absolute because
  // the mailer may run in another working directory.
  const std::string line = "^" + fs::absolute(file).string();
  std::string list = ReadIfThere(flo);
  // Looks for the same line in the list, with or without a CR at its end, so that attaching a
  // packet twice lists it once. A last line without LF is compared too.
  for (std::size_t start = 0; start < list.size();) {
    std::size_t end = list.find('\n', start);
    if (end == std::string::npos) end = list.size();
    std::string_view existing(list.data() + start, end - start);
    if (!existing.empty() && existing.back() == '\r') existing.remove_suffix(1);
    if (existing == line) return file;
    start = end + 1;
  }
  // Without this, a list whose last line lacks its LF would run together with the new line and
  // spoil both entries.
  if (!list.empty() && list.back() != '\n') list += '\n';
  ReplaceFile(flo, list + line + "\n");
  return file;
}

std::vector<fs::path> InboundPackets(const fs::path& inbound) {
  std::error_code error;
  fs::directory_iterator entries(inbound, error);
  if (error)
    throw LeagueFailure(inbound.string() + ": the inbound cannot be read: " + error.message());
  std::vector<fs::path> packets;
  for (const fs::directory_entry& entry : entries) {
    // An entry that cannot be examined, perhaps because it has just gone, is passed over and does
    // not stop the listing.
    std::error_code statError;
    if (entry.is_regular_file(statError) && IsPacketName(entry.path().filename().string())) {
      packets.push_back(entry.path());
    }
  }
  // A directory is read in no particular order; sorting makes each run take the same packets in
  // the same order.
  std::sort(packets.begin(), packets.end());
  return packets;
}

// Keeps the packet's own name if it is free, else adds a number: with a.zql and a.zql.1 taken, the
// packet becomes a.zql.2. Returns the path it ended up at.
fs::path MoveToBad(const fs::path& packet, const fs::path& bad) {
  MakeDirectories(bad);
  const std::string name = packet.filename().string();
  for (int n = 0; n < 10000; ++n) {
    const fs::path target = bad / (n == 0 ? name : name + "." + std::to_string(n));
    // RENAME_NOREPLACE makes the kernel refuse a taken name with EEXIST, where a plain rename
    // would silently replace an earlier bad packet.
    if (::renameat2(AT_FDCWD, packet.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      return target;
    }
    if (errno == EEXIST) continue;
    if (errno == EXDEV) {
      // Another file system: a copy that reaches the disk, and only then the original goes.
      std::error_code error;
      // Across file systems the rename fails with EXDEV whether or not the name is taken, so that
      // has to be looked up here.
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
  // A packet that is already gone counts as removed.
  if (::unlink(packet.c_str()) != 0 && errno != ENOENT) {
    throw LeagueFailure(ErrnoText(packet, "the tossed packet cannot be removed"));
  }
}

// The lock belongs to the open descriptor, not to the file's existence. The kernel drops it when
// the process ends, however it ends, so a lock file left on disk blocks nobody.
RunLock::RunLock(const fs::path& store, std::chrono::milliseconds wait) {
  MakeDirectories(store);
  const fs::path path = store / "zqleague.lock";
  fd_.Reset(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (!fd_.Valid()) throw LeagueFailure(ErrnoText(path, "the lock file cannot be opened"));
  const auto deadline = std::chrono::steady_clock::now() + wait;
  // LOCK_NB with a pause, rather than a blocking flock, is what lets the wait end at the deadline.
  while (RetryOnInterrupt([&] { return ::flock(fd_.Get(), LOCK_EX | LOCK_NB); }) != 0) {
    if (errno != EWOULDBLOCK) throw LeagueFailure(ErrnoText(path, "cannot be locked"));
    if (std::chrono::steady_clock::now() >= deadline) {
      throw LeagueFailure(path.string() + ": another zqleague is still running");
    }
    std::this_thread::sleep_for(kRetry);
  }
}

Log::Log(fs::path file, std::string command, std::FILE* echo)
    : file_(std::move(file)), command_(std::move(command)), echo_(echo) {}

// The echo goes out first and without the time stamp, so it appears even when the file cannot be
// written. After one failure failed_ keeps later lines away from the file; an empty path means
// there is no log file at all.
void Log::Line(const std::string& text) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  const std::string line = std::string(stamp) + " zqleague " + command_ + ": " + text + "\n";
  if (echo_ != nullptr) std::fputs(("zqleague " + command_ + ": " + text + "\n").c_str(), echo_);
  if (file_.empty() || failed_) return;
  try {
    MakeDirectories(file_.parent_path());
    PosixFiles files(file_.parent_path());
    files.Append(file_.filename().string(), line, kNoLocation);
  } catch (const RuntimeFailure& failure) {
    // Said once, on standard error; the command goes on and its status tells the rest.
    failed_ = true;
    if (echo_ != nullptr) {
      std::fputs(("zqleague: " + FileFailureText(file_.string(), failure.number) +
                  "; the log is not written\n")
                     .c_str(),
                 echo_);
    }
  } catch (const LeagueFailure& failure) {
    failed_ = true;
    if (echo_ != nullptr) {
      std::fputs(
          ("zqleague: " + std::string(failure.what()) + "; the log is not written\n").c_str(),
          echo_);
    }
  }
}

// An unkeyed 16-byte BLAKE2b hash as 32 lower-case hex digits, high half of each byte first: 0xA7
// gives "a7". Attach uses the first 8 digits as a file stem.
std::string Digest(std::string_view bytes) {
  std::array<unsigned char, 16> digest{};
  crypto_generichash(digest.data(), digest.size(),
                     reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr,
                     0);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char byte : digest) {
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  }
  return text;
}

std::string ReadFileBytes(const fs::path& path, std::size_t limit) {
  try {
    // PosixFiles is opened on the directory and given the bare file name, so the path is split
    // here and in ReplaceFile.
    PosixFiles files(path.parent_path());
    return files.ReadAll(path.filename().string(), kNoLocation, limit + 1);
  } catch (const RuntimeFailure& failure) {
    throw LeagueFailure(FileFailureText(path.string(), failure.number));
  }
}

void ReplaceFile(const fs::path& path, std::string_view bytes) {
  try {
    PosixFiles files(path.parent_path());
    files.Replace(path.filename().string(), bytes, kNoLocation);
  } catch (const RuntimeFailure& failure) {
    // Turns the platform's failure into a LeagueFailure that names the full path, so that callers
    // have one type to catch.
    throw LeagueFailure(FileFailureText(path.string(), failure.number));
  }
}

}  // namespace zq::league
