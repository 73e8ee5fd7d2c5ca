#include "os/terminal_console.h"

#include <dlfcn.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/cp437.h"

// curses and terminfo define macros with common names (OK, ERR, clear, move, lines, ...):
// they come last. Only their types and constants are used: the library itself is loaded
// when a terminal is to be drawn (see Curses).
#include <curses.h>
#include <term.h>

namespace zq {
namespace {

// ncursesw and terminfo, loaded at run time: a game under a BBS usually has no local
// screen, and then never pays for loading and linking the two libraries at start-up.
// The library stays loaded once it is: it may have installed signal handlers (SIGWINCH)
// that point into it.
struct Curses {
  decltype(&::setupterm) setupterm = nullptr;
  decltype(&::tigetstr) tigetstr = nullptr;
  decltype(&::tigetnum) tigetnum = nullptr;
  decltype(&::del_curterm) del_curterm = nullptr;
  decltype(&::newterm) newterm = nullptr;
  decltype(&::set_term) set_term = nullptr;
  decltype(&::delscreen) delscreen = nullptr;
  decltype(&::endwin) endwin = nullptr;
  decltype(&::raw) raw = nullptr;
  decltype(&::noecho) noecho = nullptr;
  decltype(&::nonl) nonl = nullptr;
  decltype(&::keypad) keypad = nullptr;
  decltype(&::nodelay) nodelay = nullptr;
  decltype(&::set_escdelay) set_escdelay = nullptr;
  decltype(&::typeahead) typeahead = nullptr;
  decltype(&::has_colors) has_colors = nullptr;
  decltype(&::start_color) start_color = nullptr;
  decltype(&::init_pair) init_pair = nullptr;
  decltype(&::setcchar) setcchar = nullptr;
  decltype(&::wmove) wmove = nullptr;
  decltype(&::wadd_wch) wadd_wch = nullptr;
  decltype(&::wclear) wclear = nullptr;
  decltype(&::wrefresh) wrefresh = nullptr;
  decltype(&::curs_set) curs_set = nullptr;
  decltype(&::wget_wch) wget_wch = nullptr;
  // The library's variables.
  WINDOW** standardScreen = nullptr;
  TERMINAL** currentTerminal = nullptr;
  int* screenLines = nullptr;
  int* screenColumns = nullptr;
  int* colourCount = nullptr;
  int* pairCount = nullptr;
};

template <typename T>
void Find(void* library, const char* name, T*& into, std::string& missing) {
  into = reinterpret_cast<T*>(::dlsym(library, name));
  if (into == nullptr && missing.empty()) missing = name;
}

// Throws std::runtime_error, in words for the sysop, when the library cannot be had.
Curses LoadCurses() {
  void* library = ::dlopen("libncursesw.so.6", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = ::dlerror();
    throw std::runtime_error(std::string("The screen library cannot be loaded (") +
                             (why ? why : "libncursesw.so.6") + ")");
  }
  Curses c;
  std::string missing;
  Find(library, "setupterm", c.setupterm, missing);
  Find(library, "tigetstr", c.tigetstr, missing);
  Find(library, "tigetnum", c.tigetnum, missing);
  Find(library, "del_curterm", c.del_curterm, missing);
  Find(library, "newterm", c.newterm, missing);
  Find(library, "set_term", c.set_term, missing);
  Find(library, "delscreen", c.delscreen, missing);
  Find(library, "endwin", c.endwin, missing);
  Find(library, "raw", c.raw, missing);
  Find(library, "noecho", c.noecho, missing);
  Find(library, "nonl", c.nonl, missing);
  Find(library, "keypad", c.keypad, missing);
  Find(library, "nodelay", c.nodelay, missing);
  Find(library, "set_escdelay", c.set_escdelay, missing);
  Find(library, "typeahead", c.typeahead, missing);
  Find(library, "has_colors", c.has_colors, missing);
  Find(library, "start_color", c.start_color, missing);
  Find(library, "init_pair", c.init_pair, missing);
  Find(library, "setcchar", c.setcchar, missing);
  Find(library, "wmove", c.wmove, missing);
  Find(library, "wadd_wch", c.wadd_wch, missing);
  Find(library, "wclear", c.wclear, missing);
  Find(library, "wrefresh", c.wrefresh, missing);
  Find(library, "curs_set", c.curs_set, missing);
  Find(library, "wget_wch", c.wget_wch, missing);
  Find(library, "stdscr", c.standardScreen, missing);
  Find(library, "cur_term", c.currentTerminal, missing);
  Find(library, "LINES", c.screenLines, missing);
  Find(library, "COLS", c.screenColumns, missing);
  Find(library, "COLORS", c.colourCount, missing);
  Find(library, "COLOR_PAIRS", c.pairCount, missing);
  if (!missing.empty()) {
    throw std::runtime_error("The screen library has no " + missing);
  }
  return c;
}

using Cells = std::array<std::array<TextScreen::Cell, TextScreen::kColumns>, TextScreen::kRows>;

// The longest the keyboard goes unread while the game computes without waiting.
constexpr std::chrono::milliseconds kKeyboardLook{50};

// The PC palette numbers its first eight colours blue-first; curses numbers them red-first.
constexpr std::array<short, 8> kCursesColour = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                                COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                                COLOR_YELLOW, COLOR_WHITE};

// The screen is drawn as code page 437 glyphs in Unicode, so the character type must be
// UTF-8. A session started without a locale (as a BBS often starts its doors) would have
// none; a UTF-8 one is taken instead, as every terminal of today shows it.
void UseUtf8Characters() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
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

}  // namespace

struct TerminalConsole::State {
  Curses c;
  SCREEN* terminal = nullptr;
  // Where the screen library reads when the keys are not its own: it must never see stdin.
  std::unique_ptr<FILE, int (*)(FILE*)> noKeys{nullptr, &std::fclose};
  SignalWatch* signals = nullptr;
  // The keyboard and the signals together, when there are signals to watch.
  UniqueFd wait;
  bool active = false;
  // Whether the keyboard is read here.
  bool keys = false;
  bool colours = false;
  // With 16 colours or more the bright ones are drawn as themselves; with 8, a bright
  // foreground is the dark one in bold and a bright background is the dark one.
  bool sixteenColours = false;
  // Colour pair number for each terminal foreground and background; 0 until first used.
  std::array<std::array<short, 16>, 16> pairs{};
  short nextPair = 1;

  // Set up at the first Present when asked to: the caller's first page does not wait for
  // the screen library to load and read terminfo.
  bool startPending = false;
  Keys startKeys = Keys::kKeyboard;

  // The screen model Show was last given, drawn at the next Present.
  const TextScreen* screen = nullptr;
  Cells shown{};
  bool drawn = false;
  const TextScreen* lastScreen = nullptr;
  std::uint64_t lastGeneration = 0;
  int cursorRow = 1;
  int cursorColumn = 1;
  int cursorVisibility = -1;
  // When the keyboard is next read. Between two waits the game only computes, so a key
  // read then or at the next wait is read at the same moment as far as anyone can tell;
  // every read of the keyboard costs system calls (and makes the screen library refresh
  // what is drawn), so it is read after each Present and each wait on the console's
  // descriptor, while keys it returned may have left more in its buffer, and otherwise at
  // most every kKeyboardLook.
  bool lookAtKeyboard = true;
  std::chrono::steady_clock::time_point nextKeyboardLook{};

  // Loads the screen library and sets the terminal up; throws std::runtime_error when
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
      if (terminal != nullptr) c.delscreen(terminal);
      terminal = nullptr;
      active = false;
      keys = false;
    }
  }

  short PairFor(int foreground, int background) {
    short& pair = pairs[foreground][background];
    if (pair == 0 && nextPair < *c.pairCount &&
        c.init_pair(nextPair, static_cast<short>(foreground), static_cast<short>(background)) ==
            OK) {
      pair = nextPair++;
    }
    return pair;
  }

  void Draw(int row, int column, const TextScreen::Cell& cell) {
    int foreground = cell.foreground;
    attr_t attributes = A_NORMAL;
    if (foreground >= 16) {
      attributes |= A_BLINK;
      foreground -= 16;
    }
    foreground &= 15;
    const int background = cell.background & 15;
    short pair = 0;
    if (colours) {
      int termForeground = kCursesColour[foreground & 7];
      int termBackground = kCursesColour[background & 7];
      if (foreground >= 8) {
        if (sixteenColours) {
          termForeground += 8;
        } else {
          attributes |= A_BOLD;
        }
      }
      if (background >= 8 && sixteenColours) termBackground += 8;
      pair = PairFor(termForeground, termBackground);
    } else {
      // Without colours, anything on a background (the status area) stands out reversed.
      if (background != 0) attributes |= A_REVERSE;
      if (foreground >= 8) attributes |= A_BOLD;
    }
    const wchar_t glyph[] = {static_cast<wchar_t>(Cp437ToUnicode(cell.glyph)), L'\0'};
    cchar_t character;
    c.setcchar(&character, glyph, attributes, pair, nullptr);
    if (c.wmove(*c.standardScreen, row - 1, column - 1) != ERR) {
      c.wadd_wch(*c.standardScreen, &character);
    }
  }

  void PlaceCursor(bool visible) {
    const int visibility = visible ? 1 : 0;
    if (visibility != cursorVisibility) {
      c.curs_set(visibility);
      cursorVisibility = visibility;
    }
    const int terminalRows = *c.screenLines;
    const int terminalColumns = *c.screenColumns;
    if (terminalRows > 0 && terminalColumns > 0) {
      c.wmove(*c.standardScreen, std::min(cursorRow, terminalRows) - 1,
              std::min(cursorColumn, terminalColumns) - 1);
    }
  }

  // After the terminal changed size, everything the model shows is drawn again.
  void Redraw() {
    c.wclear(*c.standardScreen);
    const int visibleRows = std::min(*c.screenLines, TextScreen::kRows);
    const int visibleColumns = std::min(*c.screenColumns, TextScreen::kColumns);
    if (drawn) {
      for (int row = 1; row <= visibleRows; ++row) {
        for (int column = 1; column <= visibleColumns; ++column)
          Draw(row, column, shown[row - 1][column - 1]);
      }
    }
    PlaceCursor(cursorVisibility != 0);
    c.wrefresh(*c.standardScreen);
  }
};

TerminalConsole::TerminalConsole(SignalWatch* signals, Keys keys, Setup setup)
    : state_(std::make_unique<State>()) {
  state_->signals = signals;
  if (signals && keys == Keys::kKeyboard) state_->wait = signals->WakingWith(STDIN_FILENO);
  if (keys == Keys::kNone) {
    state_->noKeys.reset(std::fopen("/dev/null", "re"));
    if (!state_->noKeys) throw std::runtime_error("/dev/null cannot be opened");
  }
  if (setup == Setup::kAtOnce) {
    state_->Start(keys);
  } else {
    state_->startPending = true;
    state_->startKeys = keys;
  }
}

void TerminalConsole::State::Start(Keys wanted) {
  c = LoadCurses();
  UseUtf8Characters();
  // Asked first on its own, as a failing newterm leaves memory behind.
  int found = 0;
  if (c.setupterm(nullptr, STDOUT_FILENO, &found) != OK) {
    const char* type = std::getenv("TERM");
    throw std::runtime_error(std::string("The terminal type \"") + (type ? type : "") +
                             "\" is unknown to terminfo");
  }
  c.del_curterm(*c.currentTerminal);
  terminal = c.newterm(nullptr, stdout, wanted == Keys::kNone ? noKeys.get() : stdin);
  if (terminal == nullptr) throw std::runtime_error("The terminal cannot be set up");
  c.set_term(terminal);
  active = true;
  // A refresh is never cut short for keys waiting on the input: the keyboard is read at
  // its own moments, and looking for typeahead would cost a system call every refresh.
  c.typeahead(-1);
  if (wanted == Keys::kNone) {
    // Out of raw mode, Ctrl-C typed at the terminal still interrupts the program.
    c.noecho();
  } else {
    keys = true;
    c.raw();
    c.noecho();
    // Enter arrives as 13, as on the PC keyboard.
    c.nonl();
    c.keypad(*c.standardScreen, TRUE);
    c.nodelay(*c.standardScreen, TRUE);
    // A lone ESC is the sysop's F8; waiting long for a sequence to follow it would lag.
    c.set_escdelay(25);
  }
  if (c.has_colors() && c.start_color() == OK) {
    colours = true;
    sixteenColours = *c.colourCount >= 16;
  }
}

TerminalConsole::~TerminalConsole() {
  Restore();
  if (state_->terminal != nullptr) state_->c.delscreen(state_->terminal);
}

void TerminalConsole::Restore() {
  if (!state_->active) return;
  state_->active = false;
  state_->c.endwin();
  if (reprint_ && state_->drawn) std::fputs(ScreenText(state_->shown).c_str(), stdout);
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
  s.lookAtKeyboard = true;
  if (s.screen == nullptr) return;
  const TextScreen& screen = *s.screen;
  if (s.drawn && s.lastScreen == &screen && s.lastGeneration == screen.Generation()) return;
  const int visibleRows = std::min(*s.c.screenLines, TextScreen::kRows);
  const int visibleColumns = std::min(*s.c.screenColumns, TextScreen::kColumns);
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      const TextScreen::Cell& cell = screen.At(row, column);
      TextScreen::Cell& old = s.shown[row - 1][column - 1];
      if (s.drawn && cell == old) continue;
      old = cell;
      if (row <= visibleRows && column <= visibleColumns) s.Draw(row, column, cell);
    }
  }
  s.drawn = true;
  s.lastScreen = &screen;
  s.lastGeneration = screen.Generation();
  s.cursorRow = screen.CursorRow();
  s.cursorColumn = screen.CursorColumn();
  s.PlaceCursor(screen.CursorShown());
  s.c.wrefresh(*s.c.standardScreen);
}

std::optional<Key> TerminalConsole::PollKey() {
  State& s = *state_;
  if (!s.active || !s.keys) return std::nullopt;
  const auto now = std::chrono::steady_clock::now();
  if (!s.lookAtKeyboard && now < s.nextKeyboardLook) return std::nullopt;
  s.nextKeyboardLook = now + kKeyboardLook;
  for (;;) {
    wint_t code = 0;
    const int kind = s.c.wget_wch(*s.c.standardScreen, &code);
    // Nothing more is waiting, in the library's buffer or on the keyboard.
    s.lookAtKeyboard = kind != ERR;
    if (kind == ERR) return std::nullopt;
    if (kind == KEY_CODE_YES) {
      switch (code) {
        case KEY_RESIZE:
          state_->Redraw();
          continue;
        case KEY_F(7):
          return Key::F7();
        case KEY_F(8):
          return Key::F8();
        case KEY_F(10):
          return Key::F10();
        case KEY_BACKSPACE:
          return Key::Byte(8);
        case KEY_ENTER:
          return Key::Byte(13);
        default:
          return Key::Other();
      }
    }
    // Terminals send the backspace key as DEL; the game knows it as 8.
    if (code == 127) return Key::Byte(8);
    // On the PC keyboard byte 0 only ever begins a special key.
    if (code == 0) return Key::Other();
    if (code < 0x80) return Key::Byte(static_cast<std::uint8_t>(code));
    if (auto byte = UnicodeToCp437(static_cast<char32_t>(code))) return Key::Byte(*byte);
    return Key::Other();
  }
}

int TerminalConsole::WaitDescriptor() const {
  if (!state_->active || !state_->keys) return -1;
  // Whoever asks is about to wait on it: once it wakes, the keyboard is read at the next
  // PollKey, whatever came before the wait.
  state_->lookAtKeyboard = true;
  return state_->wait.Valid() ? state_->wait.Get() : STDIN_FILENO;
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
  const char* type = std::getenv("TERM");
  const std::string name = type ? type : "";
  if (name.empty() || name == "dumb") return "the terminal type is \"" + name + "\"";
  Curses c;
  try {
    c = LoadCurses();
  } catch (const std::runtime_error& failure) {
    std::string why = failure.what();
    why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
    return why;
  }
  int found = 0;
  if (c.setupterm(nullptr, STDOUT_FILENO, &found) != OK) {
    return "the terminal type \"" + name + "\" is unknown to terminfo";
  }
  const char* cursorAddress = c.tigetstr("cup");
  const bool placesCursor =
      cursorAddress != nullptr && cursorAddress != reinterpret_cast<const char*>(-1);
  const int height = c.tigetnum("lines");
  const int width = c.tigetnum("cols");
  c.del_curterm(*c.currentTerminal);
  *c.currentTerminal = nullptr;
  if (!placesCursor) {
    return "the terminal type \"" + name + "\" cannot place the cursor";
  }
  return SizeRefusal(height, width);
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
