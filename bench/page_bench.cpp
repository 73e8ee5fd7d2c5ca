// A whole page, the flight deck, drawn through the door's output operations for a caller
// with colour on a fake line: the model of the local screen, the housekeeping of every
// line and the bytes for the caller.
#include <benchmark/benchmark.h>

#include "game/screens.h"
#include "tests/support/sessions.h"

namespace zq::test {
namespace {

void DrawFlightDeckPage(benchmark::State& state) {
  Visit visit;
  StartRemote(visit.machine, visit.door, DoorSysLines());
  visit.game.choice = {"Iraq", "Baghdad", "Da Boss Man", 1000000.0f};
  FakeLineState& line = visit.machine.Line();

  std::size_t pageBytes = 0;
  for (auto _ : state) {
    line.sent.clear();
    // The prompt that follows every page starts the line count again.
    visit.door.Session().lineCount = 0;
    const Next next = DrawFlightDeck(visit.game);
    benchmark::DoNotOptimize(next);
    pageBytes = line.sent.size();
  }
  state.counters["page_bytes"] = static_cast<double>(pageBytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pageBytes));
}
BENCHMARK(DrawFlightDeckPage);

}  // namespace
}  // namespace zq::test
