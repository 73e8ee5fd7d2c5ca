// The door: the session record and the operations that connect the game to the BBS, the
// caller and the sysop. Screens reach the machine only through these operations, which
// hand each call to the part that owns it: the page, the line reader, the caller's line,
// the time and the sysop's keys (each in its own header).
//
// Ends of the program: every exit releases the line as the BBS needs it and then throws
// SessionEnd; a run-time failure throws RuntimeFailure. The run loop is the one place that
// catches both and calls ErrorTrap for a failure.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "door/door_line.h"
#include "door/door_session.h"
#include "door/error_locations.h"
#include "door/host_terminal.h"
#include "door/line_reader.h"
#include "door/page.h"
#include "door/session_end.h"
#include "door/start_options.h"
#include "door/sysop_keys.h"
#include "door/time_limit.h"
#include "platform/caller_line.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/failures.h"
#include "platform/files.h"
#include "platform/terminal_line.h"
#include "platform/text_screen.h"

namespace zq {

// The machine behind the door. Only the programs build the real pieces; tests use fakes.
struct Platform {
  TextScreen& screen;
  Console& console;
  Clock& clock;
  Random& random;
  Files& files;
  LineOpener& lineOpener;
};

// How an end leaves the caller: whether the last words still need time to be read.
enum class Parting {
  // The caller did not answer the last text (the refusal of a second visit, the input
  // time-out, the time limit, the sysop's forced return, a failure): everything is sent,
  // and then the line stays up for the linger.
  kUnanswered,
  // The caller's own answer ended the visit: everything is sent, nothing more.
  kAnswered,
  // The carrier is gone or the line failed: nothing to wait for.
  kAbrupt,
};

// The façade the game holds; it is also the rest of the door that its page, its line
// reader, its time and the sysop's keys are served by.
class Door final : private PageServices,
                   private ReaderServices,
                   private TimeServices,
                   private SysopKeyServices {
 public:
  explicit Door(Platform platform);
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;
  ~Door();

  DoorSession& Session() { return session_; }
  const DoorSession& Session() const { return session_; }
  // What screens may use of the machine themselves: the clock and the generator for the
  // die, the files for the score file, the instructions and the bulletins. Everything else
  // reaches the machine through the door's operations.
  struct ScreenMachine {
    Clock& clock;
    Random& random;
    Files& files;
  };
  ScreenMachine Machine() { return {platform_.clock, platform_.random, platform_.files}; }
  // Whether the program has been asked to stop (SIGHUP, SIGTERM): looked at by a long
  // piece of work that waits on nothing, as every wait looks at it.
  bool EndRequested() { return platform_.console.EndRequested(); }

  // Start-up (door/startup.cpp).
  void StartSession(const StartOptions& options);
  // The session's seconds (TimeLimit::Now).
  long Now() override { return time_.Now(); }

  // Configuration and drop files (door/drop_files.cpp): the configuration file into the
  // session, the drop file of the session's kind into its start information
  // (door/start_info.h).
  void ReadConfigFile(std::string_view name);
  void ReadDropFile(std::string_view path);

  // The caller's line (door/line.cpp).
  void OpenCallerLine();
  void WaitForClearToSend() override;
  void CheckCarrier() override;
  // Hands the line back to the BBS with DTR raised. While the carrier is there, the line
  // first sends everything, and after an end the caller did not answer stays up for the
  // linger, so that the last words are seen.
  void ReleaseLine(Parting parting = Parting::kUnanswered);
  bool LineOpen() const { return line_.IsOpen(); }
  const DoorLine& Line() const { return line_; }
  // Sends to the caller when there is a line; nothing in local mode. The line may gather
  // the bytes until the next flush.
  void SendToCaller(std::string_view bytes) override;
  // Writes what the line has gathered and puts the sysop's view on the terminal: before
  // anything waits, and before the line goes.
  void FlushOutput();
  // A pause of the game (the flight's animation): what has been drawn goes out first.
  void Pause(double seconds);

  // Dual output (door/output.cpp): each operation gives the page one output value.
  // Text in the colour already selected, then the line end, or none (Ending::kNone).
  void EmitLine(std::string_view text = {}, Ending ending = Ending::kLineEnd);
  void FillColourTable();
  void ClearColourTable();
  // The colour table from here on, as the closing page uses the bulletins' colours.
  void UseColours(const ColourTable& colours) { page_.SetColours(colours); }
  // Screen steps.
  void ClearScreen();
  void Position(Positioning positioning, int row, int column);
  void ShowInColour(std::string_view text, Colour colour);
  void EndLine();
  void SelectAnswerColour(Colour colour);
  void SoundBell();
  void PutItem(Positioning positioning, int row, int column, std::string_view text, Colour colour);
  void BlankColumns(Positioning positioning, int row, int n);
  // The local side only: show text at the cursor, set the local colour.
  void ShowLocal(std::string_view text);
  void LocalLineEnd();
  void SetLocalColour(int foreground, int background);
  // Paging: a screen that counts its own lines into the page (the instructions viewer),
  // and one that turns the page prompt off or on.
  void CountLine() { page_.CountLine(); }
  int LinesOnPage() const { return page_.LinesOnPage(); }
  void SetLinesOnPage(int lines) { page_.SetLinesOnPage(lines); }
  void SetNonStop(bool nonStop) { page_.SetNonStop(nonStop); }
  // What the page and the reader hold, for the bulletins' colours and for tests.
  const Page& Paging() const { return page_; }
  const LineReader& Reader() const { return reader_; }

  // Caller input (door/input.cpp).
  // The caller's answer, without its line end.
  std::string ReadCallerLine();
  void WaitForEnter();
  void MorePrompt();

  // Time limit and status line (door/time_limit.h).
  void DrawStatusLine() override;
  // The session's time, whose deadline and minutes the tests read and set.
  TimeLimit& Time() { return time_; }
  const TimeLimit& Time() const { return time_; }

  // The sysop's keys (door/sysop_keys.h).
  void ServiceSysopKeys() override { keys_.ServiceSysopKeys(); }
  [[noreturn]] void ForcedReturn() { keys_.ForcedReturn(); }

  // Exits (door/exits.cpp). They stay the façade's own: each ends the session with every
  // part of the door at once (the page's last lines, the line's release, and for the trap
  // the error log and the local screen), and a failure on the way must not stop them.
  // The time limit's and the forced return's ends belong to their classes, the input
  // time-out's to the reader, the lost carrier's to the line (CheckCarrier).
  // kUnanswered for the refusal of a second visit today, which nobody answers.
  [[noreturn]] void CloseDoor(Parting parting = Parting::kAnswered);
  [[noreturn]] void ErrorTrap(int errorNumber, int errorLocation);
  // Whether the error trap, once it ran, could append its line to DPERR.LOG.
  bool ErrorLogWritten() const { return errorLogWritten_; }

 private:
  // Brings the sysop's view up to date.
  void Refresh() override;
  // Flushes, then waits for a key from either side, at most until the given moment (in
  // Now() seconds) or, with none, until a key, a hang-up or a signal; on a line that needs
  // polling a second at most.
  void WaitForKeys(std::optional<long> until);
  // After a wait on the console's descriptors (`waits`, first in the wait), tells it which
  // of them woke the wait, so that it looks again at nothing that did not; true when its
  // keyboard's did (or it has none), the one that shows the program told to end.
  bool TellConsoleWhatWoke(const ConsoleWaits& waits, std::uint32_t woken);
  // What a wait for keys watches: the console's descriptors, then the line's.
  static std::array<int, kConsoleWaits + 1> WaitingOn(const ConsoleWaits& console, int line);
  // Once, before the first byte goes to the caller: one wait of no time on what the door
  // waits on tells whether anything that ends the visit came during start-up (the caller
  // gone, SIGHUP or SIGTERM). What did not wake it is not looked at again until the next
  // wait; a line that woke it looks as it would have.
  void LookBeforeFirstSend();
  // The terminal kind the caller's client names, where the line can ask it; kBbs for a
  // client that refuses or does not answer within a second. Keys typed meanwhile are
  // kept in `typed`.
  TerminalKind AskTerminalKind(std::string& typed, HostProgram host);
  // The last words of an end on the line being released: everything sent, then the
  // linger (line.cpp).
  void SeeCallerOff(CallerLine& line, Parting parting);
  // The next byte the caller sent, or nothing when none is waiting; the line is open.
  // The line's failures leave at the operation that failed, as SendToCaller's do.
  std::optional<std::uint8_t> ReadFromCaller();

  // The page's and the reader's services (output.cpp, input.cpp); the others are the
  // door's own operations of the same names.
  void ToCaller(std::string_view bytes) override;
  double PageLimit() override;
  void PageFull() override;
  void AfterLineEnd() override;
  bool NextKey(Key& key) override;
  void WaitForKeysUntil(long until) override;
  void Echo(std::string_view local, std::string_view remote) override;
  void ReleaseAfterTimeOut() override;
  void ShowMinutesLeft() override { time_.ShowMinutesLeft(); }
  void ReleaseAtTimeLimit(std::string_view lastWords) override;
  std::optional<std::uint8_t> ByteFromCaller() override;
  void WaitForAnyKey() override { WaitForKeys(std::nullopt); }
  void ReleaseAfterForcedReturn() override { ReleaseLine(); }

  Platform platform_;
  DoorSession session_;
  DoorLine line_;
  Page page_{platform_.screen, *this};
  LineReader reader_{page_, *this};
  TimeLimit time_{platform_.clock, platform_.screen, page_, *this};
  SysopKeys keys_{platform_.console, platform_.screen, page_, reader_, time_, *this};
  bool errorLogWritten_ = false;
  // An end asked from outside arrives while the door sleeps, and wakes the sleep: the
  // console is asked after each wait that its descriptor woke (or that it could not wake),
  // not at every carrier check in between.
  bool lookForEnd_ = true;
  bool lookedBeforeFirstSend_ = false;
};

}  // namespace zq
