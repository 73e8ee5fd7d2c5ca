// The caller's line: opening it with the rate and framing of the drop and configuration
// files, watching clear-to-send and carrier, and handing it back with DTR raised.
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include "door/door.h"
#include "text/text_helpers.h"

namespace zq {

namespace {

constexpr std::uint8_t kWantedLow = 248;  // 0x2F8, the usual address of the second port
constexpr std::uint8_t kWantedHigh = 2;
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
constexpr double kQuitHoldSeconds = 0.3;

}  // namespace

void Door::OpenCallerLine() {
  DoorSession& s = session_;
  if (s.portName == "COM1:") {
    s.modemControlPort = 1020;
    s.modemStatusPort = 1022;
  }
  if (s.portName == "COM2:") {
    s.modemControlPort = 764;
    s.modemStatusPort = 766;
    PortTable& table = platform_.portTable;
    s.savedPortTable = std::array<std::uint8_t, 2>{table.Read(2), table.Read(3)};
    if ((*s.savedPortTable)[0] != kWantedLow) table.Write(2, kWantedLow);
    if ((*s.savedPortTable)[1] != kWantedHigh) table.Write(3, kWantedHigh);
  }

  s.connectRate.clear();
  const double rate = TextValue(s.dropLines[2]);
  for (const char* known : kCallInfoRates) {
    if (rate == TextValue(known)) s.connectRate = known;
  }

  s.lockedRate = Capitals(s.lockedRate);
  if (s.lockedRate == "NO") s.lockedRate = s.connectRate;

  s.lineFraming.clear();
  if (s.dropLines[3] == "7") s.lineFraming = ",E,7,1,CS,DS,CD";
  if (s.dropLines[3] == "8") s.lineFraming = ",N,8,1,CS,DS,CD";

  s.statusRate = s.connectRate;

  LineOpener& opener = platform_.lineOpener;
  // A socket carries telnet as the drop file says, unless the command line says otherwise
  // or the host speaks telnet to the caller itself; a connection the door makes itself
  // carries it only when told.
  const HostProgram host = HostOfDoor(s.hostEnvironment, s.bbsSoftware);
  const bool telnet =
      s.telnet == TelnetMode::kOn || (s.telnet == TelnetMode::kAuto && s.telnetLine &&
                                      s.connectHost.empty() && !HostHandlesTelnet(host));
  // With --stdio, a handle that names standard input or output is standard I/O itself.
  const bool standardHandle =
      s.standardIo && s.lineDescriptor && *s.lineDescriptor >= 0 && *s.lineDescriptor <= 2;
  std::unique_ptr<CallerLine> line;
  if (!s.connectHost.empty()) {
    try {
      line = AtLocation(kAtConnectCallerLine, [&] {
        return opener.Connect(s.connectHost, s.connectPort, s.connectAnyAddress, telnet);
      });
    } catch (const RuntimeFailure&) {
      // Told to end from outside while the BBS's port was waited for: the visit ends as a
      // lost carrier ends it, not as a failure of the port.
      lookForEnd_ = true;
      CheckCarrier();
      throw;
    }
  } else if (s.lineDescriptor && !standardHandle) {
    line = AtLocation(kAtOpenCallerLine,
                      [&] { return opener.OpenDescriptor(*s.lineDescriptor, telnet); });
    // A handle that names no open descriptor (some BBS programs write -1): standard input
    // and output stand in when the BBS put the caller there too.
    if (!line && !s.standardIo) throw RuntimeFailure{kCommPortError, kAtOpenCallerLine};
  }
  if (!line && s.standardIo) {
    line = AtLocation(kAtOpenCallerLine, [&] { return opener.OpenStandardIo(); });
    s.lineIsStandardIo = true;
  }
  if (!line) {
    line = AtLocation(kAtOpenCallerLine,
                      [&] { return opener.Open(s.portName, s.lockedRate, s.lineFraming); });
  }

  line_ = std::move(line);
  std::string typed;
  s.terminalKind = s.terminal ? *s.terminal : AskTerminalKind(typed, host);
  line_ = std::make_unique<TerminalLine>(std::move(line_), s.terminalKind, std::move(typed));
}

TerminalKind Door::AskTerminalKind(std::string& typed, HostProgram host) {
  // The question goes to the caller as any output does, where the door is the caller's
  // telnet peer; elsewhere the host's word stands.
  if (!AtLocation(kAtSendToCaller, [&] { return line_->AskTerminalType(); })) {
    return HostTerminalKind(host, session_.dropLines[20], session_.lineIsStandardIo);
  }
  Clock& clock = platform_.clock;
  const double until = clock.SteadySeconds() + kMostTerminalTypeWait;
  for (;;) {
    // What the caller types meanwhile is kept for the first read, up to a limit. The answer
    // and the deadline are looked at after every byte, so that a caller who keeps typing
    // holds the wait no longer than one who does not; what comes after the answer stays on
    // the line.
    TerminalTypeAnswer answer = line_->TerminalType();
    while (answer.state == TerminalTypeAnswer::State::kWaiting && clock.SteadySeconds() < until) {
      const std::optional<std::uint8_t> byte = ReadFromCaller();
      if (!byte) break;
      if (typed.size() < kMostTypedDuringWait) typed += static_cast<char>(*byte);
      answer = line_->TerminalType();
    }
    if (answer.state == TerminalTypeAnswer::State::kNamed) return KindForTerminalName(answer.name);
    if (answer.state != TerminalTypeAnswer::State::kWaiting) return TerminalKind::kBbs;
    if (platform_.console.EndRequested()) return TerminalKind::kBbs;
    if ((line_->ReadModemStatus() & kCarrierDetect) == 0) return TerminalKind::kBbs;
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
    const int descriptors[] = {line_->WaitDescriptor()};
    const std::uint32_t woken = clock.WaitForInput(descriptors, left);
    if (descriptors[0] != -1) line_->Waited(Woke(woken, 0));
  }
}

void Door::WaitForClearToSend() {
  if (session_.localMode || !line_ || !session_.clearToSendWait) return;
  const long start = Now();
  bool flushed = false;
  while ((line_->ReadModemStatus() & kClearToSend) == 0) {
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
    if (session_.localMode || !line_) return;
    if ((line_->ReadModemStatus() & kCarrierDetect) != 0) return;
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

  ReleaseLine(false, Parting::kAbrupt);
  throw SessionEnd{kExitNormal, VisitEnd::kCarrierLost};
}

void Door::ReleaseLine(bool readRegisterFirst, Parting parting) {
  // The sysop sees the last page while the line is handed back and the caller lingers.
  platform_.console.Present();
  if (!line_) return;
  // Taken out first: a line that fails while it is released is gone all the same.
  const std::unique_ptr<CallerLine> line = std::move(line_);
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
  std::optional<std::uint8_t> control;
  if (!session_.localMode && readRegisterFirst) control = line->ReadModemControl();
  line->Close();
  if (!session_.localMode) {
    if (!control) control = line->ReadModemControl();
    // DTR stays raised so that the modem keeps the call for the BBS.
    line->WriteModemControl(static_cast<std::uint8_t>(*control | kDataTerminalReady));
  }
  if (flushFailure) throw *flushFailure;
}

void Door::SeeCallerOff(CallerLine& line, Parting parting) {
  // Told to end from outside, or without a caller, nobody is left to read anything.
  if (platform_.console.EndRequested()) return;
  if ((line.ReadModemStatus() & kCarrierDetect) == 0) return;
  line.FinishSending(kMostFinishSending);
  // After the caller's own answer the closing line is held as long as a host that relays
  // one byte at a time needs to pass it on before it stops at the door's end: on standard
  // I/O the door cannot see how far the host has read (a socket's drain is exact).
  double hold = 0;
  if (parting == Parting::kUnanswered) hold = session_.lingerSeconds;
  if (parting == Parting::kAnswered && session_.lineIsStandardIo) {
    hold = std::min(session_.lingerSeconds, kQuitHoldSeconds);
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
    if ((line.ReadModemStatus() & kCarrierDetect) == 0) return;
    const double left = until - clock.SteadySeconds();
    if (left <= 0) return;
    const int descriptors[] = {platform_.console.WaitDescriptor(), line.WaitDescriptor()};
    const std::uint32_t woken = clock.WaitForInput(descriptors, left);
    if (descriptors[0] != -1) platform_.console.Waited(Woke(woken, 0));
    if (descriptors[1] != -1) line.Waited(Woke(woken, 1));
  }
}

void Door::RestorePortTable() {
  const DoorSession& s = session_;
  if (s.portName != "COM2:" || !s.savedPortTable) return;
  const auto& saved = *s.savedPortTable;
  if (saved[0] != kWantedLow) platform_.portTable.Write(2, saved[0]);
  if (saved[1] != kWantedHigh) platform_.portTable.Write(3, saved[1]);
}

void Door::SendToCaller(std::string_view bytes) {
  if (session_.localMode || !line_ || bytes.empty()) return;
  AtLocation(kAtSendToCaller, [&] { line_->Send(bytes); });
}

void Door::FlushOutput() {
  // The caller first: the sysop's terminal is local and quick.
  if (line_) AtLocation(kAtSendToCaller, [&] { line_->Flush(); });
  platform_.console.Present();
}

std::optional<std::uint8_t> Door::ReadFromCaller() {
  // A read fails only in answering the client's telnet negotiation, which is a send.
  return AtLocation(kAtSendToCaller, [&] { return line_->ReadByte(); });
}

void Door::Pause(double seconds) {
  FlushOutput();
  platform_.clock.Pause(seconds);
  lookForEnd_ = true;
}

}  // namespace zq
