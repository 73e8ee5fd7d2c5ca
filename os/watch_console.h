// The sysop's view and keys offered on a local socket, for nodes whose screen nobody sees.
// WatchConsole wraps the console the game draws on: every watcher attached to the socket
// is sent the same 80 x 25 screen at each Present, and its keys are the sysop's, taken
// after the local keyboard's. The socket is `watch/NODE-PID` in the game directory, made
// at the first Present once start-up has told the console a caller's session (a LOCAL
// game offers none), and removed when the console goes.
//
// Only the sysop: the directory and the socket are open to the game directory's owner and
// group alone, and a watcher is taken only when its credentials (SO_PEERCRED) are root's,
// the game's own user's, or a user's whose groups include the game directory's group;
// anyone else is told "not allowed: ..." and hung up on. Watchers never slow the game:
// every write is non-blocking, and a watcher that cannot take a screen gets the latest one
// once it has taken what it was sent; nothing more than that screen is buffered for it.
// The game's wait watches the socket itself, beside the local keyboard (WaitDescriptors):
// without a watcher the game's waits and keys cost what they did, for the socket is looked
// at after a wait only when it woke the wait, and at most every 50 ms between waits. The
// watchers are watched through one wait set of their own, made with the first of them,
// since a watcher that has a screen to take must wake the wait when it can take more.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "os/sysop_lines.h"
#include "os/unique_fd.h"
#include "platform/console.h"

namespace zq {

class WatchConsole : public Console {
 public:
  // `directory`: the game directory. Why the socket cannot be offered is said among the
  // sysop's lines.
  WatchConsole(std::unique_ptr<Console> inner, std::string directory, SysopLines& sysopLines);
  ~WatchConsole() override;
  WatchConsole(const WatchConsole&) = delete;
  WatchConsole& operator=(const WatchConsole&) = delete;

  void Show(const TextScreen& screen) override;
  void Present() override;
  std::optional<Key> PollKey() override;
  // The local keyboard's.
  int WaitDescriptor() const override { return inner_->WaitDescriptor(); }
  void Waited(bool woke) override { inner_->Waited(woke); }
  // The local keyboard's, the socket's, and the watchers' wait set's.
  ConsoleWaits WaitDescriptors() const override;
  void WaitedOn(std::uint32_t woken) override;
  bool YieldsKeys() const override;
  bool EndRequested() override { return inner_->EndRequested(); }
  void SessionKnown(const ConsoleSession& session) override;

  // The socket's path, empty while none is offered.
  std::string SocketPath() const;
  // The watchers attached now.
  int Watchers() const;

 private:
  struct Watcher {
    UniqueFd fd;
    // What is still to be written to it: never more than one screen and its hello.
    std::string out;
    // A half record it sent.
    std::string in;
    bool attached = false;
    // A screen came while it still had some of the last one to take.
    bool behind = false;
    bool wantsOutput = false;
  };

  void Offer();
  // True when the directory went away meanwhile and the offer is to be made again.
  bool OfferOnce(bool lastAttempt);
  // Says why the view is not offered; false, for an offer that is not to be made again.
  bool Complain(const std::string& why);
  // Takes new watchers and reads and writes those whose socket is ready: what the last
  // wait found ready, or else what is ready now, at most every kLook.
  void Look();
  void Accept();
  // Reads and writes the watchers whose socket is ready.
  void Serve();
  // False when the watcher is gone and must be dropped.
  bool Read(Watcher& watcher);
  bool Write(Watcher& watcher);
  void SendScreen(Watcher& watcher);
  void Drop(std::size_t index);
  void WatchEvents(Watcher& watcher);
  // Why these credentials may not watch; empty when they may.
  std::string Refusal(uid_t uid) const;

  std::unique_ptr<Console> inner_;
  std::string directory_;
  SysopLines& sysopLines_;
  ConsoleSession session_;
  long long started_ = 0;
  bool offerPending_ = false;

  UniqueFd watchDir_;
  std::string socketName_;
  UniqueFd listener_;
  gid_t gameGroup_ = 0;
  pid_t pid_ = 0;
  // The watchers' wait set, made with the first watcher.
  UniqueFd watchersWait_;
  // The inner console's descriptor as the last WaitDescriptors gave it.
  mutable int innerWait_ = -1;
  // What the last wait found ready and has not been looked at yet.
  bool listenerReady_ = false;
  bool watchersReady_ = false;
  std::chrono::steady_clock::time_point nextLook_{};

  std::vector<std::unique_ptr<Watcher>> watchers_;
  std::deque<Key> keys_;
  const TextScreen* screen_ = nullptr;
  const TextScreen* sentScreen_ = nullptr;
  std::uint64_t sentGeneration_ = 0;
};

}  // namespace zq
