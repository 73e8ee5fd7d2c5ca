#include "os/watch_console.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "os/wait_set.h"
#include "platform/clock.h"
#include "platform/watch_protocol.h"

namespace zq {
namespace {

// The longest the watchers go unread while the game computes without waiting.
constexpr std::chrono::milliseconds kLook{50};
constexpr int kMostWatchers = 8;
// Keys a watcher sent that the game has not taken yet; more are dropped.
constexpr std::size_t kMostKeys = 256;
// The kernel's buffer for each watcher (which it doubles): with the one screen kept here,
// well under 64 KB.
constexpr int kSendBuffer = 16 * 1024;

std::string UserName(uid_t uid) {
  std::array<char, 4096> buffer;
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
    return std::string(found->pw_name) + " (uid " + std::to_string(uid) + ")";
  }
  return "uid " + std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  std::array<char, 4096> buffer;
  group entry{};
  group* found = nullptr;
  if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
    return std::string(found->gr_name);
  }
  return "gid " + std::to_string(gid);
}

// Whether the user's groups, as the system's user and group databases give them, include
// `wanted`.
bool UserInGroup(uid_t uid, gid_t wanted) {
  std::array<char, 4096> buffer;
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return false;
  if (found->pw_gid == wanted) return true;
  std::vector<gid_t> groups(64);
  int count = static_cast<int>(groups.size());
  while (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) == -1) {
    if (count <= static_cast<int>(groups.size())) return false;
    groups.resize(static_cast<std::size_t>(count));
  }
  groups.resize(static_cast<std::size_t>(count));
  return std::find(groups.begin(), groups.end(), wanted) != groups.end();
}

std::string ErrorText() {
  return std::strerror(errno);
}

}  // namespace

WatchConsole::WatchConsole(std::unique_ptr<Console> inner, std::string directory,
                           SysopLines& sysopLines)
    : inner_(std::move(inner)), directory_(std::move(directory)), sysopLines_(sysopLines) {}

WatchConsole::~WatchConsole() {
  watchers_.clear();
  listener_.Reset();
  if (watchDir_.Valid() && !socketName_.empty()) {
    ::unlinkat(watchDir_.Get(), socketName_.c_str(), 0);
    // Nothing is left behind once the last game has gone: the directory goes with its last
    // socket (another game's keeps it).
    ::rmdir((directory_ + "/watch").c_str());
  }
}

void WatchConsole::Show(const TextScreen& screen) {
  inner_->Show(screen);
  screen_ = &screen;
}

void WatchConsole::SessionKnown(const ConsoleSession& session) {
  inner_->SessionKnown(session);
  session_ = session;
  started_ = static_cast<long long>(std::time(nullptr));
  offerPending_ = !session.localMode;
}

bool WatchConsole::Complain(const std::string& why) {
  sysopLines_.Write("ZQ-3: the sysop's view is not offered for watching: " + why + ".");
  return false;
}

void WatchConsole::Offer() {
  // A game that ends removes the directory once no socket is left in it; when that comes
  // between making the directory and binding in it, it is made again.
  for (int attempt = 1; OfferOnce(attempt == 3); ++attempt) {
  }
}

bool WatchConsole::OfferOnce(bool lastAttempt) {
  struct stat game {};
  if (::stat(directory_.c_str(), &game) != 0) return Complain(directory_ + ": " + ErrorText());
  gameGroup_ = game.st_gid;
  const std::string dirPath = directory_ + "/watch";
  // Made in a directory that passes its group on (set-group-ID), the directory has the game
  // directory's group from the start, and may be open to it from the start; elsewhere it is
  // this user's alone until it has that group.
  const mode_t makeMode = (game.st_mode & S_ISGID) != 0 ? 0770 : 0700;
  const bool made = ::mkdir(dirPath.c_str(), makeMode) == 0;
  if (!made && errno != EEXIST) return Complain(dirPath + " cannot be made: " + ErrorText());
  UniqueFd dir(::open(dirPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir.Valid()) {
    if (errno == ENOENT && !lastAttempt) return true;
    return Complain(dirPath + " cannot be opened: " + ErrorText());
  }
  struct stat watch {};
  if (::fstat(dir.Get(), &watch) != 0) return Complain(dirPath + ": " + ErrorText());
  if (watch.st_uid != 0 && watch.st_uid != game.st_uid && watch.st_uid != ::geteuid()) {
    return Complain(dirPath + " belongs to " + UserName(watch.st_uid));
  }
  if (made) {
    // The game directory's group may watch too, when this user can give it the directory.
    // What is right already is left as it is, and what is changed is not looked at again:
    // a change refused leaves the directory as it was. (The set-group-ID bit that the
    // system withholds from a user outside the group changes nothing below: such a user
    // cannot give the socket that group either.)
    bool grouped = watch.st_gid == gameGroup_;
    if (!grouped && ::fchown(dir.Get(), static_cast<uid_t>(-1), gameGroup_) == 0) {
      grouped = true;
      watch.st_gid = gameGroup_;
    }
    const mode_t wanted = grouped ? 02770 : 0700;
    if ((watch.st_mode & 07777) != wanted && ::fchmod(dir.Get(), wanted) == 0) {
      watch.st_mode = (watch.st_mode & ~mode_t{07777}) | wanted;
    }
  }
  if ((watch.st_mode & S_IRWXO) != 0) return Complain(dirPath + " is open to every user");
  if ((watch.st_mode & S_IRWXG) != 0 && watch.st_gid != gameGroup_) {
    return Complain(dirPath + " is open to group " + GroupName(watch.st_gid) +
                    ", not the game directory's");
  }

  pid_ = ::getpid();
  const std::string name = std::to_string(session_.node) + "-" + std::to_string(pid_);
  const std::string path = dirPath + "/" + name;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return Complain(path + " is too long a name");
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!listener.Valid()) return Complain("no socket: " + ErrorText());
  const auto bound = [&] {
    return ::bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  };
  bool isBound = bound();
  // A socket of an earlier game with this process id is that game's no longer.
  struct stat old {};
  if (!isBound && errno == EADDRINUSE &&
      ::fstatat(dir.Get(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(old.st_mode)) {
    ::unlinkat(dir.Get(), name.c_str(), 0);
    isBound = bound();
  }
  if (!isBound) {
    if (errno == ENOENT && !lastAttempt) return true;
    return Complain(path + " cannot be made: " + ErrorText());
  }
  socketName_ = name;
  watchDir_ = std::move(dir);
  // The game directory's group reaches the socket through it; in a directory of that
  // group that passes its group on (set-group-ID) the socket has it already, and a user
  // outside it failing to give it changes nothing.
  if ((watch.st_mode & S_ISGID) == 0 || watch.st_gid != gameGroup_) {
    [[maybe_unused]] const int grouped = ::fchownat(
        watchDir_.Get(), name.c_str(), static_cast<uid_t>(-1), gameGroup_, AT_SYMLINK_NOFOLLOW);
  }
  if (::fchmodat(watchDir_.Get(), name.c_str(), 0660, 0) != 0 ||
      ::listen(listener.Get(), kMostWatchers) != 0) {
    return Complain(path + ": " + ErrorText());
  }
  listener_ = std::move(listener);
  return false;
}

std::string WatchConsole::SocketPath() const {
  if (!listener_.Valid()) return {};
  return directory_ + "/watch/" + socketName_;
}

int WatchConsole::Watchers() const {
  return static_cast<int>(std::count_if(watchers_.begin(), watchers_.end(),
                                        [](const auto& watcher) { return watcher->attached; }));
}

void WatchConsole::Present() {
  inner_->Present();
  if (offerPending_) {
    offerPending_ = false;
    Offer();
  }
  if (watchers_.empty() || screen_ == nullptr) return;
  if (sentScreen_ == screen_ && sentGeneration_ == screen_->Generation()) return;
  sentScreen_ = screen_;
  sentGeneration_ = screen_->Generation();
  for (std::size_t i = watchers_.size(); i-- > 0;) {
    Watcher& watcher = *watchers_[i];
    if (!watcher.attached) continue;
    if (!watcher.out.empty()) {
      watcher.behind = true;
      continue;
    }
    SendScreen(watcher);
    if (!Write(watcher)) Drop(i);
  }
}

void WatchConsole::SendScreen(Watcher& watcher) {
  watcher.out += ScreenFrame(*screen_);
  watcher.behind = false;
}

std::optional<Key> WatchConsole::PollKey() {
  if (auto key = inner_->PollKey()) return key;
  if (!listener_.Valid()) return std::nullopt;
  if (keys_.empty()) Look();
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

ConsoleWaits WatchConsole::WaitDescriptors() const {
  innerWait_ = inner_->WaitDescriptor();
  if (!listener_.Valid()) return {innerWait_, -1, -1};
  return {innerWait_, listener_.Get(), watchers_.empty() ? -1 : watchersWait_.Get()};
}

void WatchConsole::WaitedOn(std::uint32_t woken) {
  if (innerWait_ != -1) inner_->Waited(Woke(woken, 0));
  if (!listener_.Valid()) return;
  listenerReady_ = listenerReady_ || Woke(woken, 1);
  watchersReady_ = watchersReady_ || (!watchers_.empty() && Woke(woken, 2));
  // Neither a new watcher nor a watcher came: the socket is next looked at after a wait
  // that it wakes, or after kLook of computing.
  if (!listenerReady_ && !watchersReady_) nextLook_ = std::chrono::steady_clock::now() + kLook;
}

bool WatchConsole::YieldsKeys() const {
  return listener_.Valid() || inner_->YieldsKeys();
}

void WatchConsole::Look() {
  if (!listenerReady_ && !watchersReady_) {
    const auto now = std::chrono::steady_clock::now();
    if (now < nextLook_) return;
    nextLook_ = now + kLook;
    std::array<pollfd, 2> ready{pollfd{listener_.Get(), POLLIN, 0},
                                pollfd{watchers_.empty() ? -1 : watchersWait_.Get(), POLLIN, 0}};
    if (::poll(ready.data(), ready.size(), 0) <= 0) return;
    listenerReady_ = ready[0].revents != 0;
    watchersReady_ = ready[1].revents != 0;
  }
  if (listenerReady_) {
    listenerReady_ = false;
    Accept();
  }
  if (watchersReady_) {
    watchersReady_ = false;
    Serve();
  }
}

void WatchConsole::Serve() {
  std::array<epoll_event, kMostWatchers> events;
  const int ready =
      ::epoll_wait(watchersWait_.Get(), events.data(), static_cast<int>(events.size()), 0);
  for (int i = 0; i < ready; ++i) {
    const int fd = events[static_cast<std::size_t>(i)].data.fd;
    const auto found = std::find_if(watchers_.begin(), watchers_.end(),
                                    [&](const auto& watcher) { return watcher->fd.Get() == fd; });
    if (found == watchers_.end()) continue;
    const auto index = static_cast<std::size_t>(found - watchers_.begin());
    Watcher& watcher = **found;
    const bool alive = Read(watcher) && Write(watcher);
    if (!alive) Drop(index);
  }
}

std::string WatchConsole::Refusal(uid_t uid) const {
  if (uid == 0 || uid == ::geteuid() || UserInGroup(uid, gameGroup_)) return {};
  return std::string(kRefusalStart) + UserName(uid) +
         " is neither root, the game's user nor in group " + GroupName(gameGroup_) +
         " of the game directory\n";
}

void WatchConsole::Accept() {
  for (;;) {
    UniqueFd fd(::accept4(listener_.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!fd.Valid()) return;
    ucred peer{};
    socklen_t size = sizeof peer;
    std::string refusal;
    if (::getsockopt(fd.Get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
      refusal = std::string(kRefusalStart) + "the watcher's credentials cannot be read\n";
    } else {
      refusal = Refusal(peer.uid);
    }
    if (refusal.empty() && static_cast<int>(watchers_.size()) >= kMostWatchers) {
      refusal = std::string(kRefusalStart) + std::to_string(kMostWatchers) +
                " watchers are connected to this game already\n";
    }
    if (!refusal.empty()) {
      // One line into an empty buffer always fits; the watcher is hung up on at once.
      ::send(fd.Get(), refusal.data(), refusal.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      continue;
    }
    const int buffer = kSendBuffer;
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    auto watcher = std::make_unique<Watcher>();
    watcher->fd = std::move(fd);
    watcher->out = HelloLine(
        {kWatchProtocolVersion, session_.node, static_cast<long>(pid_), started_, session_.caller});
    if (!watchersWait_.Valid()) {
      try {
        watchersWait_ = WaitSet().Release();
      } catch (const std::system_error&) {
        continue;
      }
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = watcher->fd.Get();
    if (::epoll_ctl(watchersWait_.Get(), EPOLL_CTL_ADD, watcher->fd.Get(), &event) != 0) continue;
    watchers_.push_back(std::move(watcher));
    if (!Write(*watchers_.back())) Drop(watchers_.size() - 1);
  }
}

bool WatchConsole::Read(Watcher& watcher) {
  std::array<char, 256> chunk;
  const ssize_t got = ::recv(watcher.fd.Get(), chunk.data(), chunk.size(), MSG_DONTWAIT);
  if (got == 0) return false;
  if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  watcher.in.append(chunk.data(), static_cast<std::size_t>(got));
  std::size_t at = 0;
  for (; at + 2 <= watcher.in.size(); at += 2) {
    const WatcherRecord record = ParseRecord(watcher.in[at], watcher.in[at + 1]);
    if (record.kind == WatcherRecord::Kind::kAttach) {
      // A watcher of another version has already been told by the hello; it is hung up on.
      if (record.version != kWatchProtocolVersion) return false;
      if (!watcher.attached && screen_ != nullptr) {
        watcher.attached = true;
        if (watcher.out.empty()) {
          SendScreen(watcher);
        } else {
          watcher.behind = true;
        }
      }
    } else if (record.kind == WatcherRecord::Kind::kKey && watcher.attached &&
               keys_.size() < kMostKeys) {
      keys_.push_back(record.key);
    }
  }
  watcher.in.erase(0, at);
  return true;
}

bool WatchConsole::Write(Watcher& watcher) {
  while (!watcher.out.empty()) {
    const ssize_t sent = ::send(watcher.fd.Get(), watcher.out.data(), watcher.out.size(),
                                MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
      break;
    }
    watcher.out.erase(0, static_cast<std::size_t>(sent));
    // What it had to take is taken: it gets the screen as it is now.
    if (watcher.out.empty() && watcher.behind && screen_ != nullptr) SendScreen(watcher);
  }
  WatchEvents(watcher);
  return true;
}

void WatchConsole::WatchEvents(Watcher& watcher) {
  const bool wants = !watcher.out.empty();
  if (wants == watcher.wantsOutput) return;
  epoll_event event{};
  event.events = EPOLLIN | (wants ? EPOLLOUT : 0u);
  event.data.fd = watcher.fd.Get();
  ::epoll_ctl(watchersWait_.Get(), EPOLL_CTL_MOD, watcher.fd.Get(), &event);
  watcher.wantsOutput = wants;
}

void WatchConsole::Drop(std::size_t index) {
  ::epoll_ctl(watchersWait_.Get(), EPOLL_CTL_DEL, watchers_[index]->fd.Get(), nullptr);
  watchers_.erase(watchers_.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace zq
