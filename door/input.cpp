// Caller input: one line at a time from the local keyboard and the modem at once, with
// echo on both sides, backspace, type-ahead with ";" and the five-minute time-out.
#include <algorithm>
#include <string>

#include "door/door.h"
#include "text/control_bytes.h"
#include "text/text_helpers.h"

namespace zq {

namespace {

constexpr std::size_t kLongestLine = 255;
// Held as text because the time-out message shows it.
const std::string kTimeOutMinutes = "5";
constexpr long kTimeOutSeconds = 5 * 60;
constexpr double kLongestWaitSeconds = 1.0;

}  // namespace

void Door::ReadCallerLine() {
  DoorSession& s = session_;
  s.NoLineEnd = true;
  EmitLine();
  s.InputText.clear();
  s.lineCount = 0;
  s.inputDeadline = Now() + kTimeOutSeconds;

  for (;;) {
    // A chat that interrupted the read moves the deadline, so it is read on every pass.
    if (Now() > *s.inputDeadline) break;

    std::optional<Key> key;
    if (!s.stackedInput.empty()) {
      key = Key::Byte(static_cast<std::uint8_t>(s.stackedInput.front()));
      s.stackedInput.erase(0, 1);
    } else {
      CheckCarrier();
      key = TakeLocalKey();
      if (!key && !s.localMode && line_.IsOpen()) {
        if (auto byte = ReadFromCaller()) key = Key::Byte(*byte);
      }
    }
    if (!key) {
      // One pass per wake-up: a key from either side, or the deadline.
      WaitForKeys(*s.inputDeadline + 1);
      continue;
    }
    // Cursor and function keys of the local keyboard are ignored here.
    if (key->kind != Key::Kind::kByte) continue;
    const std::uint8_t byte = key->byte;

    if (byte == kCarriageReturn) {
      s.NoLineEnd = false;
      s.PendingText.clear();
      EmitLine();
      const std::size_t semicolon = s.InputText.find(';');
      if (semicolon != std::string::npos) {
        s.stackedInput += s.InputText.substr(semicolon + 1);
        std::replace(s.stackedInput.begin(), s.stackedInput.end(), ';', '\r');
        s.stackedInput += '\r';
        s.InputText.resize(semicolon);
      }
      s.NoLineEnd = false;
      s.PendingText.clear();
      s.PendingAnsi.clear();
      return;
    }
    if (byte == kBackspace || byte == kBell || byte == kDelete) {
      if (s.InputText.empty()) continue;
      s.InputText.pop_back();
      ShowLocal(s.localEraseText);
      Refresh();
      if (!s.localMode) {
        WaitForClearToSend();
        SendToCaller(s.remoteEraseText);
      }
      continue;
    }
    // Other control bytes, the ESC of F8 among them, are ignored.
    if (byte < 32) continue;

    const std::string typed(1, static_cast<char>(byte));
    ShowLocal(typed);
    Refresh();
    if (!s.localMode) {
      WaitForClearToSend();
      SendToCaller(typed);
    }
    // A key typed when the line is full is echoed but not kept.
    if (s.InputText.size() < kLongestLine) {
      s.InputText += typed;
      s.PendingText = typed;
      s.NoLineEnd = true;
      CheckCarrier();
    }
  }

  // The caller is gone: the last line must not wait at a page prompt.
  s.nonStop = true;
  s.PendingText = "No input in " + kTimeOutMinutes + " minutes!  Returning to BBS.";
  EmitLine();
  ReleaseLine();
  throw SessionEnd{kExitNormal, VisitEnd::kInputTimeOut};
}

void Door::WaitForKeys(std::optional<long> until) {
  // The caller sees everything up to the prompt, and every echo, before the door sleeps.
  FlushOutput();
  double seconds = kNoTimeLimit;
  if (until) {
    const long now = Now();
    seconds = *until > now ? static_cast<double>(*until - now) : 0.0;
  }
  const int descriptors[] = {platform_.console.WaitDescriptor(), line_.WaitDescriptor()};
  // A modem that drops carrier wakes nothing on a line opened without modem control, so
  // there the wait is cut short often enough for CheckCarrier to notice within a second;
  // so is a wait that nothing could wake.
  const bool wakes = descriptors[0] != -1 || descriptors[1] != -1;
  if (line_.NeedsPolling() || !wakes) seconds = std::min(seconds, kLongestWaitSeconds);
  const std::uint32_t woken = platform_.clock.WaitForInput(descriptors, seconds);
  TellWhatWoke(descriptors, woken);
}

void Door::TellWhatWoke(std::span<const int, 2> descriptors, std::uint32_t woken) {
  // A console or line with no descriptor is told nothing: it has nothing to wake a wait.
  const bool consoleWoke = descriptors[0] == -1 || Woke(woken, 0);
  if (descriptors[0] != -1) platform_.console.Waited(consoleWoke);
  lookForEnd_ = consoleWoke;
  if (descriptors[1] != -1) line_.Waited(Woke(woken, 1));
}

void Door::WaitForEnter() {
  session_.lineCount = 0;
  ShowInColour("Press [", 15);
  ShowInColour("ENTER", 10);
  ShowInColour("] to continue...", 15);
  ReadCallerLine();
}

void Door::MorePrompt() {
  DoorSession& s = session_;
  if (s.nonStop) {
    s.lineCount = 0;
    return;
  }
  pagePromptOpen_ = true;
  s.PendingText.clear();
  EmitLine();
  for (;;) {
    ShowInColour("More: (", 15);
    ShowInColour("Enter", 10);
    ShowInColour(") or (", 15);
    ShowInColour("C", 10);
    ShowInColour(")ontinue, or (", 15);
    ShowInColour("N", 10);
    ShowInColour(")onstop? ", 15);
    ReadCallerLine();
    s.InputText =
        s.InputText.empty() ? std::string() : Capitals(s.InputText.substr(s.InputText.size() - 1));
    if (s.InputText.empty() || s.InputText == "C" || s.InputText == "N") break;
  }
  if (s.InputText == "N") s.nonStop = true;
  s.lineCount = 0;
  // Every other way out of the prompt ends the session.
  pagePromptOpen_ = false;
}

}  // namespace zq
