#include "tests/support/fakes.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zq::test {

void FakeLine::Send(std::string_view bytes) {
  // Thrown before anything is recorded, so a failed send shows up in neither `sent` nor
  // `gathered`.
  if (state_->failSends) throw RuntimeFailure{kCommPortError, kNoLocation};
  state_->sent.append(bytes);
  state_->gathered.append(bytes);
}

void FakeLine::Flush() {
  ++state_->flushes;
  if (state_->gathered.empty()) return;
  std::string bytes;
  // The gathered bytes are taken out before the failure is thrown: a failed flush loses them, and
  // the next flush doesn't send them again. A flush with nothing gathered is counted but can't
  // fail.
  bytes.swap(state_->gathered);
  if (state_->failFlushes) throw RuntimeFailure{kCommPortError, kNoLocation};
  state_->writes.push_back(std::move(bytes));
}

std::optional<std::uint8_t> FakeLine::ReadByte() {
  if (state_->failReads) throw RuntimeFailure{kCommPortError, kNoLocation};
  // Runs before the queue is looked at, so the hook can supply the very byte this read returns.
  if (state_->onRead) state_->onRead(*state_);
  if (state_->incoming.empty()) return std::nullopt;
  const std::uint8_t byte = state_->incoming.front();
  state_->incoming.pop_front();
  return byte;
}

bool FakeLine::CarrierDetected() {
  ++state_->statusReads;
  // The hook may change the carrier for this same reading. `statusReads` is shared with
  // ClearToSend, so both kinds of query advance one count.
  if (state_->onStatusRead) state_->onStatusRead(*state_);
  return state_->carrier;
}

bool FakeLine::ClearToSend() {
  ++state_->statusReads;
  if (state_->onStatusRead) state_->onStatusRead(*state_);
  return state_->clearToSend;
}

void FakeLine::Close() {
  // Keeps what was sent but not flushed by the time of closing.
  state_->gatheredAtClose = state_->gathered;
  state_->open = false;
  state_->events.push_back("close");
}

bool FakeLine::AskTerminalType() {
  if (!state_->canAskTerminalType) return false;
  if (state_->failSends) throw RuntimeFailure{kCommPortError, kNoLocation};
  state_->terminalTypeAsked = true;
  return true;
}

TerminalTypeAnswer FakeLine::TerminalType() const {
  return state_->terminalTypeAsked ? state_->terminalType : TerminalTypeAnswer{};
}

void FakeLine::FinishSending(std::chrono::milliseconds) {
  ++state_->finishedSending;
}

std::unique_ptr<CallerLine> FakeLineOpener::Open(std::string_view portName,
                                                 std::string_view lockedRate,
                                                 std::string_view lineFraming) {
  // Recorded before the failure is thrown, so failed attempts are listed too.
  openTexts.push_back(std::string(portName) + std::string(lockedRate) + std::string(lineFraming));
  if (failure) throw *failure;
  state->open = true;
  state->events.push_back("open");
  return std::make_unique<FakeLine>(state);
}

std::unique_ptr<CallerLine> FakeLineOpener::OpenStandardIo() {
  openTexts.push_back("stdio");
  if (failure) throw *failure;
  state->open = true;
  state->events.push_back("open");
  return std::make_unique<FakeLine>(state);
}

std::unique_ptr<CallerLine> FakeLineOpener::OpenDescriptor(int fd, bool telnet) {
  openTexts.push_back("fd " + std::to_string(fd) + (telnet ? " telnet" : ""));
  // An unlisted descriptor gives null even when `failure` is set; the exception is for listed
  // ones.
  if (std::find(openDescriptors.begin(), openDescriptors.end(), fd) == openDescriptors.end()) {
    return nullptr;
  }
  if (failure) throw *failure;
  state->open = true;
  state->events.push_back("open");
  return std::make_unique<FakeLine>(state);
}

std::unique_ptr<CallerLine> FakeLineOpener::Connect(std::string_view host, std::string_view port,
                                                    bool anyAddress, bool telnet) {
  openTexts.push_back("connect " + std::string(host) + " " + std::string(port) +
                      (anyAddress ? " any" : "") + (telnet ? " telnet" : ""));
  if (failure) throw *failure;
  state->open = true;
  state->events.push_back("open");
  return std::make_unique<FakeLine>(state);
}

std::string FakeClock::TimeText() {
  const double reading = SecondsWithFraction();
  // Rounded down, so a reading of 3725.9 shows as 01:02:05.
  const long whole = static_cast<long>(std::floor(reading));
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%02ld:%02ld:%02ld", whole / 3600, whole / 60 % 60,
                whole % 60);
  return buffer;
}

double FakeClock::SecondsWithFraction() {
  // `wallStep` shifts the time of day but not SteadySeconds. fmod keeps the sign, so a sum of -10
  // becomes 86390 on the next line.
  double reading = std::fmod(now + wallStep, 86400.0);
  if (reading < 0) reading += 86400.0;
  if (stepPerRead > 0) Advance(stepPerRead);
  return reading;
}

double FakeClock::SteadySeconds() {
  const double reading = now;
  if (stepPerRead > 0) Advance(stepPerRead);
  return reading;
}

// Runs the due actions in order of time, each with `now` at its own moment: from 10, advancing by
// 5 with an action at 12 runs it at 12 and ends at 15.
void FakeClock::Advance(double seconds) {
  const double target = now + seconds;
  while (!actions_.empty() && actions_.begin()->first <= target) {
    // Taken out before it runs, so an action may schedule others or advance the clock itself
    // without being run twice.
    auto node = actions_.extract(actions_.begin());
    // An overdue action runs at the present time; the clock never goes back for it.
    if (node.key() > now) now = node.key();
    node.mapped()();
  }
  // An action that advanced the clock may already have passed the target.
  if (target > now) now = target;
}

void FakeClock::Pause(double seconds) {
  if (onWait) onWait();
  pausedSeconds += seconds;
  Advance(seconds);
}

std::uint32_t FakeClock::WaitForInput(std::span<const int>, double maxSeconds) {
  ++waits;
  waitLimits.push_back(maxSeconds);
  if (onWait) onWait();
  // Wake at the next scheduled action if it comes first, as input arriving would.
  double until = now + maxSeconds;
  if (!actions_.empty() && actions_.begin()->first < until) until = actions_.begin()->first;
  // Nothing scheduled would wake a wait without a time limit: the program would sleep for
  // good, and the test would spin.
  if (std::isinf(until)) throw std::logic_error("a wait with no time limit and nothing to come");
  // With an overdue action the difference is negative: at 10 with an action at 8, Advance(-2)
  // still runs it and leaves the clock at 10.
  Advance(until - now);
  // Whatever the fakes hold is looked at after every wait, as if each descriptor woke it.
  return ~0u;
}

void FakeClock::At(double when, std::function<void()> action) {
  actions_.emplace(when, std::move(action));
}

double FakeRandom::Next() {
  // An exhausted script goes on yielding 0.
  if (values.empty()) return 0;
  const double value = values.front();
  values.pop_front();
  return value;
}

std::optional<Key> ScriptedConsole::PollKey() {
  if (keys.empty()) return std::nullopt;
  const Key key = keys.front();
  keys.pop_front();
  return key;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zq-test-XXXXXX").string();
  // mkdtemp replaces the X's in the buffer itself, so the path is taken from `pattern` only
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload reports a failed removal without throwing, which a destructor must not
  // do.
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::Write(const std::string& name, std::string_view bytes) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that can't be opened reads as empty; Exists tells a missing file from an empty one.
std::string TempDir::Read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool TempDir::Exists(const std::string& name) const {
  return std::filesystem::exists(path_ / name);
}

}  // namespace zq::test
