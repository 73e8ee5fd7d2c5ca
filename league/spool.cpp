#include "league/spool.h"

#include <fcntl.h>
#include <signal.h>
#include <sodium.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <thread>
#include <utility>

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

// The moment the system started, in seconds since 1970: a flag older than that was
// left by a process of an earlier boot, whatever PID it names.
std::int64_t BootTime() {
  timespec now{};
  timespec up{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  ::clock_gettime(CLOCK_BOOTTIME, &up);
  return static_cast<std::int64_t>(now.tv_sec) - static_cast<std::int64_t>(up.tv_sec);
}

std::string RandomName() {
  std::random_device random;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name;
  for (int i = 0; i < 12; ++i) name += kHex[random() & 15];
  return name;
}

enum class Holder { kThisOne, kAnother, kUnknown };

// Whether the flag at `path` is the file `inode` and holds `content`; kUnknown when that
// could not be read.
Holder HolderOf(const fs::path& path, ino_t inode, std::string_view content) {
  UniqueFd fd(RetryOnInterrupt(
      [&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC); }));
  if (!fd.Valid()) return errno == ENOENT ? Holder::kAnother : Holder::kUnknown;
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) return Holder::kUnknown;
  if (info.st_ino != inode) return Holder::kAnother;
  char text[64] = {};
  const ssize_t got = RetryOnInterrupt([&] { return ::read(fd.Get(), text, sizeof text - 1); });
  if (got < 0) return Holder::kUnknown;
  return std::string_view(text, static_cast<std::size_t>(got)) == content ? Holder::kThisOne
                                                                          : Holder::kAnother;
}

bool HoldsFlag(const fs::path& path, ino_t inode, std::string_view content) {
  return HolderOf(path, inode, content) == Holder::kThisOne;
}

// Moves a flag left by a dead process out of the way, under a lock that other zqleagues
// taking over a flag in that directory wait for. What was moved is checked (the same
// file, with the same bytes): a flag that binkd removed and another process made anew
// meanwhile goes back. True when the name is free to try again.
bool ClearDeadFlag(const fs::path& path) {
  // Takeovers in one directory are made one at a time (a lock on the directory itself):
  // a zqleague that read the dead flag a moment ago must not move the flag that another
  // has made since.
  const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
  UniqueFd directory(
      RetryOnInterrupt([&] { return ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (!directory.Valid() ||
      RetryOnInterrupt([&] { return ::flock(directory.Get(), LOCK_EX); }) != 0) {
    return false;
  }
  UniqueFd fd(RetryOnInterrupt(
      [&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC); }));
  if (!fd.Valid()) return errno == ENOENT;
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  char text[64] = {};
  const ssize_t got = RetryOnInterrupt([&] { return ::read(fd.Get(), text, sizeof text - 1); });
  long pid = 0;
  for (ssize_t i = 0; i < got; ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      pid = std::strtol(text + i, nullptr, 10);
      break;
    }
    if (text[i] != ' ' && text[i] != '\t') break;
  }
  // EPERM is a live process of another user (binkd as ftn): only ESRCH means gone. A
  // flag that names no process is one its maker has not written yet, unless it has
  // stood so for longer than any maker takes: then its maker died in between.
  const bool dead =
      pid > 0 && pid <= 4194304 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  const bool abandoned = pid == 0 && info.st_mtime < now - kBusyWait.count();
  if (!dead && !abandoned && info.st_mtime >= BootTime()) return false;
  const fs::path aside = path.string() + "." + RandomName() + ".dead";
  if (::rename(path.c_str(), aside.c_str()) != 0) return errno == ENOENT;
  // The same file (an inode number alone may be that of a new file made since) with the
  // same bytes: the dead flag itself.
  if (HoldsFlag(aside, info.st_ino, std::string_view(text, got > 0 ? got : 0))) {
    ::unlink(aside.c_str());
    return true;
  }
  // Another process had taken the name over already: its flag goes back.
  if (::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
    ::unlink(aside.c_str());
  }
  return false;
}

std::string ReadIfThere(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 && errno == ENOENT) return "";
  return ReadFileBytes(path, 64 * 1024 * 1024);
}

bool IsHexStem(std::string_view text) {
  return text.size() == 8 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// A "^" line of the .flo naming a league file (8 hex digits .zql) in `directory`: a file
// that zqleague attached and binkd has not sent yet.
std::optional<fs::path> LeagueFileOf(std::string_view line, const fs::path& directory) {
  if (line.size() < 2 || line[0] != '^') return std::nullopt;
  const fs::path file = fs::path(std::string(line.substr(1))).lexically_normal();
  const std::string name = file.filename().string();
  if (file.parent_path() != directory || name.size() != 12 || name.substr(8) != ".zql" ||
      !IsHexStem(std::string_view(name).substr(0, 8))) {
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

bool Exists(const fs::path& file) {
  struct stat info {};
  return ::lstat(file.c_str(), &info) == 0;
}

}  // namespace

std::optional<BusyFlag> BusyFlag::Take(const fs::path& path) {
  // The flag is written whole under a name of its own and then linked to its name, which
  // fails as O_EXCL does when a flag is there: so no flag of ours is ever seen empty, and
  // a kill at any moment leaves none that names no process.
  const std::string pid = std::to_string(::getpid()) + "\n";
  const fs::path draft = path.string() + "." + std::to_string(::getpid()) + ".new";
  {
    UniqueFd fd(RetryOnInterrupt([&] {
      return ::open(draft.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    }));
    if (!fd.Valid()) throw LeagueFailure(ErrnoText(path, "the busy flag cannot be made"));
    if (RetryOnInterrupt([&] { return ::write(fd.Get(), pid.data(), pid.size()); }) !=
        static_cast<ssize_t>(pid.size())) {
      const std::string failure = ErrnoText(path, "the busy flag cannot be written");
      ::unlink(draft.c_str());
      throw LeagueFailure(failure);
    }
  }
  struct stat info {};
  if (::stat(draft.c_str(), &info) != 0) {
    ::unlink(draft.c_str());
    throw LeagueFailure(ErrnoText(path, "the busy flag cannot be made"));
  }
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (::link(draft.c_str(), path.c_str()) == 0) {
      ::unlink(draft.c_str());
      return BusyFlag(path, info.st_ino);
    }
    if (errno != EEXIST) {
      const std::string failure = ErrnoText(path, "the busy flag cannot be made");
      ::unlink(draft.c_str());
      throw LeagueFailure(failure);
    }
    if (!ClearDeadFlag(path)) break;
  }
  ::unlink(draft.c_str());
  return std::nullopt;
}

BusyFlag::BusyFlag(BusyFlag&& other) noexcept
    : path_(std::move(other.path_)), inode_(std::exchange(other.inode_, 0)) {}

BusyFlag::~BusyFlag() {
  if (inode_ == 0) return;
  // Only this process's own flag goes: never one another process holds by now. Where
  // the flag cannot be read (a failing disk), it goes all the same: a flag left behind
  // would keep binkd from the node, and another's in its place is the less likely.
  const std::string pid = std::to_string(::getpid()) + "\n";
  Holder holder = Holder::kUnknown;
  for (int attempt = 0; attempt < 3 && holder == Holder::kUnknown; ++attempt) {
    holder = HolderOf(path_, inode_, pid);
  }
  if (holder == Holder::kAnother) return;
  // A failed unlink is tried again: a flag left with this PID would keep binkd from the
  // node until the next zqleague takes it over.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (::unlink(path_.c_str()) == 0 || errno == ENOENT) return;
  }
}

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
    const std::string_view raw(list.data() + start, end - start);
    std::string_view existing = raw;
    while (!existing.empty() && (existing.back() == '\n' || existing.back() == '\r')) {
      existing.remove_suffix(1);
    }
    start = end;
    if (existing == line) {
      listed = true;
    } else if (const auto old = LeagueFileOf(existing, directory)) {
      withdrawn.push_back(*old);
      continue;
    }
    kept += raw;
  }
  if (listed && withdrawn.empty()) return file;
  if (!kept.empty() && kept.back() != '\n') kept += '\n';
  if (!listed) kept += line + "\n";
  ReplaceFile(flo, kept);
  // Only once no line names them: a file binkd has sent already is gone, which is well.
  for (const fs::path& old : withdrawn) {
    if (old != file) ::unlink(old.c_str());
  }
  return file;
}

std::size_t SweepLeftovers(const fs::path& directory, std::chrono::seconds age) {
  const auto hexOf = [](std::string_view text, std::size_t size) {
    return text.size() == size && std::all_of(text.begin(), text.end(), [](char c) {
             return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
  };
  const auto endsWith = [](std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
  };
  const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr)) - age.count();
  std::size_t swept = 0;
  std::error_code error;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    const std::string_view view(name);
    bool ours = false;
    if (endsWith(view, ".tmp") && view.size() > 15) {
      ours =
          view.substr(view.size() - 15, 3) == ".zq" && hexOf(view.substr(view.size() - 12, 8), 8);
    } else if (endsWith(view, ".new")) {
      const std::size_t at = view.rfind(".bsy.");
      if (at != std::string_view::npos) {
        const std::string pid(view.substr(at + 5, view.size() - at - 9));
        ours = !pid.empty() && pid.size() < 10 &&
               std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
               ::kill(static_cast<pid_t>(std::stol(pid)), 0) != 0 && errno == ESRCH;
      }
    } else if (endsWith(view, ".dead")) {
      const std::size_t at = view.rfind(".bsy.");
      ours = at != std::string_view::npos && hexOf(view.substr(at + 5, view.size() - at - 10), 12);
    } else if (view.starts_with("zqleague-table")) {
      ours = hexOf(view.substr(14), 8);
    }
    struct stat info {};
    if (!ours || ::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_mtime >= before) {
      continue;
    }
    if (::unlink(it->path().c_str()) == 0) ++swept;
  }
  return swept;
}

std::vector<fs::path> InboundPackets(const fs::path& inbound) {
  std::error_code error;
  std::vector<fs::path> packets;
  // A listing that a signal interrupted is made again.
  for (int attempt = 0; attempt < 10; ++attempt) {
    error.clear();
    packets.clear();
    fs::directory_iterator entries(inbound, error);
    for (fs::directory_iterator end; !error && entries != end; entries.increment(error)) {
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

RunLock::RunLock(const fs::path& store, std::chrono::milliseconds wait) {
  MakeDirectories(store);
  const fs::path path = store / "zqleague.lock";
  fd_ = OpenRegular(path, O_RDWR | O_CREAT, 0644);
  const auto deadline = std::chrono::steady_clock::now() + wait;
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
    AppendToFile(file_, line);
  } catch (const LeagueFailure& failure) {
    // Said once, on standard error; the command goes on and its status tells the rest.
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

}  // namespace zq::league
