/*
 * Finds games through the sockets in the watch directory, asks each for its first line, then
 * prints the list or attaches to one and relays screens and keys. RunWatch drives it: it changes
 * into the watch directory, collects the socket names, has Ask fill a Game for each, picks one
 * with Matching and hands it to Attach. Connect works with bare names, so that change of directory
 * has to come first and stay in force until Attach has connected. Attach opens a new connection
 * and repeats the handshake before Watch takes over, since Ask's connection closed when it
 * returned.
 */
#include "os/watch_client.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <vector>

#include "os/terminal_console.h"
#include "os/unique_fd.h"
#include "platform/cp437.h"
#include "platform/paths.h"
#include "platform/watch_protocol.h"

namespace zq {
namespace {

// How long a game may take to answer: it looks for watchers between its waits, and
// during a pause of its own.
constexpr int kAnswerMilliseconds = 3000;

// One socket's answer. An empty name marks a socket whose game is gone, which RunWatch leaves out;
// `first` has meaning only while `trouble` is empty.
struct Game {
  std::string name;  // NODE-PID
  FirstLine first;
  // Why the socket could not be asked; empty when it answered.
  std::string trouble;
};

// Whether a directory entry is a watch socket's name: digits, "-", digits.
bool IsSocketName(std::string_view name) {
  // The first dash splits the name, and the loop then rejects a second one as a non-digit: 2-4711
  // passes, while -4711, 2- and 2-47-11 do not.
  const std::size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (i != dash && (name[i] < '0' || name[i] > '9')) return false;
  }
  return true;
}

// A name or line from the game, for this terminal: code page 437 shown in UTF-8, and no
// control byte that could move the cursor or change the terminal.
std::string Printable(std::string_view bytes) {
  std::string safe(bytes);
  for (char& c : safe) {
    // Where char is signed, a code page byte such as 130 reads as -126 and would pass for a
    // control below 32; the cast keeps it a letter.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = ' ';
  }
  return Cp437ToUtf8(safe);
}

// Connects to the socket of that name in the working directory (the watch directory).
UniqueFd Connect(const std::string& name, int& error) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.Valid()) {
    error = errno;
    return fd;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, name.c_str(), std::min(name.size() + 1, sizeof address.sun_path));
  if (RetryOnInterrupt([&] {
        return ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
      }) != 0) {
    // Saved before Reset, whose close may change errno.
    error = errno;
    fd.Reset();
  }
  return fd;
}

// The game's first line, without its end; nothing when it says none in time.
std::optional<std::string> ReadFirstLine(int fd) {
  std::string line;
  // One deadline covers the whole line, so a game that sends a byte now and then does not stretch
  // the wait: each poll gets only what is left.
  const auto until =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMilliseconds);
  while (line.size() < kLongestHello) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd waiting{fd, POLLIN, 0};
    if (RetryOnInterrupt([&] { return ::poll(&waiting, 1, static_cast<int>(left.count())); }) <=
        0) {
      continue;
    }
    // One byte at a time: nothing after the line may be taken from the stream here.
    char byte = 0;
    const ssize_t got = RetryOnInterrupt([&] { return ::recv(fd, &byte, 1, 0); });
    if (got <= 0) return std::nullopt;
    if (byte == '\n') return line;
    line += byte;
  }
  return std::nullopt;
}

Game Ask(const std::string& name) {
  Game game{name, {}, {}};
  int error = 0;
  UniqueFd fd = Connect(name, error);
  if (!fd.Valid()) {
    game.trouble = std::strerror(error);
    // Nobody listens: the game that made it has gone without removing it.
    if (error == ECONNREFUSED) {
      struct stat entry {};
      // The refusal shows that nothing listens; lstat then makes sure, without following a link,
      // that the name is still a socket before it is removed.
      if (::lstat(name.c_str(), &entry) == 0 && S_ISSOCK(entry.st_mode)) ::unlink(name.c_str());
      game.trouble.clear();
      game.name.clear();
    }
    return game;
  }
  const std::optional<std::string> line = ReadFirstLine(fd.Get());
  if (!line) {
    game.trouble = "no answer";
    return game;
  }
  game.first = ParseFirstLine(*line);
  if (game.first.kind == FirstLine::Kind::kUnknown) game.trouble = "not a game's answer";
  return game;
}

std::string StartText(long long started) {
  const auto when = static_cast<std::time_t>(started);
  std::tm local{};
  char text[32] = "";
  if (::localtime_r(&when, &local) != nullptr) {
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  }
  return text;
}

std::string VersionTrouble(const Game& game) {
  return "it speaks watch protocol version " + std::to_string(game.first.hello.version) +
         " and this ZQ-3 version " + std::to_string(kWatchProtocolVersion) +
         ": watch it with the ZQ-3 it was started from";
}

void List(const std::string& directory, const std::vector<Game>& games) {
  if (games.empty()) {
    std::printf("No game is running in %s.\n", directory.c_str());
    return;
  }
  std::printf("Games running in %s:\n", directory.c_str());
  std::printf("  Node  Process  Started           Caller\n");
  for (const Game& game : games) {
    const std::size_t dash = game.name.find('-');
    const std::string node = game.name.substr(0, dash);
    const std::string pid = game.name.substr(dash + 1);
    std::string rest;
    // The order matters: a socket in trouble has no first line to show, and a refusal has no hello
    // whose version could be compared.
    if (!game.trouble.empty()) {
      rest = "(" + game.trouble + ")";
    } else if (game.first.kind == FirstLine::Kind::kRefusal) {
      rest = "(" + Printable(game.first.refusal) + ")";
    } else if (game.first.hello.version != kWatchProtocolVersion) {
      rest = "(" + VersionTrouble(game) + ")";
    } else {
      rest = StartText(game.first.hello.started) + "  " + Printable(game.first.hello.caller);
    }
    std::printf("  %4s  %7s  %s\n", node.c_str(), pid.c_str(), rest.c_str());
  }
  std::fflush(stdout);
}

// The games whose node or process id is `which`.
std::vector<const Game*> Matching(const std::vector<Game>& games, const std::string& which) {
  std::vector<const Game*> byNode;
  std::vector<const Game*> byPid;
  for (const Game& game : games) {
    const std::size_t dash = game.name.find('-');
    if (game.name.substr(0, dash) == which) byNode.push_back(&game);
    if (game.name.substr(dash + 1) == which) byPid.push_back(&game);
  }
  // A node number wins over an equal process id: with 1-200 and 200-31, asking for 200 gives the
  // second alone. The comparison is by text, so 01 does not find node 1.
  return byNode.empty() ? byPid : byNode;
}

enum class Ending { kDetached, kGameEnded, kSignal };

// Relays until one side stops: waiting keys go out first, then one poll sleeps on the console and
// the socket, and what the game sent is gathered into whole frames. The console lives inside this
// function, so it is gone before Attach prints its closing line.
Ending Watch(int socket, SignalWatch* signals) {
  TerminalConsole console(signals, TerminalConsole::Keys::kKeyboard,
                          TerminalConsole::Setup::kAtOnce);
  TextScreen screen;
  std::string buffer;
  std::array<char, 16384> chunk;
  // The keyboard and the signals are looked at only when their descriptor woke the wait: a
  // screen from the game costs its wait, its read and its drawing.
  bool consoleWoke = true;
  for (;;) {
    while (auto key = console.PollKey()) {
      if (key->kind == Key::Kind::kByte && key->byte == kDetachKey) return Ending::kDetached;
      const std::string record = KeyRecord(*key);
      if (::send(socket, record.data(), record.size(), MSG_NOSIGNAL) < 0 && errno != EINTR) {
        return Ending::kGameEnded;
      }
    }
    if (consoleWoke && console.EndRequested()) return Ending::kSignal;
    std::array<pollfd, 2> waiting{pollfd{console.WaitDescriptor(), POLLIN, 0},
                                  pollfd{socket, POLLIN, 0}};
    // Set before the poll, so that a poll broken off by a signal leads straight to the
    // EndRequested test above.
    consoleWoke = true;
    if (::poll(waiting.data(), waiting.size(), -1) < 0) continue;
    consoleWoke = waiting[0].revents != 0;
    console.Waited(consoleWoke);
    if (waiting[1].revents == 0) continue;
    const ssize_t got =
        RetryOnInterrupt([&] { return ::recv(socket, chunk.data(), chunk.size(), 0); });
    if (got <= 0) return Ending::kGameEnded;
    buffer.append(chunk.data(), static_cast<std::size_t>(got));
    // Frames have a fixed size, so a division finds the whole ones. With two and a half in the
    // buffer, `frames` is 2, the second is drawn and the half waits for its rest.
    const std::size_t frames = buffer.size() / kScreenFrameSize;
    if (frames == 0) continue;
    // Only the latest screen is drawn.
    const std::string_view latest(buffer.data() + (frames - 1) * kScreenFrameSize,
                                  kScreenFrameSize);
    // `latest` points into `buffer`, so it has to be applied before the erase below moves the
    // bytes.
    if (!ApplyScreenFrame(latest, screen)) return Ending::kGameEnded;
    buffer.erase(0, frames * kScreenFrameSize);
    console.Show(screen);
    console.Present();
  }
}

// Returns the exit status: 1 when watching could not begin or broke off with an exception,
// otherwise 0. The game may have changed since it was listed, so its first line is checked anew,
// and a game listed with trouble gets a second try.
int Attach(const Game& game, SignalWatch* signals) {
  const std::size_t dash = game.name.find('-');
  const std::string node = game.name.substr(0, dash);
  const std::string where = "node " + node + " (process " + game.name.substr(dash + 1) + ")";
  int error = 0;
  UniqueFd fd = Connect(game.name, error);
  if (!fd.Valid()) {
    std::fprintf(stderr, "ZQ-3: %s cannot be watched: %s.\n", where.c_str(), std::strerror(error));
    return 1;
  }
  const std::optional<std::string> line = ReadFirstLine(fd.Get());
  const FirstLine first = line ? ParseFirstLine(*line) : FirstLine{};
  if (first.kind == FirstLine::Kind::kRefusal) {
    std::fprintf(stderr, "ZQ-3: %s\n", Printable(first.refusal).c_str());
    return 1;
  }
  if (first.kind != FirstLine::Kind::kHello) {
    std::fprintf(stderr, "ZQ-3: %s gave no answer that this ZQ-3 understands.\n", where.c_str());
    return 1;
  }
  if (first.hello.version != kWatchProtocolVersion) {
    Game asked = game;
    asked.first = first;
    std::fprintf(stderr, "ZQ-3: %s cannot be watched: %s.\n", where.c_str(),
                 VersionTrouble(asked).c_str());
    return 1;
  }
  // Tested before the attach record goes out, so that the game does not take on a watcher whose
  // terminal cannot show the screen.
  const std::string refusal = ScreenRefusal();
  if (!refusal.empty()) {
    std::fprintf(stderr, "ZQ-3: watching needs a terminal of at least 80 x 25, and %s.\n",
                 refusal.c_str());
    return 1;
  }
  const std::string attach = AttachRecord();
  if (::send(fd.Get(), attach.data(), attach.size(), MSG_NOSIGNAL) < 0) {
    std::fprintf(stderr, "ZQ-3: %s has ended.\n", where.c_str());
    return 1;
  }
  Ending ending = Ending::kSignal;
  try {
    ending = Watch(fd.Get(), signals);
  } catch (const std::runtime_error& failure) {
    std::fprintf(stderr, "ZQ-3: %s.\n", failure.what());
    return 1;
  }
  if (ending == Ending::kDetached) {
    std::printf("Detached from %s; the game goes on.\n", where.c_str());
  } else if (ending == Ending::kGameEnded) {
    std::printf("The game on %s has ended.\n", where.c_str());
  }
  return 0;
}

}  // namespace

int RunWatch(const WatchRequest& request, SignalWatch* signals) {
  std::string directory = request.directory.empty() ? "." : request.directory;
  struct stat given {};
  // A regular file stands for the directory it lies in; an empty parent path becomes the working
  // directory.
  if (::stat(directory.c_str(), &given) == 0 && S_ISREG(given.st_mode)) {
    directory = ParentPath(directory);
    if (directory.empty()) directory = ".";
  }
  const std::string watchPath = directory + "/watch";
  UniqueFd dir(::open(watchPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::vector<Game> games;
  if (!dir.Valid() && errno != ENOENT) {
    std::fprintf(stderr, "ZQ-3: %s cannot be read: %s.\n", watchPath.c_str(), std::strerror(errno));
    return 1;
  }
  // The process stays in the watch directory from here on, as Ask's unlink and Attach's Connect
  // rely on bare names; a full path could exceed the short room in sun_path. `directory` now
  // serves messages only.
  if (dir.Valid()) {
    // The sockets are reached by their names alone, whatever the directory's path.
    if (::fchdir(dir.Get()) != 0) {
      std::fprintf(stderr, "ZQ-3: %s cannot be entered: %s.\n", watchPath.c_str(),
                   std::strerror(errno));
      return 1;
    }
    std::vector<std::string> names;
    // closedir closes the descriptor it was given, so it gets a duplicate and `dir` keeps its own.
    // The names are collected first because Ask may remove entries.
    if (DIR* listing = ::fdopendir(::dup(dir.Get()))) {
      while (const dirent* entry = ::readdir(listing)) {
        if (IsSocketName(entry->d_name)) names.emplace_back(entry->d_name);
      }
      ::closedir(listing);
    }
    // By node, in the order of their numbers, then by process.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      const std::size_t aNode = a.find('-');
      const std::size_t bNode = b.find('-');
      // An earlier dash means fewer digits and so a smaller node: 2-900 comes before 10-5, which
      // plain text order would reverse.
      if (aNode != bNode) return aNode < bNode;
      return a < b;
    });
    for (const std::string& name : names) {
      Game game = Ask(name);
      if (!game.name.empty()) games.push_back(std::move(game));
    }
  }
  std::string which = request.which;
  if (which.empty()) {
    List(directory, games);
    if (games.empty() || !::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) return 0;
    std::printf("Watch which node (Enter for none)? ");
    std::fflush(stdout);
    // Read with the C library's stdio: the C++ streams would bring their locale machinery
    // into every game's start-up for this one line.
    std::array<char, 64> answer{};
    which = std::fgets(answer.data(), answer.size(), stdin) ? answer.data() : "";
    // When there is nothing to keep, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // erase empties the text. An answer of space, 2, space, newline ends as 2.
    which.erase(which.find_last_not_of("\r\n") + 1);
    which.erase(0, which.find_first_not_of(' '));
    which.erase(which.find_last_not_of(' ') + 1);
    if (which.empty()) return 0;
  }
  // These point into `games`, which must stay unchanged until Attach returns.
  const std::vector<const Game*> matching = Matching(games, which);
  if (matching.empty()) {
    std::fprintf(stderr, "ZQ-3: no game on node %s runs in %s.\n", which.c_str(),
                 directory.c_str());
    return 1;
  }
  if (matching.size() > 1) {
    std::fprintf(stderr,
                 "ZQ-3: %zu games run on node %s in %s: give the process id of the one to "
                 "watch.\n",
                 matching.size(), which.c_str(), directory.c_str());
    return 1;
  }
  return Attach(*matching.front(), signals);
}

}  // namespace zq
