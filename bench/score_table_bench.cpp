// The score table's three steps at the end of a game, for a busy month (150 players), for
// a file far beyond any BBS (10,000), and for files that only a fault or a hostile hand
// makes (470,000 rows, 17 MB, and 4.7 million): reading the file's bytes, sorting the rows and
// writing the bytes back; and the file itself through the real file layer in a temporary
// directory: loaded under its shared lock, and one visit's points merged and saved under
// the exclusive lock, by a new file that reaches the disk and is renamed over the old.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "os/posix_files.h"
#include "platform/failures.h"
#include "scores/player_record.h"
#include "scores/score_file.h"

namespace zq {
namespace {

// Rows in no order, with totals like the game's (whole points up to a few million).
ScoreTable MakeTable(std::int64_t rows) {
  std::mt19937 engine(1992);
  std::uniform_int_distribution<int> points(0, 5000000);
  ScoreTable table{"Last Month's Best", 2500000, {}};
  for (std::int64_t i = 0; i < rows; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Player %05lld", static_cast<long long>(i + 1));
    table.rows.push_back({name, static_cast<double>(points(engine)), "05-14-1992"});
  }
  return table;
}

void LoadScoreTable(benchmark::State& state) {
  const std::string bytes = ScoreFileText(MakeTable(state.range(0)));
  for (auto _ : state) {
    ScoreTable table = ParseScoreFile(bytes, kAtLoadScoreFile);
    benchmark::DoNotOptimize(table);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(LoadScoreTable)
    ->Arg(150)
    ->Arg(10000)
    ->Arg(470000)
    ->Arg(4700000)
    ->Unit(benchmark::kMillisecond);

void SortScoreRows(benchmark::State& state) {
  const ScoreTable unsorted = MakeTable(state.range(0));
  for (auto _ : state) {
    // Each pass sorts the same unsorted rows; the copy is not timed.
    state.PauseTiming();
    ScoreTable table = unsorted;
    state.ResumeTiming();
    SortScoreTable(table);
    benchmark::DoNotOptimize(table);
  }
}
BENCHMARK(SortScoreRows)->Arg(150)->Arg(10000)->Arg(470000)->Unit(benchmark::kMillisecond);

void SaveScoreTable(benchmark::State& state) {
  ScoreTable table = MakeTable(state.range(0));
  SortScoreTable(table);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = ScoreFileText(table);
    benchmark::DoNotOptimize(text);
    bytes = text.size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(SaveScoreTable)
    ->Arg(150)
    ->Arg(10000)
    ->Arg(470000)
    ->Arg(4700000)
    ->Unit(benchmark::kMillisecond);

std::filesystem::path NewTemporaryDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zq-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

// A directory of its own under the system's temporary directory, holding a score file.
class ScoreDirectory {
 public:
  explicit ScoreDirectory(const ScoreTable& table) : path_(NewTemporaryDirectory()), files(path_) {
    files.Replace(kScoreFileName, ScoreFileText(table), kAtSaveScoreFile);
  }
  ~ScoreDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScoreDirectory(const ScoreDirectory&) = delete;
  ScoreDirectory& operator=(const ScoreDirectory&) = delete;

 private:
  std::filesystem::path path_;

 public:
  PosixFiles files;
};

void LoadScoreFileFromDisk(benchmark::State& state) {
  ScoreTable sorted = MakeTable(state.range(0));
  SortScoreTable(sorted);
  ScoreDirectory dir(sorted);
  for (auto _ : state) {
    ScoreTable table =
        ParseScoreFile(dir.files.ReadAll(kScoreFileName, kAtLoadScoreFile, Files::kDefaultLimit),
                       kAtLoadScoreFile);
    benchmark::DoNotOptimize(table);
  }
}
BENCHMARK(LoadScoreFileFromDisk)->Arg(150)->Arg(10000);

// As the end of a visit saves: read under the exclusive lock, the caller's points added to
// the caller's row, the rows sorted, and the file replaced.
void MergeAndSaveScoreFile(benchmark::State& state) {
  ScoreTable sorted = MakeTable(state.range(0));
  SortScoreTable(sorted);
  ScoreDirectory dir(sorted);
  const std::string name = sorted.rows[sorted.rows.size() / 2].playerName;
  for (auto _ : state) {
    dir.files.Update(
        kScoreFileName,
        [&](const std::string& bytes) {
          ScoreTable table = ParseScoreFile(bytes, kAtSaveScoreFile);
          const int row = FindPlayerRow(table, name);
          table.rows.at(static_cast<std::size_t>(row - 1)).totalScore += 1;
          SortScoreTable(table);
          return ScoreFileText(table);
        },
        kAtSaveScoreFile);
  }
}
BENCHMARK(MergeAndSaveScoreFile)
    ->Arg(150)
    ->Arg(10000)
    ->Arg(470000)
    ->Arg(4700000)
    ->Unit(benchmark::kMillisecond);

// The caller's row looked up by name in a table of this many rows, as the load and the
// save look it up once a visit.
void FindCallerRow(benchmark::State& state) {
  const ScoreTable table = MakeTable(state.range(0));
  const std::string name = table.rows[table.rows.size() / 2].playerName;
  for (auto _ : state) benchmark::DoNotOptimize(FindPlayerRow(table, name));
}
BENCHMARK(FindCallerRow)->Arg(470000)->Arg(4700000)->Unit(benchmark::kMillisecond);

// Pending results for the players of a table and for new ones, a tenth of them a day
// later, as lines of the pending file.
std::string PendingLines(const ScoreTable& table, std::int64_t lines) {
  std::mt19937 engine(1993);
  std::uniform_int_distribution<std::size_t> row(0, table.rows.size() - 1);
  std::string text;
  for (std::int64_t i = 0; i < lines; ++i) {
    PlayerRecord result{
        i % 3 == 0 ? "New " + std::to_string(i) : table.rows[row(engine)].playerName,
        static_cast<double>(i % 7 * 500), i % 10 == 0 ? "05-15-1992" : "05-14-1992"};
    text += ScoreRowText(result);
  }
  return text;
}

// Taking in this many pending lines into a month of 10,000 players: the lines read and
// applied one by one as their saves would have, in time that grows with their number.
void TakeInPendingLines(benchmark::State& state) {
  ScoreTable month = MakeTable(10000);
  SortScoreTable(month);
  const std::string pending = PendingLines(month, state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    ScoreTable table = month;
    state.ResumeTiming();
    TakeInPending(table, ParseScoreRows(pending, kAtLoadScoreFile));
    benchmark::DoNotOptimize(table);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(TakeInPendingLines)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A pending file of this many lines (650,000 is 20 MB) beside a month of 10,000 players:
// loaded as a visit loads it, and taken in by a save under the exclusive lock.
void LoadWithPendingFile(benchmark::State& state) {
  ScoreTable month = MakeTable(10000);
  SortScoreTable(month);
  ScoreDirectory dir(month);
  const std::string pending = PendingLines(month, state.range(0));
  dir.files.Append(kPendingFileName, pending, kAtSaveScoreFile);
  for (auto _ : state) {
    const Files::WithPending read =
        dir.files.ReadWithPending(kScoreFileName, kPendingFileName, kAtLoadScoreFile);
    ScoreTable table = ParseScoreFile(read.bytes, kAtLoadScoreFile);
    TakeInPending(table, ParseScoreRows(read.pending, kAtLoadScoreFile));
    benchmark::DoNotOptimize(table);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pending.size()));
}
BENCHMARK(LoadWithPendingFile)->Arg(650000)->Unit(benchmark::kMillisecond);

void SaveWithPendingFile(benchmark::State& state) {
  ScoreTable month = MakeTable(10000);
  SortScoreTable(month);
  ScoreDirectory dir(month);
  const std::string pending = PendingLines(month, state.range(0));
  const std::string start = ScoreFileText(month);
  for (auto _ : state) {
    // Each save takes the whole pending file in; a fresh one and the month's file are put
    // back untimed.
    state.PauseTiming();
    dir.files.Replace(kScoreFileName, start, kAtSaveScoreFile);
    dir.files.Append(kPendingFileName, pending, kAtSaveScoreFile);
    state.ResumeTiming();
    dir.files.UpdateWithPending(
        kScoreFileName, kPendingFileName,
        [](const std::string& bytes, const std::string& lines) {
          ScoreTable table = ParseScoreFile(bytes, kAtSaveScoreFile);
          TakeInPending(table, ParseScoreRows(lines, kAtSaveScoreFile));
          SortScoreTable(table);
          return ScoreFileText(table);
        },
        kAtSaveScoreFile);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pending.size()));
}
BENCHMARK(SaveWithPendingFile)->Arg(650000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zq
