// A door on the scenario tests' fakes for the fuzz targets. Its files live in memory, so
// a name that a fuzzed file gives (a device, a FIFO, a path outside) reaches no disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "door/door.h"
#include "fuzz/fuzz_checks.h"
#include "tests/support/fakes.h"
#include "tests/support/start_files.h"

namespace zq::fuzz {

class MemoryFiles : public Files {
 public:
  void Read(std::string_view name, int location,
            const std::function<bool(std::string_view)>& take) override;
  void Replace(std::string_view name, std::string_view bytes, int location,
               NewFileReaders readers = NewFileReaders::kAsCreated) override;
  void Update(std::string_view name, const std::function<std::string(const std::string&)>& change,
              int location) override;
  void UpdateWithPending(
      std::string_view name, std::string_view pendingName,
      const std::function<std::string(const std::string&, const std::string&)>& change,
      int location) override;
  WithPending ReadWithPending(std::string_view name, std::string_view pendingName,
                              int location) override;
  void Append(std::string_view name, std::string_view bytes, int location) override;
  // Names compared without regard to ASCII case, as the game's names are matched.
  bool SameFile(std::string_view first, std::string_view second) override;
  // Memory takes every write.
  std::optional<Unwritable> CheckWritable(std::string_view, bool) override { return std::nullopt; }

  std::map<std::string, std::string, std::less<>> contents;
};

// The scripted console, noting how deep the stack is each time the door polls it: in
// every output operation and on every pass of the line reader.
class WatchedConsole : public test::ScriptedConsole {
 public:
  std::optional<Key> PollKey() override;

  std::uintptr_t top = 0;  // the frame the door is driven from
  std::size_t deepest = 0;
};

struct FuzzDoor {
  // `lineOpener`: the real opener for a target that puts the caller on a real
  // descriptor; the fake one otherwise.
  explicit FuzzDoor(LineOpener* lineOpener = nullptr);

  TextScreen screen;
  WatchedConsole console;
  test::FakeClock clock;
  test::FakeRandom random;
  MemoryFiles files;
  test::FakeLineOpener opener;
  Door door;
};

// The configuration file of the fuzz runs: the set-up program's, with the drop file's kind
// and name. The drop files the runs start from are tests/support/start_files.h's
// DoorSys{.lineCount = 20} and CallInfo{}: John Doe on COM1: at 2400 with colour and 60
// minutes.
inline test::ConfigFile FuzzConfig(const std::string& dropKind, const std::string& dropName) {
  return {.dropKind = dropKind,
          .sysopFirst = "Sam",
          .dropPath = dropName,
          .bulletins = {"ZQ3BULL.SCR", "ZQ3BULL.BBS"}};
}

// The input of a target for the line reader: up to its first LF, drop line 21 (the
// caller's screen length, which gives the page limit); after it, what the caller sends.
// An input without an LF is all the caller's, on a screen of no length given.
struct CallerInput {
  std::string screenLength;
  std::string sent;
};
CallerInput SplitCallerInput(std::string_view input);

// How many times `piece` occurs in `text`.
std::size_t Count(std::string_view text, std::string_view piece);

// What every way of ending must leave behind, for a session that ended with `status`:
// the exit status is one of the program's, DPERR.LOG has one line for a failure and
// none otherwise, a line that was opened was closed with DTR raised, and no text of the
// session outgrew the limits of the readers.
void RequireCleanEnd(const FuzzDoor& fuzz, int status);

// Whatever the input, the door did not nest deeper and deeper: the stack stayed within a
// bound far above what a game needs.
void RequireFlatStack(const FuzzDoor& fuzz);

// A caller who stops sending is sent back by the first time-out of the line reader:
// `received` (all the caller got) ends with its message, and no more than five minutes
// passed while the caller was silent (a second time-out or the time limit take longer).
void RequireSentBackAtTheTimeOut(std::string_view received, double silentSeconds);

// Starts a game with these options on the fuzz door's files and runs a first page that
// uses what start-up read (the status line, the caller's and the BBS's names), then
// checks the end as RequireCleanEnd does.
void RunFirstPage(FuzzDoor& fuzz, const StartOptions& options);

}  // namespace zq::fuzz
