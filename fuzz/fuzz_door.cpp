/*
 * Puts a whole door session on in-memory files and scripted fakes, then aborts the process when
 * the way it ended breaks a rule. A target fills `files.contents` first; the door reads and
 * changes the same map during the run, and the checks look into it afterwards for DPERR.LOG.
 * RunFirstPage hands RunGame one page that closes the door, and passes the exit status on to
 * RequireCleanEnd. While the door runs, each poll of the console records the stack's depth below
 * the frame noted when the FuzzDoor was built, so the door has to be driven from that function or
 * from deeper calls.
 */
#include "fuzz/fuzz_door.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/game.h"

namespace zq::fuzz {

namespace {

// The drop and configuration readers keep at most this much of a line.
constexpr std::size_t kMostLineBytes = 4 * 1024;

// Far above the few kilobytes a game's deepest call needs, far below the fuzzer's stack.
constexpr std::size_t kMostStackBytes = 64 * 1024;

const std::string_view kTimeOutMessage = "No input in 5 minutes!  Returning to BBS.";
// The first reading past the read's deadline of 300 seconds gives up.
constexpr double kLongestSilence = 302;

// Inlined or not, the result is off by no more than a small frame, which hardly counts against a
// bound of 64 KiB.
std::uintptr_t FrameAddress() {
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

}  // namespace

// Matches do not overlap, since the search goes on behind the last one: "aa" occurs twice in
// "aaaa". `piece` must not be empty, because its length is what moves the search forward.
std::size_t Count(std::string_view text, std::string_view piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string_view::npos;
       at = text.find(piece, at + piece.size())) {
    ++count;
  }
  return count;
}

std::optional<Key> WatchedConsole::PollKey() {
  const std::uintptr_t here = FrameAddress();
  // The stack grows downwards, so a deeper call has a lower address. The test keeps the unsigned
  // subtraction from wrapping when the poll comes from above `top`; `deepest` only ever rises.
  if (here < top) deepest = std::max<std::size_t>(deepest, top - here);
  return ScriptedConsole::PollKey();
}

void MemoryFiles::Read(std::string_view name, int location,
                       const std::function<bool(std::string_view)>& take) {
  if (name.empty()) throw RuntimeFailure{kBadFileName, location};
  const auto found = contents.find(name);
  if (found == contents.end()) throw RuntimeFailure{kFileNotFound, location};
  const std::string_view bytes = found->second;
  // An empty file never calls `take`, and a false from `take` ends the reading early without a
  // failure. The pieces are views into the map's own string, so `take` must not change this entry.
  for (std::size_t at = 0; at < bytes.size(); at += kPieceBytes) {
    if (!take(bytes.substr(at, kPieceBytes))) return;
  }
}

void MemoryFiles::Replace(std::string_view name, std::string_view bytes, int location,
                          NewFileReaders /*readers*/) {
  if (name.empty()) throw RuntimeFailure{kBadFileName, location};
  contents[std::string(name)] = std::string(bytes);
}

void MemoryFiles::Update(std::string_view name,
                         const std::function<std::string(const std::string&)>& change,
                         int location) {
  const std::string old = ReadAll(name, location, kWholeFile);
  // The right side is evaluated before the entry is looked up or assigned, so a `change` that
  // throws leaves the old contents in place.
  contents[std::string(name)] = change(old);
}

void MemoryFiles::UpdateWithPending(
    std::string_view name, std::string_view pendingName,
    const std::function<std::string(const std::string&, const std::string&)>& change,
    int location) {
  const std::string old = ReadAll(name, location, kWholeFile);
  const auto pending = contents.find(pendingName);
  const std::string lines = pending == contents.end() ? std::string() : pending->second;
  contents[std::string(name)] = change(old, lines);
  // The pending file goes only after the new contents are stored: if `change` throws, both files
  // stay as they were. Erasing a name that is not there does nothing.
  contents.erase(std::string(pendingName));
}

// Unlike UpdateWithPending, this leaves the pending file in place. A missing pending file reads as
// empty, while the main file goes through the same ReadAll as in Update.
Files::WithPending MemoryFiles::ReadWithPending(std::string_view name, std::string_view pendingName,
                                                int location) {
  const auto pending = contents.find(pendingName);
  return {ReadAll(name, location, kWholeFile),
          pending == contents.end() ? std::string() : pending->second};
}

void MemoryFiles::Append(std::string_view name, std::string_view bytes, int location) {
  if (name.empty()) throw RuntimeFailure{kBadFileName, location};
  contents[std::string(name)] += bytes;
}

bool MemoryFiles::SameFile(std::string_view first, std::string_view second) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  // The sizes are compared first because std::equal reads as many characters of `second` as
  // `first` has. Two empty names are not the same file. Lookups in `contents` do not fold case;
  // only this comparison does.
  return !first.empty() && first.size() == second.size() &&
         std::equal(first.begin(), first.end(), second.begin(),
                    [&](char a, char b) { return lower(a) == lower(b); });
}

// `door` is the last member, so the fakes it is given are built before it and destroyed after it.
// A null `lineOpener` selects the fake opener.
FuzzDoor::FuzzDoor(LineOpener* lineOpener)
    : door({screen, console, clock, random, files, lineOpener ? *lineOpener : opener}) {
  console.top = FrameAddress();
}

CallerInput SplitCallerInput(std::string_view input) {
  // "24\r\nhello" gives the length "24" and sends "hello"; "\nhi" gives an empty length and sends
  // "hi".
  const std::size_t lineEnd = input.find('\n');
  if (lineEnd == std::string_view::npos) return {std::string(), std::string(input)};
  std::string screenLength(input.substr(0, lineEnd));
  // A CR would end the drop line early and move every line after it.
  std::erase(screenLength, '\r');
  return {screenLength, std::string(input.substr(lineEnd + 1))};
}

void RequireCleanEnd(const FuzzDoor& fuzz, int status) {
  Require(status == kExitNormal || status == kExitErrorTrap, "the exit status is the program's");

  const auto log = fuzz.files.contents.find("DPERR.LOG");
  const std::size_t logLines = log == fuzz.files.contents.end() ? 0 : Count(log->second, "\r\n");
  // The whole log is counted, so lines left by an earlier run on the same FuzzDoor would count
  // too.
  Require(logLines == (status == kExitErrorTrap ? 1u : 0u), "one DPERR.LOG line per failure");

  const test::FakeLineState& line = *fuzz.opener.state;
  const auto opened = std::find(line.events.begin(), line.events.end(), "open");
  if (opened != line.events.end()) {
    // The search starts at the opening, so a close recorded before it does not count. Only the
    // fake opener's line is looked at, not that of an opener passed to the constructor.
    const auto closed = std::find(opened, line.events.end(), "close");
    // Closing it hands it back with DTR raised.
    Require(closed != line.events.end(), "an opened line is closed");
  }

  RequireFlatStack(fuzz);

  const DoorSession& session = fuzz.door.Session();
  // The port's colon may be added to what was read.
  Require(session.start.portName.size() <= kMostLineBytes + 1, "the port within the limit");
  Require(session.start.callerName.size() <= kMostLineBytes, "the name as read within the limit");
  Require(session.start.bbsSoftware.size() <= kMostLineBytes, "the software within the limit");
  Require(session.callerName.size() <= kMostLineBytes, "the caller's name within the limit");
  Require(session.bbsName.size() <= kMostLineBytes, "the BBS's name within the limit");
}

void RequireFlatStack(const FuzzDoor& fuzz) {
  Require(fuzz.console.deepest <= kMostStackBytes, "the stack stays flat");
}

void RequireSentBackAtTheTimeOut(std::string_view received, double silentSeconds) {
  // The caller may have typed the message too, and seen it echoed; the door's own comes
  // last. A second time-out, or the time limit, would take far longer than one.
  Require(received.ends_with(kTimeOutMessage) ||
              received.ends_with(std::string(kTimeOutMessage) + "\r\n"),
          "the time-out's message is the last the caller gets");
  Require(silentSeconds <= kLongestSilence, "sent back within five minutes of silence");
}

namespace {

// There is no return statement: this relies on CloseDoor not coming back.
Next FirstPage(Game& game) {
  Door& door = game.door;
  door.DrawStatusLine();
  door.ShowInColour("Welcome to " + door.Session().bbsName + ", " + door.Session().callerName,
                    Colour::kBrightWhite);
  door.EndLine();
  door.CloseDoor();
}

}  // namespace

void RunFirstPage(FuzzDoor& fuzz, const StartOptions& options) {
  RequireCleanEnd(fuzz, RunGame(fuzz.door, options, Next{FirstPage}));
}

}  // namespace zq::fuzz
