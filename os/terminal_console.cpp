#include "os/terminal_console.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "os/terminfo_entry.h"
#include "os/wait_set.h"
#include "platform/cp437.h"
#include "text/utf8.h"

namespace zq {
namespace {

using Cells = ScreenPainter::Cells;

// The longest the keyboard goes unread while the game computes without waiting.
constexpr std::chrono::milliseconds kKeyboardLook{50};
// How long the rest of a key is waited for once its first bytes have come: a lone ESC is
// the sysop's F8, and waiting long for a sequence to follow it would lag.
constexpr int kRestOfKeyMilliseconds = 25;
constexpr char kEscape = '\x1b';

// The PC palette numbers its first eight colours blue-first; ECMA-48 numbers them red-first.
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(std::string& out, int number) {
  out += std::to_string(number);
}

// A capability's string as it is sent: terminfo's padding ("$<5>") is for terminals of
// another age and is left out.
std::string Unpadded(const std::optional<std::string>& capability) {
  if (!capability) return {};
  std::string text = *capability;
  for (std::size_t at = text.find("$<"); at != std::string::npos; at = text.find("$<", at)) {
    const std::size_t end = text.find('>', at);
    if (end == std::string::npos) break;
    text.erase(at, end - at + 1);
  }
  return text;
}

// The rows from the first to the last that hold anything, without trailing blanks.
std::string ScreenText(const Cells& cells) {
  std::vector<std::string> rows;
  for (const auto& row : cells) {
    std::string bytes;
    for (const TextScreen::Cell& cell : row) bytes += static_cast<char>(cell.glyph);
    const std::size_t end = bytes.find_last_not_of(std::string(" \0", 2));
    rows.push_back(end == std::string::npos ? std::string()
                                            : Cp437ToUtf8(bytes.substr(0, end + 1)));
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string text;
  bool started = false;
  for (const std::string& row : rows) {
    started = started || !row.empty();
    if (started) text += row + "\n";
  }
  return text;
}

TerminalAbilities AbilitiesOf(const TerminfoEntry& entry) {
  TerminalAbilities abilities;
  const int colours = entry.Number(terminfo::kColours).value_or(0);
  const bool setsColours =
      entry.String(terminfo::kSetForeground) && entry.String(terminfo::kSetBackground);
  abilities.colours = !setsColours || colours < 8 ? TerminalAbilities::Colours::kNone
                      : colours < 16              ? TerminalAbilities::Colours::kEight
                                                  : TerminalAbilities::Colours::kSixteen;
  abilities.bold = entry.String(terminfo::kBold).has_value();
  abilities.blink = entry.String(terminfo::kBlink).has_value();
  abilities.reverse = entry.String(terminfo::kReverse).has_value();
  abilities.hideCursor = Unpadded(entry.String(terminfo::kCursorInvisible));
  abilities.showCursor = Unpadded(entry.String(terminfo::kCursorNormal));
  return abilities;
}

std::vector<TerminalKeys::Sequence> KeysOf(const TerminfoEntry& entry) {
  std::vector<TerminalKeys::Sequence> keys;
  const auto add = [&](int index, Key key) {
    if (auto bytes = entry.String(index); bytes && !bytes->empty()) {
      keys.push_back({*bytes, key});
    }
  };
  add(terminfo::kKeyF7, Key::F7());
  add(terminfo::kKeyF8, Key::F8());
  add(terminfo::kKeyF10, Key::F10());
  add(terminfo::kKeyBackspace, Key::Byte(8));
  add(terminfo::kKeyEnter, Key::Byte(13));
  for (int index = 0; index < entry.StringCount(); ++index) {
    if (terminfo::IsKey(index)) add(index, Key::Other());
  }
  return keys;
}

std::string TerminalType() {
  const char* type = std::getenv("TERM");
  return type ? type : "";
}

// Writes all of `bytes` to the terminal; false when it cannot be written to any more.
bool WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote =
        RetryOnInterrupt([&] { return ::write(STDOUT_FILENO, bytes.data(), bytes.size()); });
    if (wrote < 0 && errno == EAGAIN) {
      // Someone made the terminal non-blocking: its room is waited for.
      pollfd room{STDOUT_FILENO, POLLOUT, 0};
      RetryOnInterrupt([&] { return ::poll(&room, 1, -1); });
      continue;
    }
    if (wrote <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

}  // namespace

void ScreenPainter::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
}

void ScreenPainter::Clear(std::string& out) {
  out += "\x1b[0m\x1b[H\x1b[2J";
  // The terminal's own colours now, which no cell has: the first cell sends its own. The
  // cursor's visibility is sent again too, as what came before may have changed it.
  attributes_ = -1;
  cursorShown_ = -1;
  row_ = 1;
  column_ = 1;
  drawn_ = false;
}

void ScreenPainter::MoveTo(int row, int column, std::string& out) {
  if (row == row_ && column == column_) return;
  out += "\x1b[";
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, column);
  out += 'H';
  row_ = row;
  column_ = column;
}

void ScreenPainter::Attributes(const TextScreen::Cell& cell, std::string& out) {
  const int foreground = cell.foreground & 15;
  const int background = cell.background & 15;
  const bool blinks = cell.foreground >= 16;
  const int key = foreground | (background << 4) | (blinks ? 0x100 : 0);
  if (key == attributes_) return;
  attributes_ = key;
  out += "\x1b[0";
  const bool bright = foreground >= 8;
  switch (abilities_.colours) {
    case TerminalAbilities::Colours::kSixteen:
      if (blinks && abilities_.blink) out += ";5";
      out += bright ? ";9" : ";3";
      AppendNumber(out, kAnsiColour[foreground & 7]);
      out += background >= 8 ? ";10" : ";4";
      AppendNumber(out, kAnsiColour[background & 7]);
      break;
    case TerminalAbilities::Colours::kEight:
      if (bright && abilities_.bold) out += ";1";
      if (blinks && abilities_.blink) out += ";5";
      out += ";3";
      AppendNumber(out, kAnsiColour[foreground & 7]);
      out += ";4";
      AppendNumber(out, kAnsiColour[background & 7]);
      break;
    case TerminalAbilities::Colours::kNone:
      if (bright && abilities_.bold) out += ";1";
      if (blinks && abilities_.blink) out += ";5";
      if (background != 0 && abilities_.reverse) out += ";7";
      break;
  }
  out += 'm';
}

void ScreenPainter::Paint(const TextScreen& screen, std::string& out) {
  const int visibleRows = std::min(rows_, TextScreen::kRows);
  const int visibleColumns = std::min(columns_, TextScreen::kColumns);
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      const TextScreen::Cell& cell = screen.At(row, column);
      TextScreen::Cell& old = shown_[row - 1][column - 1];
      if (drawn_ && cell == old) continue;
      old = cell;
      if (row > visibleRows || column > visibleColumns) continue;
      MoveTo(row, column, out);
      Attributes(cell, out);
      AppendUtf8(out, Cp437ToUnicode(cell.glyph));
      // After the last column the cursor stands where terminals differ; the column past
      // it is no cell's, so the next cell is addressed.
      ++column_;
    }
  }
  drawn_ = true;
  const int shown = screen.CursorShown() ? 1 : 0;
  if (shown != cursorShown_) {
    out += shown ? abilities_.showCursor : abilities_.hideCursor;
    cursorShown_ = shown;
  }
  if (rows_ > 0 && columns_ > 0) {
    MoveTo(std::min(screen.CursorRow(), rows_), std::min(screen.CursorColumn(), columns_), out);
  }
}

std::pair<Key, std::size_t> TerminalKeys::Next(std::string_view bytes, bool whole) const {
  if (bytes.empty()) return {Key::Other(), 0};
  // The terminal's own keys first, the longest that matches.
  const Sequence* found = nullptr;
  bool longer = false;
  for (const Sequence& sequence : known_) {
    if (bytes.substr(0, sequence.bytes.size()) == sequence.bytes) {
      if (found == nullptr || sequence.bytes.size() > found->bytes.size()) found = &sequence;
    } else if (sequence.bytes.size() > bytes.size() &&
               sequence.bytes.compare(0, bytes.size(), bytes) == 0) {
      longer = true;
    }
  }
  if (longer && !whole) return {Key::Other(), 0};
  if (found != nullptr) return {found->key, found->bytes.size()};

  const auto byte = static_cast<unsigned char>(bytes[0]);
  if (byte == static_cast<unsigned char>(kEscape)) {
    if (bytes.size() == 1) return {Key::F8(), whole ? 1 : 0};
    if (bytes[1] == '[') {
      // Control sequence: parameters, intermediates, a final byte.
      std::size_t at = 2;
      while (at < bytes.size() && bytes[at] >= 0x30 && bytes[at] <= 0x3F) ++at;
      while (at < bytes.size() && bytes[at] >= 0x20 && bytes[at] <= 0x2F) ++at;
      if (at == bytes.size()) return {Key::Other(), whole ? at : 0};
      if (bytes[at] >= 0x40 && bytes[at] <= 0x7E) return {Key::Other(), at + 1};
      return {Key::Other(), at};
    }
    if (bytes[1] == 'O') {
      if (bytes.size() == 2) return {Key::Other(), whole ? 2 : 0};
      return {Key::Other(), 3};
    }
    // ESC before anything else is ESC alone, then that key.
    return {Key::F8(), 1};
  }
  // Terminals send the backspace key as DEL; the game knows it as 8.
  if (byte == 127) return {Key::Byte(8), 1};
  // On the PC keyboard byte 0 only ever begins a special key.
  if (byte == 0) return {Key::Other(), 1};
  if (byte < 0x80) return {Key::Byte(byte), 1};
  const std::size_t length = byte >= 0xC2 && byte < 0xE0   ? 2
                             : byte >= 0xE0 && byte < 0xF0 ? 3
                             : byte >= 0xF0 && byte < 0xF5 ? 4
                                                           : 0;
  if (length == 0) return {Key::Other(), 1};
  char32_t code = byte & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if (k >= bytes.size()) return {Key::Other(), whole ? k : 0};
    const auto next = static_cast<unsigned char>(bytes[k]);
    if ((next & 0xC0) != 0x80) return {Key::Other(), k};
    code = (code << 6) | (next & 0x3F);
  }
  if (auto cp437 = UnicodeToCp437(code)) return {Key::Byte(*cp437), length};
  return {Key::Other(), length};
}

struct TerminalConsole::State {
  SignalWatch* signals = nullptr;
  bool active = false;
  // Whether the keyboard is read here.
  bool keys = false;
  // Set up at the first Present when asked to: the caller's first page does not wait for
  // the terminal's set-up.
  bool startPending = false;
  Keys startKeys = Keys::kKeyboard;

  // The terminal's modes as they were, and as they are while it is drawn; the descriptor
  // whose modes they are (the keyboard's, or the screen's when keys are not read here).
  int modesFd = STDOUT_FILENO;
  termios saved{};
  termios drawing{};
  // What sets the terminal up for the screen (the alternate screen, keypad mode) and what
  // puts it back; whether the set-up has been sent.
  std::string enter;
  std::string leave;
  bool entered = false;
  // Whether a write to the terminal failed.
  bool lost = false;
  // Whether the bottom line is blanked on the way out, so that no colour of the screen
  // stays under what the shell writes next.
  bool clearsLastLine = false;
  std::optional<ScreenPainter> painter;
  TerminalKeys keyTable;
  // The bytes of one Present, kept for the next.
  std::string out;

  // SIGTSTP, SIGCONT and SIGWINCH, taken from a signalfd while the terminal is drawn; the
  // ones this console blocked, to be unblocked when it is done.
  UniqueFd stopSignals;
  sigset_t blockedHere{};
  // The keyboard and the signals together.
  UniqueFd wait;

  // The screen model Show was last given, drawn at the next Present.
  const TextScreen* screen = nullptr;
  const TextScreen* lastScreen = nullptr;
  std::uint64_t lastGeneration = 0;

  // Bytes read from the keyboard and not yet taken as keys.
  std::string typed;
  // When the keyboard is next read. Between two waits the game only computes, so a key
  // read then or at the next wait is read at the same moment as far as anyone can tell;
  // every look at the keyboard is a system call, so it is looked at after each wait that
  // the console's descriptor woke until what it had is taken, and otherwise at most every
  // kKeyboardLook.
  bool lookAtKeyboard = true;
  std::chrono::steady_clock::time_point nextKeyboardLook{};

  ~State() { ReleaseSignals(); }

  // Reads the terminal's entry and sets the terminal up; throws std::runtime_error when
  // terminfo does not know the terminal or it cannot be set up.
  void Start(Keys wanted);
  // The deferred Start: a failure is said on stderr, and the console goes on without a
  // screen, as a headless one would.
  void StartNow() {
    startPending = false;
    try {
      Start(startKeys);
    } catch (const std::runtime_error& failure) {
      std::fprintf(stderr, "%s: the local screen is not shown.\n", failure.what());
      ReleaseSignals();
      active = false;
      keys = false;
    }
  }

  void TakeSignals();
  void ReleaseSignals();
  void LearnSize();
  void Send() {
    // A terminal that cannot be written to has gone (its hang-up ends the program): nothing
    // more is drawn on it.
    if (!lost && !WriteAll(out)) lost = true;
    out.clear();
  }
  // Draws the model afresh: after a continue, with the terminal set up again.
  void Redraw(bool setUpAgain);
  void Stop();
  // Adds what puts the terminal back: the cursor to the bottom line, where the shell's
  // prompt follows, the attributes reset, then `leave`.
  void AddLeaving() {
    out += "\x1b[" + std::to_string(painter->Rows()) + ";1H\x1b[0m";
    if (clearsLastLine) out += "\x1b[J";
    out += leave;
  }
  // Acts on the signals that have come.
  void LookAtSignals();
  // Reads what the keyboard has; false when nothing was there.
  bool ReadKeyboard();
};

void TerminalConsole::State::TakeSignals() {
  sigset_t wanted;
  sigemptyset(&wanted);
  sigaddset(&wanted, SIGCONT);
  sigaddset(&wanted, SIGWINCH);
  // A program started with SIGTSTP ignored or handled (by whoever started it) keeps it so.
  struct sigaction current {};
  if (::sigaction(SIGTSTP, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
    sigaddset(&wanted, SIGTSTP);
  }
  sigset_t before;
  if (::sigprocmask(SIG_BLOCK, &wanted, &before) != 0) {
    throw std::runtime_error("The terminal's signals cannot be taken over");
  }
  sigemptyset(&blockedHere);
  for (const int number : {SIGTSTP, SIGCONT, SIGWINCH}) {
    if (sigismember(&wanted, number) && !sigismember(&before, number)) {
      sigaddset(&blockedHere, number);
    }
  }
  stopSignals.Reset(::signalfd(-1, &wanted, SFD_NONBLOCK | SFD_CLOEXEC));
  if (!stopSignals.Valid()) {
    ::sigprocmask(SIG_UNBLOCK, &blockedHere, nullptr);
    throw std::runtime_error("The terminal's signals cannot be watched");
  }
}

void TerminalConsole::State::ReleaseSignals() {
  if (!stopSignals.Valid()) return;
  // A stop that came meanwhile still stops the program, with the terminal put back.
  bool stop = false;
  signalfd_siginfo info;
  while (RetryOnInterrupt([&] { return ::read(stopSignals.Get(), &info, sizeof info); }) ==
         static_cast<ssize_t>(sizeof info)) {
    stop = stop || info.ssi_signo == SIGTSTP;
  }
  stopSignals.Reset();
  wait.Reset();
  ::sigprocmask(SIG_UNBLOCK, &blockedHere, nullptr);
  if (stop) ::raise(SIGTSTP);
}

void TerminalConsole::State::LearnSize() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    painter->Resize(size.ws_row, size.ws_col);
  }
}

TerminalConsole::TerminalConsole(SignalWatch* signals, Keys keys, Setup setup)
    : state_(std::make_unique<State>()) {
  state_->signals = signals;
  if (setup == Setup::kAtOnce) {
    state_->Start(keys);
  } else {
    state_->startPending = true;
    state_->startKeys = keys;
  }
}

void TerminalConsole::State::Start(Keys wanted) {
  const std::string type = TerminalType();
  const std::optional<TerminfoEntry> entry = FindTerminfoEntry(type);
  if (!entry) {
    throw std::runtime_error("The terminal type \"" + type + "\" is unknown to terminfo");
  }
  keys = wanted == Keys::kKeyboard;
  modesFd = keys ? STDIN_FILENO : STDOUT_FILENO;
  if (::tcgetattr(modesFd, &saved) != 0) {
    throw std::runtime_error("The terminal's modes cannot be read");
  }
  drawing = saved;
  // Nothing typed is shown by the terminal itself.
  drawing.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  if (keys) {
    // Every key as it comes, Ctrl-C and Ctrl-Z among them; Enter as 13, as on the PC
    // keyboard.
    drawing.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | IEXTEN);
    drawing.c_iflag &= ~static_cast<tcflag_t>(IXON | BRKINT | PARMRK | ICRNL | INLCR | IGNCR);
    drawing.c_cc[VMIN] = 1;
    drawing.c_cc[VTIME] = 0;
  }
  TerminalAbilities abilities = AbilitiesOf(*entry);
  enter = Unpadded(entry->String(terminfo::kEnterCaMode));
  clearsLastLine = abilities.colours != TerminalAbilities::Colours::kNone;
  leave = abilities.showCursor;
  std::string keypadOff;
  if (keys) {
    keyTable = TerminalKeys(KeysOf(*entry));
    enter += Unpadded(entry->String(terminfo::kKeypadTransmit));
    keypadOff = Unpadded(entry->String(terminfo::kKeypadLocal));
  }
  painter.emplace(std::move(abilities));
  painter->Resize(entry->Number(terminfo::kLines).value_or(TextScreen::kRows),
                  entry->Number(terminfo::kColumns).value_or(TextScreen::kColumns));
  LearnSize();
  TakeSignals();
  if (keys) {
    wait = signals ? WaitingOnAny({STDIN_FILENO, signals->Descriptor(), stopSignals.Get()})
                   : WaitingOnAny({STDIN_FILENO, stopSignals.Get()});
  }
  leave += keypadOff + Unpadded(entry->String(terminfo::kExitCaMode));
  if (::tcsetattr(modesFd, TCSANOW, &drawing) != 0) {
    ReleaseSignals();
    throw std::runtime_error("The terminal cannot be set up");
  }
  active = true;
}

void TerminalConsole::State::Redraw(bool setUpAgain) {
  if (setUpAgain) {
    ::tcsetattr(modesFd, TCSANOW, &drawing);
    entered = false;
  }
  LearnSize();
  if (!entered) out += enter;
  entered = true;
  painter->Clear(out);
  if (screen != nullptr) {
    painter->Paint(*screen, out);
    lastScreen = screen;
    lastGeneration = screen->Generation();
  }
  Send();
}

void TerminalConsole::State::Stop() {
  if (entered) {
    AddLeaving();
    Send();
  }
  ::tcsetattr(modesFd, TCSADRAIN, &saved);
  // The stop itself, as SIGTSTP's own: held back until it is unblocked here, and over once
  // the program is continued.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::raise(SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  ::sigprocmask(SIG_BLOCK, &stop, nullptr);
}

void TerminalConsole::State::LookAtSignals() {
  if (!stopSignals.Valid()) return;
  bool resize = false;
  bool continued = false;
  signalfd_siginfo info;
  while (RetryOnInterrupt([&] { return ::read(stopSignals.Get(), &info, sizeof info); }) ==
         static_cast<ssize_t>(sizeof info)) {
    if (info.ssi_signo == SIGTSTP) {
      Stop();
      continued = true;
    } else if (info.ssi_signo == SIGCONT) {
      continued = true;
    } else {
      resize = true;
    }
  }
  if (continued || resize) Redraw(continued);
}

bool TerminalConsole::State::ReadKeyboard() {
  // The terminal's reads wait for a key, as a shell expects them to if this program is
  // killed: what has come is asked first, and only that much is read.
  int waiting = 0;
  if (::ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0 || waiting <= 0) return false;
  std::array<char, 256> chunk;
  const std::size_t want = std::min(static_cast<std::size_t>(waiting), chunk.size());
  const ssize_t got = RetryOnInterrupt([&] { return ::read(STDIN_FILENO, chunk.data(), want); });
  if (got <= 0) return false;
  typed.append(chunk.data(), static_cast<std::size_t>(got));
  // More may be left only when more was there than a read takes.
  lookAtKeyboard = static_cast<std::size_t>(waiting) > chunk.size();
  return true;
}

TerminalConsole::~TerminalConsole() {
  Restore();
}

void TerminalConsole::Restore() {
  State& s = *state_;
  if (!s.active) return;
  s.active = false;
  if (s.entered) {
    s.AddLeaving();
    s.Send();
  }
  ::tcsetattr(s.modesFd, TCSADRAIN, &s.saved);
  s.ReleaseSignals();
  if (reprint_ && s.painter->Drawn()) std::fputs(ScreenText(s.painter->Shown()).c_str(), stdout);
  std::fflush(stdout);
}

void TerminalConsole::Show(const TextScreen& screen) {
  // Drawn at the next Present: the game shows at every step, the sysop needs each page.
  state_->screen = &screen;
}

void TerminalConsole::Present() {
  State& s = *state_;
  if (s.startPending) s.StartNow();
  if (!s.active) return;
  // Without keys read here nothing waits on the signals: they are looked at now.
  if (!s.keys) s.LookAtSignals();
  if (s.screen == nullptr || s.lost) return;
  const TextScreen& screen = *s.screen;
  if (s.entered && s.lastScreen == &screen && s.lastGeneration == screen.Generation()) return;
  if (!s.entered) {
    s.out += s.enter;
    s.entered = true;
    s.painter->Clear(s.out);
  }
  s.painter->Paint(screen, s.out);
  s.lastScreen = &screen;
  s.lastGeneration = screen.Generation();
  s.Send();
}

std::optional<Key> TerminalConsole::PollKey() {
  State& s = *state_;
  if (!s.active || !s.keys) return std::nullopt;
  if (s.typed.empty()) {
    const auto now = std::chrono::steady_clock::now();
    if (!s.lookAtKeyboard && now < s.nextKeyboardLook) return std::nullopt;
    s.nextKeyboardLook = now + kKeyboardLook;
    if (!s.ReadKeyboard()) {
      // Nothing typed: what woke the wait may have been a signal.
      s.lookAtKeyboard = false;
      s.LookAtSignals();
      return std::nullopt;
    }
  }
  bool whole = false;
  for (;;) {
    const auto [key, taken] = s.keyTable.Next(s.typed, whole);
    if (taken > 0) {
      s.typed.erase(0, taken);
      return key;
    }
    // Partway through a key: its rest comes at once, or the key is what has come.
    pollfd rest{STDIN_FILENO, POLLIN, 0};
    whole = RetryOnInterrupt([&] { return ::poll(&rest, 1, kRestOfKeyMilliseconds); }) <= 0 ||
            !s.ReadKeyboard();
  }
}

int TerminalConsole::WaitDescriptor() const {
  if (!state_->active || !state_->keys) return -1;
  // Whoever asks is about to wait on it: once it wakes, the keyboard is read at the next
  // PollKey, whatever came before the wait.
  state_->lookAtKeyboard = true;
  return state_->wait.Get();
}

void TerminalConsole::Waited(bool woke) {
  if (woke) return;
  // Nothing came from the keyboard up to now: it is next read at the usual moments.
  state_->lookAtKeyboard = false;
  state_->nextKeyboardLook = std::chrono::steady_clock::now() + kKeyboardLook;
}

bool TerminalConsole::YieldsKeys() const {
  if (state_->startPending) return state_->startKeys == Keys::kKeyboard;
  return state_->active && state_->keys;
}

bool TerminalConsole::EndRequested() {
  return state_->signals && state_->signals->EndRequested();
}

std::string SizeRefusal(int rowsByTerminfo, int columnsByTerminfo) {
  int height = rowsByTerminfo;
  int width = columnsByTerminfo;
  // The window's own size wins over the terminal type's.
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    height = size.ws_row;
    width = size.ws_col;
  }
  if (height <= 0 || width <= 0) return {};
  if (height >= TextScreen::kRows && width >= TextScreen::kColumns) return {};
  return "the terminal has " + std::to_string(width) + " columns and " + std::to_string(height) +
         " rows, and the screen needs 80 x 25 (the common 80 x 24 is one row short: make the "
         "window taller)";
}

std::string ScreenRefusal() {
  if (isatty(STDOUT_FILENO) != 1) return "standard output is not a terminal";
  if (isatty(STDIN_FILENO) != 1) return "standard input is not a terminal";
  const std::string name = TerminalType();
  if (name.empty() || name == "dumb") return "the terminal type is \"" + name + "\"";
  const std::optional<TerminfoEntry> entry = FindTerminfoEntry(name);
  if (!entry) return "the terminal type \"" + name + "\" is unknown to terminfo";
  if (!entry->String(terminfo::kCursorAddress)) {
    return "the terminal type \"" + name + "\" cannot place the cursor";
  }
  return SizeRefusal(entry->Number(terminfo::kLines).value_or(0),
                     entry->Number(terminfo::kColumns).value_or(0));
}

std::unique_ptr<Console> MakeConsole(SignalWatch* signals, bool reprint,
                                     TerminalConsole::Setup setup) {
  if (isatty(STDOUT_FILENO) && isatty(STDIN_FILENO)) {
    try {
      auto console =
          std::make_unique<TerminalConsole>(signals, TerminalConsole::Keys::kKeyboard, setup);
      if (reprint) console->ReprintOnRestore();
      return console;
    } catch (const std::runtime_error& failure) {
      std::fprintf(stderr, "%s: the local screen is not shown.\n", failure.what());
    }
  }
  return std::make_unique<HeadlessConsole>(signals);
}

std::unique_ptr<Console> MakeDrawingConsole() {
  if (isatty(STDOUT_FILENO)) {
    try {
      return std::make_unique<TerminalConsole>(nullptr, TerminalConsole::Keys::kNone);
    } catch (const std::runtime_error& failure) {
      std::fprintf(stderr, "%s: the screen is not shown.\n", failure.what());
    }
  }
  return std::make_unique<HeadlessConsole>();
}

}  // namespace zq
