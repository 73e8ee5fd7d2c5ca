// The set-up program's answer reader given a line of 64 KB, as a script with a runaway
// line would give it: the first 255 bytes are the answer and echoed, every further one is
// refused with the bell, so the work grows with the line and no more.
#include <benchmark/benchmark.h>

#include <string>

#include "os/posix_files.h"
#include "os/system_clock.h"
#include "platform/console.h"
#include "platform/text_screen.h"
#include "setup/line_editor.h"
#include "setup/setup_console.h"

namespace zq {
namespace {

// The answers as typed keys, every one there at once.
class TypedKeys : public Console {
 public:
  explicit TypedKeys(std::string keys) : keys_(std::move(keys)) {}
  void Show(const TextScreen&) override {}
  std::optional<Key> PollKey() override {
    if (next_ == keys_.size()) return std::nullopt;
    return Key::Byte(static_cast<std::uint8_t>(keys_[next_++]));
  }
  int WaitDescriptor() const override { return -1; }

 private:
  std::string keys_;
  std::size_t next_ = 0;
};

void ReadLongAnswer(benchmark::State& state) {
  const std::string line = std::string(static_cast<std::size_t>(state.range(0)), 'x') + "\r";
  SystemClock clock;
  PosixFiles files(".");
  int bells = 0;
  for (auto _ : state) {
    TextScreen screen;
    TypedKeys keys(line);
    // Reading an answer makes nothing executable.
    SetupMachine machine{screen, keys, clock, files, [&bells] { ++bells; }, {}};
    SetupConsole console(machine);
    benchmark::DoNotOptimize(ReadAnswer(console));
  }
  benchmark::DoNotOptimize(bells);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(ReadLongAnswer)->Arg(4 * 1024)->Arg(64 * 1024)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zq
