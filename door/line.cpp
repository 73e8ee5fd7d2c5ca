// The caller's line: opening it with the rate and framing of the drop and configuration
// files, watching clear-to-send and carrier, and handing it back with DTR raised.
#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "door/door.h"
#include "text/text_helpers.h"

namespace zq {

namespace {

// A modem that never raises clear-to-send would otherwise hold the node for ever.
constexpr long kMostClearToSendWait = 60;
constexpr double kClearToSendPoll = 0.01;
// A client that says nothing about its terminal type within this is taken for an ANSI-BBS
// one; most answer within a round trip.
constexpr double kMostTerminalTypeWait = 1.0;
// What the caller types during that wait is kept for the first read up to this much; the
// rest is taken off the line and dropped, so that a typing caller costs no memory.
constexpr std::size_t kMostTypedDuringWait = 256;
// How long the last words may take to leave the door's side of the line.
constexpr std::chrono::milliseconds kMostFinishSending{5000};
// The hold after the caller's own quit on standard I/O (at most --linger).
constexpr double kQuitHoldSeconds = 0.05;

}  // namespace

void Door::OpenCallerLine() {
  const DoorSession& s = session_;
  try {
    line_.Open(platform_.lineOpener, s.options, s.start, s.lockedRate);
  } catch (const RuntimeFailure&) {
    // Told to end from outside while the BBS's port was waited for: the visit ends as a
    // lost carrier ends it, not as a failure of the port.
    if (!s.options.connectHost.empty()) {
      lookForEnd_ = true;
      CheckCarrier();
    }
    throw;
  }
  lookedBeforeFirstSend_ = false;
  std::string typed;
  const TerminalKind kind =
      s.options.terminal
          ? *s.options.terminal
          : AskTerminalKind(typed, HostOfDoor(s.options.hostEnvironment, s.start.bbsSoftware));
  line_.UseTerminal(kind, std::move(typed));
}

TerminalKind Door::AskTerminalKind(std::string& typed, HostProgram host) {
  // The question goes to the caller where the door is the caller's telnet peer; elsewhere
  // the host's word stands.
  if (!line_.AskTerminalType()) {
    return HostTerminalKind(host, session_.start.ansi, line_.IsStandardIo());
  }
  Clock& clock = platform_.clock;
  const double until = clock.SteadySeconds() + kMostTerminalTypeWait;
  for (;;) {
    // What the caller types meanwhile is kept for the first read, up to a limit. The answer
    // and the deadline are looked at after every byte, so that a caller who keeps typing
    // holds the wait no longer than one who does not; what comes after the answer stays on
    // the line.
    TerminalTypeAnswer answer = line_.TerminalType();
    while (answer.state == TerminalTypeAnswer::State::kWaiting && clock.SteadySeconds() < until) {
      const std::optional<std::uint8_t> byte = ReadFromCaller();
      if (!byte) break;
      if (typed.size() < kMostTypedDuringWait) typed += static_cast<char>(*byte);
      answer = line_.TerminalType();
    }
    if (answer.state == TerminalTypeAnswer::State::kNamed) return KindForTerminalName(answer.name);
    if (answer.state != TerminalTypeAnswer::State::kWaiting) return TerminalKind::kBbs;
    if (platform_.console.EndRequested()) return TerminalKind::kBbs;
    if (!line_.CarrierDetected()) return TerminalKind::kBbs;
    const double left = until - clock.SteadySeconds();
    // Every telnet client answers the question, if only to refuse it: silence is a client
    // that is no telnet client (a web terminal behind a bridge). Clears as ESC [ 2 J and
    // code page 437 as it is keep every page's rows whole on an ANSI-BBS terminal and on a
    // UTF-8 one alike.
    if (left <= 0) return TerminalKind::kAnsi;
    // The question, and the telnet layer's replies to the client's answers, must reach
    // the client before the next answer is waited for.
    FlushOutput();
    // The line alone: the sysop's keys stay queued for the game, and the line's own
    // descriptor wakes on SIGHUP and SIGTERM too.
    const int descriptors[] = {line_.WaitDescriptor()};
    const std::uint32_t woken = clock.WaitForInput(descriptors, left);
    if (descriptors[0] != -1) line_.Waited(Woke(woken, 0));
  }
}

void Door::WaitForClearToSend() {
  if (session_.localMode || !line_.IsOpen() || !line_.WaitsForClearToSend()) return;
  const long start = Now();
  bool flushed = false;
  while (!line_.ClearToSend()) {
    if (Now() - start > kMostClearToSendWait) {
      throw RuntimeFailure{kCommPortError, kAtWaitForClearToSend};
    }
    // What was gathered while the modem could take it goes out before the wait. Only a
    // real serial port ever reads clear-to-send low.
    if (!flushed) FlushOutput();
    flushed = true;
    // Nothing wakes us when the bit rises, so look again shortly without spinning.
    platform_.clock.WaitForInput({}, kClearToSendPoll);
    lookForEnd_ = true;
  }
}

void Door::CheckCarrier() {
  // Told to end from outside (SIGHUP, SIGTERM), any game ends as a lost carrier ends it.
  bool endRequested = false;
  if (lookForEnd_) {
    lookForEnd_ = false;
    endRequested = platform_.console.EndRequested();
  }
  if (!endRequested) {
    if (session_.localMode || !line_.IsOpen()) return;
    if (line_.CarrierDetected()) return;
  }
  // Without a caller there is no carrier to report, and no line to hand back.
  if (session_.localMode) throw SessionEnd{kExitNormal, VisitEnd::kCarrierLost};

  TextScreen& screen = platform_.screen;
  screen.SetRegion(1, 25);
  screen.ClearRegion();
  for (int i = 0; i < 4; ++i) screen.LineEnd();
  screen.SetColour(screen_colour::kLightRed, screen_colour::kBlack);
  const auto centred = FloorToLong((51.0 - static_cast<double>(session_.bbsName.size())) / 2.0);
  screen.TabTo(centred < 1 ? 1 : static_cast<int>(centred));
  screen.Write("Carrier Dropped - Returning to " + session_.bbsName);
  Refresh();

  ReleaseLine(Parting::kAbrupt);
  throw SessionEnd{kExitNormal, VisitEnd::kCarrierLost};
}

void Door::ReleaseLine(Parting parting) {
  // The sysop sees the last page while the line is handed back and the caller lingers.
  platform_.console.Present();
  if (!line_.IsOpen()) return;
  // Taken out first: a line that fails while it is released is gone all the same.
  const std::unique_ptr<CallerLine> line = line_.Take();
  // What is gathered goes out before the line is handed back; a failure to send it is
  // thrown once the line has been handed back all the same, as a failed send would be.
  std::optional<RuntimeFailure> flushFailure;
  try {
    AtLocation(kAtSendToCaller, [&] { line->Flush(); });
  } catch (const RuntimeFailure& failure) {
    flushFailure = failure;
  }
  if (!flushFailure && !session_.localMode && parting != Parting::kAbrupt) {
    SeeCallerOff(*line, parting);
  }
  // DTR stays raised so that the modem keeps the call for the BBS.
  line->Close();
  if (flushFailure) throw *flushFailure;
}

void Door::SeeCallerOff(CallerLine& line, Parting parting) {
  // Told to end from outside, or without a caller, nobody is left to read anything.
  if (platform_.console.EndRequested()) return;
  if (!line.CarrierDetected()) return;
  line.FinishSending(kMostFinishSending);
  // After the caller's own answer the closing line is held as long as a host that relays
  // one byte at a time needs to pass it on before it stops at the door's end: on standard
  // I/O the door cannot see how far the host has read (a socket's drain is exact).
  double hold = 0;
  if (parting == Parting::kUnanswered) hold = session_.options.lingerSeconds;
  if (parting == Parting::kAnswered && line_.IsStandardIo()) {
    hold = std::min(session_.options.lingerSeconds, kQuitHoldSeconds);
  }
  if (!(hold > 0)) return;

  Clock& clock = platform_.clock;
  const double until = clock.SteadySeconds() + hold;
  for (;;) {
    // Keys now answer nothing; they are taken so that they do not wake the wait again,
    // with the deadline looked at after each, so that a caller who keeps typing does not
    // keep the node.
    while (clock.SteadySeconds() < until &&
           AtLocation(kAtSendToCaller, [&] { return line.ReadByte(); })) {
    }
    while (clock.SteadySeconds() < until && platform_.console.PollKey()) {
    }
    if (platform_.console.EndRequested()) return;
    if (!line.CarrierDetected()) return;
    const double left = until - clock.SteadySeconds();
    if (left <= 0) return;
    const ConsoleWaits console = platform_.console.WaitDescriptors();
    const auto descriptors = WaitingOn(console, line.WaitDescriptor());
    const std::uint32_t woken = clock.WaitForInput(descriptors, left);
    TellConsoleWhatWoke(console, woken);
    if (descriptors.back() != -1) line.Waited(Woke(woken, kConsoleWaits));
  }
}

void Door::SendToCaller(std::string_view bytes) {
  if (!session_.localMode) line_.Send(bytes);
}

void Door::ReleaseAtTimeLimit(std::string_view lastWords) {
  SendToCaller(lastWords);
  ReleaseLine();
}

std::optional<std::uint8_t> Door::ByteFromCaller() {
  return line_.IsOpen() ? ReadFromCaller() : std::nullopt;
}

void Door::FlushOutput() {
  // The caller first: the sysop's terminal is local and quick.
  line_.Flush();
  platform_.console.Present();
}

std::optional<std::uint8_t> Door::ReadFromCaller() {
  return line_.ReadByte();
}

void Door::Pause(double seconds) {
  FlushOutput();
  platform_.clock.Pause(seconds);
  lookForEnd_ = true;
}

}  // namespace zq
