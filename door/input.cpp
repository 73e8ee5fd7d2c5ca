// Caller input: the line reader (door/line_reader.h) on the door's keys and line, the
// waits for a key, and the page prompt.
#include <algorithm>
#include <array>
#include <string>

#include "door/door.h"
#include "text/control_bytes.h"
#include "text/text_helpers.h"

namespace zq {

namespace {

constexpr double kLongestWaitSeconds = 1.0;

bool Valid(int descriptor) {
  return descriptor != -1;
}

}  // namespace

std::string Door::ReadCallerLine() {
  return reader_.Read();
}

void Door::WaitForKeys(std::optional<long> until) {
  // The caller sees everything up to the prompt, and every echo, before the door sleeps.
  FlushOutput();
  double seconds = kNoTimeLimit;
  if (until) {
    const long now = Now();
    seconds = *until > now ? static_cast<double>(*until - now) : 0.0;
  }
  const ConsoleWaits console = platform_.console.WaitDescriptors();
  const auto descriptors = WaitingOn(console, line_.WaitDescriptor());
  // A modem that drops carrier wakes nothing on a line opened without modem control, so
  // there the wait is cut short often enough for CheckCarrier to notice within a second;
  // so is a wait that nothing could wake.
  const bool wakes = std::any_of(descriptors.begin(), descriptors.end(), Valid);
  if (line_.NeedsPolling() || !wakes) seconds = std::min(seconds, kLongestWaitSeconds);
  const std::uint32_t woken = platform_.clock.WaitForInput(descriptors, seconds);
  lookForEnd_ = TellConsoleWhatWoke(console, woken);
  // A line with no descriptor is told nothing: it has nothing to wake a wait.
  if (descriptors.back() != -1) line_.Waited(Woke(woken, kConsoleWaits));
}

std::array<int, kConsoleWaits + 1> Door::WaitingOn(const ConsoleWaits& console, int line) {
  std::array<int, kConsoleWaits + 1> descriptors{};
  std::copy(console.begin(), console.end(), descriptors.begin());
  descriptors.back() = line;
  return descriptors;
}

bool Door::TellConsoleWhatWoke(const ConsoleWaits& waits, std::uint32_t woken) {
  if (std::any_of(waits.begin(), waits.end(), Valid)) {
    platform_.console.WaitedOn(woken & ((1u << kConsoleWaits) - 1));
  }
  return waits[0] == -1 || Woke(woken, 0);
}

void Door::LookBeforeFirstSend() {
  if (!line_.IsOpen()) return;
  lookedBeforeFirstSend_ = true;
  const int lineWait = line_.WaitDescriptor();
  if (lineWait == -1) return;
  const ConsoleWaits console = platform_.console.WaitDescriptors();
  const std::uint32_t woken = platform_.clock.WaitForInput(WaitingOn(console, lineWait), 0);
  const bool consoleWoke = console[0] != -1 && Woke(woken, 0);
  TellConsoleWhatWoke(console, woken);
  // A caller who hung up or typed ahead is found by the line's own looks.
  if (Woke(woken, kConsoleWaits)) return;
  line_.Waited(false);
  // Without a descriptor of its own the console learns of the signals only by asking,
  // unless the line's descriptor wakes on them too.
  if (!consoleWoke && (console[0] != -1 || line_.WakesWhenToldToEnd())) lookForEnd_ = false;
}

// The door's own prompts offer their keys in light green, the game's questions in light blue.
void Door::WaitForEnter() {
  page_.SetLinesOnPage(0);
  ShowInColour("Press [", Colour::kBrightWhite);
  ShowInColour("ENTER", Colour::kLightGreen);
  ShowInColour("] to continue...", Colour::kBrightWhite);
  ReadCallerLine();
}

void Door::MorePrompt() {
  if (page_.NonStop()) {
    page_.SetLinesOnPage(0);
    return;
  }
  // No line the prompt writes (its own, the answer's line end, a warning or a chat
  // meanwhile) raises another prompt inside it, however small the page. Every way out of
  // the prompt but its answer ends the session.
  page_.HoldPaging();
  EmitLine();
  std::string answer;
  for (;;) {
    ShowInColour("More: (", Colour::kBrightWhite);
    ShowInColour("Enter", Colour::kLightGreen);
    ShowInColour(") or (", Colour::kBrightWhite);
    ShowInColour("C", Colour::kLightGreen);
    ShowInColour(")ontinue, or (", Colour::kBrightWhite);
    ShowInColour("N", Colour::kLightGreen);
    ShowInColour(")onstop? ", Colour::kBrightWhite);
    const std::string typed = ReadCallerLine();
    answer = typed.empty() ? std::string() : Capitals(typed.substr(typed.size() - 1));
    if (answer.empty() || answer == "C" || answer == "N") break;
  }
  if (answer == "N") page_.SetNonStop(true);
  page_.SetLinesOnPage(0);
  page_.ReleasePaging();
  // A prompt raised by the line end of an answer (a page of one line) leaves its own
  // answer as the one that read returns.
  reader_.ReplaceAnswer(answer);
}

bool Door::NextKey(Key& key) {
  CheckCarrier();
  if (const std::optional<Key> local = keys_.TakeLocalKey()) {
    key = *local;
    return true;
  }
  if (session_.localMode || !line_.IsOpen()) return false;
  const std::optional<std::uint8_t> byte = ReadFromCaller();
  if (!byte) return false;
  key = Key::Byte(*byte);
  return true;
}

void Door::WaitForKeysUntil(long until) {
  WaitForKeys(until);
}

void Door::Echo(std::string_view local, std::string_view remote) {
  ShowLocal(local);
  Refresh();
  if (!session_.localMode) {
    WaitForClearToSend();
    SendToCaller(remote);
  }
}

void Door::ReleaseAfterTimeOut() {
  ReleaseLine();
}

}  // namespace zq
