// Bytes taken off the caller's line through the terminal layer, however many wait: those
// kept from the wait for the client's terminal type (read first), and those that come from
// the line and go through the UTF-8 decoder. Each benchmark reads all of 1 KB, 64 KB and
// 1 MB waiting; the time per byte should not grow with the amount.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/terminal_line.h"

namespace zq {
namespace {

// A line holding `waiting`, taken by position; nothing is sent anywhere.
class WaitingLine : public CallerLine {
 public:
  explicit WaitingLine(const std::string& waiting) : waiting_(waiting) {}
  void Send(std::string_view) override {}
  void Flush() override {}
  bool NeedsPolling() const override { return false; }
  std::optional<std::uint8_t> ReadByte() override {
    if (next_ == waiting_.size()) return std::nullopt;
    return static_cast<std::uint8_t>(waiting_[next_++]);
  }
  bool CarrierDetected() override { return true; }
  bool ClearToSend() override { return true; }
  void Close() override {}
  int WaitDescriptor() const override { return -1; }
  bool AskTerminalType() override { return false; }
  TerminalTypeAnswer TerminalType() const override { return {}; }
  void FinishSending(std::chrono::milliseconds) override {}
  void KeepUtf8CharactersWhole() override {}

 private:
  const std::string& waiting_;
  std::size_t next_ = 0;
};

// What a caller of a UTF-8 terminal types: letters, and letters of code page 437 that take
// two bytes each.
std::string Typed(std::size_t bytes) {
  std::string typed;
  while (typed.size() + 3 <= bytes) typed += "a\xc3\xa9";  // "aé"
  typed.resize(bytes, 'a');
  return typed;
}

// Reads every key out of `line`; the count of keys keeps the reads from being optimised away.
std::size_t ReadAll(TerminalLine& line) {
  std::size_t keys = 0;
  while (const std::optional<std::uint8_t> key = line.ReadByte()) {
    benchmark::DoNotOptimize(*key);
    ++keys;
  }
  return keys;
}

void Report(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["ns_per_byte"] =
      benchmark::Counter(static_cast<double>(state.iterations() * bytes) * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The bytes kept from the terminal-type wait, read before anything on the line.
void BM_KeptBytes(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0));
  const std::string typed = Typed(bytes);
  const std::string nothing;
  for (auto _ : state) {
    state.PauseTiming();
    TerminalLine line(std::make_unique<WaitingLine>(nothing), TerminalKind::kUtf8, typed);
    state.ResumeTiming();
    benchmark::DoNotOptimize(ReadAll(line));
  }
  Report(state, bytes);
}
BENCHMARK(BM_KeptBytes)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

// The bytes waiting on the line, through the decoder.
void BM_LineBytesDecoded(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0));
  const std::string typed = Typed(bytes);
  for (auto _ : state) {
    state.PauseTiming();
    TerminalLine line(std::make_unique<WaitingLine>(typed), TerminalKind::kUtf8);
    state.ResumeTiming();
    benchmark::DoNotOptimize(ReadAll(line));
  }
  Report(state, bytes);
}
BENCHMARK(BM_LineBytesDecoded)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

}  // namespace
}  // namespace zq
