// Fakes of the machine for scenario tests and fuzz targets (no GoogleTest here): every byte the
// caller is sent, a queue of what the caller types, CTS and carrier switches, a record of the
// control register, a clock that only moves when told to (or when something waits), and a scripted
// keyboard.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "door/door.h"
#include "os/posix_files.h"

namespace zq::test {

struct FakeLineState {
  std::string sent;                   // every byte sent to the caller, in order
  std::deque<std::uint8_t> incoming;  // what the caller has typed and not yet been read
  bool clearToSend = true;
  bool carrier = true;
  bool open = false;
  // Every send fails as a port failure (57), with no location, as the real line fails;
  // so does the question for the terminal type, which a telnet line sends at once.
  bool failSends = false;
  // Every read fails so, as the real line's does when its answer to the client's telnet
  // negotiation cannot be written.
  bool failReads = false;
  // "open" and "close" in the order they happened.
  std::vector<std::string> events;
  // How often carrier or clear-to-send was asked (each look of a waiting loop counts).
  int statusReads = 0;
  // Called on every such look, so a test can raise CTS or drop carrier mid-wait.
  std::function<void(FakeLineState&)> onStatusRead;
  // Called on every read before a byte is taken, so a test can keep the caller typing
  // (and move the clock as the bytes come).
  std::function<void(FakeLineState&)> onRead;
  // A serial port: a dropped carrier wakes nothing, so the door must keep looking. False
  // for a line that reports a hang-up itself (a pseudo-terminal, a socket).
  bool needsPolling = true;
  // What the line's descriptor for waits is; the fake clock only passes it on.
  int waitDescriptor = -1;
  // The line gathers as the real one does: `sent` has every byte at once, `gathered` the
  // bytes since the last flush, and each flush that had bytes adds them to `writes` as the
  // one write they would be.
  std::string gathered;
  std::vector<std::string> writes;
  int flushes = 0;
  bool failFlushes = false;  // every flush with bytes fails as a send does
  // What was still gathered when the line was closed.
  std::string gatheredAtClose;

  // How often the door waited for everything sent to leave (FinishSending).
  int finishedSending = 0;
  // Whether the line was told to end every write on a whole UTF-8 character.
  bool utf8Whole = false;
  // The client's terminal type, for a line that can ask it (a telnet line); the answer
  // is there as soon as the door asks.
  bool canAskTerminalType = false;
  TerminalTypeAnswer terminalType{};
  bool terminalTypeAsked = false;

  void Type(std::string_view text) {
    for (char c : text) incoming.push_back(static_cast<std::uint8_t>(c));
  }
};

class FakeLine : public CallerLine {
 public:
  explicit FakeLine(std::shared_ptr<FakeLineState> state) : state_(std::move(state)) {}
  void Send(std::string_view bytes) override;
  void Flush() override;
  bool NeedsPolling() const override { return state_->needsPolling; }
  std::optional<std::uint8_t> ReadByte() override;
  bool CarrierDetected() override;
  bool ClearToSend() override;
  void Close() override;
  int WaitDescriptor() const override { return state_->waitDescriptor; }
  bool AskTerminalType() override;
  TerminalTypeAnswer TerminalType() const override;
  void FinishSending(std::chrono::milliseconds most) override;
  void KeepUtf8CharactersWhole() override { state_->utf8Whole = true; }

 private:
  std::shared_ptr<FakeLineState> state_;
};

class FakeLineOpener : public LineOpener {
 public:
  std::unique_ptr<CallerLine> Open(std::string_view portName, std::string_view lockedRate,
                                   std::string_view lineFraming) override;
  std::unique_ptr<CallerLine> OpenStandardIo() override;
  std::unique_ptr<CallerLine> OpenDescriptor(int fd, bool telnet) override;
  std::unique_ptr<CallerLine> Connect(std::string_view host, std::string_view port, bool anyAddress,
                                      bool telnet) override;
  std::shared_ptr<FakeLineState> state = std::make_shared<FakeLineState>();
  // The open text as the three pieces joined, for each open; "stdio" for standard input
  // and output, "fd N" or "fd N telnet" for an inherited descriptor, "connect HOST PORT"
  // with " any" and " telnet" as given for a connection.
  std::vector<std::string> openTexts;
  // The descriptors that count as open for OpenDescriptor.
  std::vector<int> openDescriptors;
  // When set, every way of opening the line throws this failure.
  std::optional<RuntimeFailure> failure;
};

// Time stands still unless a test sets it, `stepPerRead` is set, or something waits or
// pauses. Actions scheduled with At() run when the clock reaches their moment.
class FakeClock : public Clock {
 public:
  std::string TimeText() override;
  std::string DateText() override { return date; }
  double SecondsWithFraction() override;
  // `now` itself: stepping the time of day with `wallStep` leaves it alone.
  double SteadySeconds() override;
  void Pause(double seconds) override;
  std::uint32_t WaitForInput(std::span<const int> descriptors, double maxSeconds) override;

  void Set(int hours, int minutes, int seconds) { now = hours * 3600.0 + minutes * 60 + seconds; }
  // Runs `action` once the clock reaches `when` (seconds since midnight, may be past
  // 86400 for the next day).
  void At(double when, std::function<void()> action);
  void Advance(double seconds);

  double now = 12 * 3600;  // seconds since the first midnight; may grow past a day
  // How far the time of day has been stepped away from `now` (a time server, the sysop).
  double wallStep = 0;
  std::string date = "05-14-1992";
  double stepPerRead = 0;
  double pausedSeconds = 0;
  int waits = 0;
  // The longest time each wait for input was given (kNoTimeLimit for none).
  std::vector<double> waitLimits;
  // Called as each wait or pause begins, before the clock moves.
  std::function<void()> onWait;

 private:
  std::multimap<double, std::function<void()>> actions_;
};

class FakeRandom : public Random {
 public:
  void Reseed(double seed) override { seeds.push_back(seed); }
  double Next() override;
  std::vector<double> seeds;
  std::deque<double> values;  // drawn in order; 0 when empty
};

class ScriptedConsole : public Console {
 public:
  void Show(const TextScreen&) override { ++shows; }
  void Present() override { presentedShows = shows; }
  std::optional<Key> PollKey() override;
  int WaitDescriptor() const override { return -1; }

  void Type(std::string_view text) {
    for (char c : text) keys.push_back(Key::Byte(static_cast<std::uint8_t>(c)));
  }
  std::deque<Key> keys;
  int shows = 0;
  // How many of the shows had been presented at the last Present.
  int presentedShows = 0;
  bool AllPresented() const { return presentedShows == shows; }
};

// A fresh directory under the system's temporary directory, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  void Write(const std::string& name, std::string_view bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// Everything a door needs, faked, with files in a temporary directory.
struct FakeMachine {
  TextScreen screen;
  ScriptedConsole console;
  FakeClock clock;
  FakeRandom random;
  TempDir dir;
  PosixFiles files{dir.Path()};
  FakeLineOpener opener;

  Platform Machine() { return {screen, console, clock, random, files, opener}; }
  FakeLineState& Line() { return *opener.state; }
};

}  // namespace zq::test
