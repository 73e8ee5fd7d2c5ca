// A whole page, the flight deck, drawn through the door's output operations for a caller
// with colour, and a key's echo at a prompt: the model of the local screen, the
// housekeeping of every line and the bytes for the caller. The line and the clock are the
// benchmark's own and only count, so that the door is what is timed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/game.h"
#include "game/screens.h"
#include "os/posix_files.h"
#include "os/system_clock.h"
#include "os/tty_line.h"
#include "tests/support/start_files.h"

namespace zq {
namespace {

// Keeps a count of what it is sent and of its writes; the caller types what `typed` holds.
class CountingLine : public CallerLine {
 public:
  void Send(std::string_view bytes) override {
    bytes_ += bytes.size();
    pending_ += bytes.size();
  }
  void Flush() override {
    if (pending_ > 0) ++writes_;
    pending_ = 0;
  }
  bool NeedsPolling() const override { return false; }
  std::optional<std::uint8_t> ReadByte() override {
    if (typed.empty()) return std::nullopt;
    const auto byte = static_cast<std::uint8_t>(typed.front());
    typed.erase(0, 1);
    return byte;
  }
  bool CarrierDetected() override { return true; }
  bool ClearToSend() override { return true; }
  void Close() override {}
  int WaitDescriptor() const override { return -1; }
  bool AskTerminalType() override { return false; }
  TerminalTypeAnswer TerminalType() const override { return {}; }
  void FinishSending(std::chrono::milliseconds) override {}
  void KeepUtf8CharactersWhole() override {}

  std::size_t Bytes() const { return bytes_; }
  std::size_t Writes() const { return writes_; }
  void Reset() { bytes_ = writes_ = pending_ = 0; }
  std::string typed;

 private:
  std::size_t bytes_ = 0;
  std::size_t writes_ = 0;
  std::size_t pending_ = 0;
};

class CountingOpener : public LineOpener {
 public:
  std::unique_ptr<CallerLine> Open(std::string_view, std::string_view, std::string_view) override {
    auto line = std::make_unique<CountingLine>();
    opened = line.get();
    return line;
  }
  std::unique_ptr<CallerLine> OpenStandardIo() override { return Open({}, {}, {}); }
  std::unique_ptr<CallerLine> OpenDescriptor(int, bool) override { return Open({}, {}, {}); }
  std::unique_ptr<CallerLine> Connect(std::string_view, std::string_view, bool, bool) override {
    return Open({}, {}, {});
  }
  CountingLine* opened = nullptr;
};

// Time that stands still, read as numbers; the text forms are fixed.
class StillClock : public Clock {
 public:
  std::string TimeText() override { return "12:00:00"; }
  std::string DateText() override { return "05-14-1992"; }
  double SecondsWithFraction() override { return 43200; }
  double SteadySeconds() override { return 1000; }
  void Pause(double) override {}
  std::uint32_t WaitForInput(std::span<const int>, double) override { return ~0u; }
};

class NoKeys : public Console {
 public:
  void Show(const TextScreen&) override {}
  std::optional<Key> PollKey() override { return std::nullopt; }
  int WaitDescriptor() const override { return -1; }
};

// A remote session of a caller with colour, started from files in a temporary directory.
std::filesystem::path NewTemporaryDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zq-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

struct Session {
  Session() {
    Write("ZQ-3.CFG", test::ConfigFile{.bulletins = test::kNoBulletins}.Text());
    Write("DOOR.SYS", test::DoorSys{.rate = "19200", .name = "Dana Caller"}.Text());
    door.StartSession({"ZQ-3.CFG"});
  }
  ~Session() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  CountingLine& Line() { return *opener.opened; }

  std::filesystem::path dir = NewTemporaryDirectory();
  TextScreen screen;
  NoKeys console;
  StillClock clock;
  StdRandom random;
  PosixFiles files{dir};
  CountingOpener opener;
  Door door{{screen, console, clock, random, files, opener}};
  Game game{door};
};

void DrawFlightDeckPage(benchmark::State& state) {
  Session session;
  session.game.choice = {"Iraq", "Baghdad", "Da Boss Man", 1000000.0f};
  CountingLine& line = session.Line();
  std::size_t pageBytes = 0;
  for (auto _ : state) {
    line.Reset();
    // The prompt that follows every page starts the line count again.
    session.door.SetLinesOnPage(0);
    const Next next = DrawFlightDeck(session.game);
    session.door.FlushOutput();
    benchmark::DoNotOptimize(next);
    pageBytes = line.Bytes();
  }
  state.counters["page_bytes"] = static_cast<double>(pageBytes);
  state.counters["writes"] = static_cast<double>(line.Writes());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pageBytes));
}
BENCHMARK(DrawFlightDeckPage);

// A prompt read to its end: the prompt, 20 keys echoed, then Enter.
void ReadAnAnswer(benchmark::State& state) {
  Session session;
  CountingLine& line = session.Line();
  for (auto _ : state) {
    line.typed = "twenty keys typed in\r";
    session.door.EmitLine("Name? ", Ending::kNone);
    std::string answer = session.door.ReadCallerLine();
    benchmark::DoNotOptimize(answer);
  }
  state.SetItemsProcessed(state.iterations() * 21);
}
BENCHMARK(ReadAnAnswer);

}  // namespace
}  // namespace zq
