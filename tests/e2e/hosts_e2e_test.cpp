// Every host's entry in docs/bbs-hosts.md, played as it is written there. Each host's section
// ends with its entries "in short" (the command line, where the host starts it, the drop
// file, the callers it is for, the telnet handling); they are read from the document itself,
// and a visit is played through the built game for each entry and each kind of caller it
// names: the command line as the host runs it (through /bin/sh, or program and arguments
// apart for ENiGMA), in the directory it starts it in, with the drop file and the environment
// that host gives a door, and the caller's line relayed as that host was seen to relay it:
//
// - Synchronet converts code page 437 to UTF-8 for a UTF-8 caller (Translate Character Set
//   Yes), control bytes among them as their glyphs, and on its sockets also turns the form
//   feed into a clear; an ANSI-BBS caller gets the bytes as they are.
// - ENiGMA (encoding cp437) converts code page 437 for a UTF-8 caller, each read on its own,
//   and passes everything else on; its socket mode is a port the door connects to.
// - WWIV relays one byte a read and stops relaying the moment the door has ended, whatever
//   it has not read yet; its listen socket is a port the door connects to.
// - On standard I/O (Synchronet, ENiGMA, WWIV, Mystic) one pseudo-terminal is the door's
//   standard input, output and error, so that anything on standard error reaches the
//   caller's screen; on the other lines standard error is kept apart and must stay empty.
//
// The caller's terminal is a tmux pane of 80 x 25, as in the other end-to-end tests: a
// terminal of today as it is (a form feed is a line feed there, code page 437 bytes are not
// UTF-8), or an ANSI-BBS terminal, shown on it with its code page 437 glyphs and its clear on
// a form feed. The caller goes through the title and the greeting to the main menu, quits
// there, and must see each page whole, as its reference picture has it, and the closing line
// after the quit; the door ends with status 0 and leaves the game's files as they were.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tests/support/bbs_port.h"
#include "tests/support/game_process.h"
#include "tests/support/host_drop_files.h"
#include "tests/support/line_descriptors.h"
#include "tests/support/page_pictures.h"
#include "tests/support/required_program.h"
#include "tests/support/tmux.h"
#include "text/utf8.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kHostsGuide = fs::path(ZQ_SOURCE_DIR) / "docs" / "bbs-hosts.md";

enum class CallerTerminal { kUtf8, kAnsiBbs };

// One entry of a host's section, as the document gives it.
struct Entry {
  std::string section;  // the section's heading
  std::string name;     // the entry's own name, or the section's
  std::map<std::string, std::string> fields;
  // What the section gives the sysop to type anywhere else: its inline code, the lines of its
  // code blocks, and ENiGMA's cmd with each of its args lists.
  std::vector<std::string> given;
};

std::string Trimmed(std::string text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The text between the first pair of backticks; empty when there is none.
std::string FirstCode(const std::string& text) {
  const std::size_t open = text.find('`');
  const std::size_t close = open == std::string::npos ? open : text.find('`', open + 1);
  return close == std::string::npos ? "" : text.substr(open + 1, close - open - 1);
}

// The quoted words of a line such as `args: [ "--stdio", "ZQ-3.CFG" ]`.
std::vector<std::string> QuotedWords(const std::string& line) {
  std::vector<std::string> words;
  for (std::size_t open = line.find('"'); open != std::string::npos;) {
    const std::size_t close = line.find('"', open + 1);
    if (close == std::string::npos) break;
    words.push_back(line.substr(open + 1, close - open - 1));
    open = line.find('"', close + 1);
  }
  return words;
}

void GatherGiven(const std::string& line, bool inCode, std::string& cmd, Entry& into) {
  if (inCode) {
    const std::string trimmed = Trimmed(line);
    into.given.push_back(trimmed);
    if (trimmed.starts_with("cmd: ")) cmd = trimmed.substr(5);
    if (trimmed.starts_with("args: [")) {
      std::string joined = cmd;
      for (const std::string& word : QuotedWords(trimmed)) joined += " " + word;
      into.given.push_back(joined);
    }
    return;
  }
  for (std::size_t open = line.find('`'); open != std::string::npos;) {
    const std::size_t close = line.find('`', open + 1);
    if (close == std::string::npos) break;
    into.given.push_back(line.substr(open + 1, close - open - 1));
    open = line.find('`', close + 1);
  }
}

// Every entry "in short" of the document, in its order.
std::vector<Entry> EntriesOfTheGuide() {
  std::ifstream in(kHostsGuide);
  std::vector<Entry> entries;
  Entry section;  // the section's own text, outside its entries
  std::size_t sectionStart = 0;
  bool inEntry = false;
  bool inCode = false;
  std::string cmd;
  const auto endSection = [&] {
    for (std::size_t i = sectionStart; i < entries.size(); ++i) entries[i].given = section.given;
  };
  for (std::string line; std::getline(in, line);) {
    if (Trimmed(line).starts_with("```")) {
      inCode = !inCode;
      continue;
    }
    if (!inCode && line.starts_with("## ")) {
      endSection();
      section = Entry{line.substr(3), line.substr(3), {}, {}};
      sectionStart = entries.size();
      inEntry = false;
      cmd.clear();
      continue;
    }
    if (!inCode && line.starts_with("**In short") && line.ends_with(":**")) {
      std::string name = line.substr(10, line.size() - 13);
      if (name.starts_with(", ")) name = name.substr(2);
      entries.push_back(Entry{section.section, name.empty() ? section.section : name, {}, {}});
      inEntry = true;
      continue;
    }
    if (inEntry && !inCode) {
      const std::size_t colon = line.find(": ");
      if (line.starts_with("- ") && colon != std::string::npos) {
        entries.back().fields[line.substr(2, colon - 2)] = line.substr(colon + 2);
        continue;
      }
      if (line.empty()) continue;
      inEntry = false;
    }
    GatherGiven(line, inCode, cmd, section);
  }
  endSection();
  return entries;
}

// What a field of an entry says, in the few forms a visit can be played from.
struct Reading {
  std::vector<std::string> problems;
  std::string commandLine;
  std::string startedIn;  // empty: the host's own directory
  std::string dropFile;   // DOOR.SYS or DOOR32.SYS
  std::vector<CallerTerminal> callers;
};

Reading Read(const Entry& entry) {
  Reading reading;
  const auto field = [&](const std::string& name) -> std::string {
    const auto found = entry.fields.find(name);
    if (found != entry.fields.end()) return found->second;
    reading.problems.push_back("no \"" + name + "\" line");
    return "";
  };
  reading.commandLine = FirstCode(field("Command line"));
  if (reading.commandLine.empty()) {
    reading.problems.push_back("the command line is not written as code");
  } else if (std::find(entry.given.begin(), entry.given.end(), reading.commandLine) ==
             entry.given.end()) {
    reading.problems.push_back("the command line `" + reading.commandLine +
                               "` is not what the section gives the sysop elsewhere");
  }
  reading.startedIn = FirstCode(field("Started in"));
  const std::string drop = field("Drop file");
  for (const char* kind : {"DOOR32.SYS", "DOOR.SYS"}) {
    if (drop.starts_with(kind)) {
      reading.dropFile = kind;
      break;
    }
  }
  if (reading.dropFile.empty()) reading.problems.push_back("no drop file this test knows");
  // "on UTF-8 terminals (...) and on ANSI-BBS terminals (...)": the parentheses are examples.
  std::string callers = field("Callers");
  for (std::size_t open; (open = callers.find(" (")) != std::string::npos;) {
    const std::size_t close = callers.find(')', open);
    callers.erase(open, close == std::string::npos ? std::string::npos : close - open + 1);
  }
  for (std::size_t at = 0; at < callers.size();) {
    const std::size_t next = callers.find(" and ", at);
    const std::string part = callers.substr(at, next == std::string::npos ? next : next - at);
    if (part == "on UTF-8 terminals") {
      reading.callers.push_back(CallerTerminal::kUtf8);
    } else if (part == "on ANSI-BBS terminals") {
      reading.callers.push_back(CallerTerminal::kAnsiBbs);
    } else {
      reading.problems.push_back("callers \"" + part + "\" are none this test knows");
    }
    at = next == std::string::npos ? callers.size() : next + 5;
  }
  if (!field("Telnet").starts_with("none")) {
    reading.problems.push_back("a telnet handling other than none on the door's line");
  }
  return reading;
}

struct Visit {
  Entry entry;
  CallerTerminal caller;
};

std::vector<Visit> VisitsOfTheGuide() {
  std::vector<Visit> visits;
  for (const Entry& entry : EntriesOfTheGuide()) {
    const Reading reading = Read(entry);
    // An entry that cannot be read is still a visit, so that its test says why.
    if (reading.callers.empty()) visits.push_back({entry, CallerTerminal::kUtf8});
    for (const CallerTerminal caller : reading.callers) visits.push_back({entry, caller});
  }
  return visits;
}

std::string VisitName(const testing::TestParamInfo<Visit>& info) {
  std::string name;
  for (const std::string& part :
       {info.param.entry.section.substr(0, info.param.entry.section.find(" (")),
        info.param.entry.name == info.param.entry.section ? std::string() : info.param.entry.name,
        std::string(info.param.caller == CallerTerminal::kUtf8 ? "Utf8Caller" : "AnsiBbsCaller")}) {
    bool upper = true;
    for (const char c : part) {
      if (std::isalnum(static_cast<unsigned char>(c))) {
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
      } else {
        upper = true;
      }
    }
    if (!part.empty()) name += "_";
  }
  name.pop_back();
  return name;
}

void PrintTo(const Visit& visit, std::ostream* out) {
  *out << visit.entry.section << ": " << visit.entry.name << ", "
       << (visit.caller == CallerTerminal::kUtf8 ? "a UTF-8 caller" : "an ANSI-BBS caller");
}

enum class Host { kSynchronet, kMystic, kEnigma, kWwiv, kSerialLine, kUnknown };

Host HostOf(const std::string& section) {
  if (section.starts_with("Synchronet")) return Host::kSynchronet;
  if (section.starts_with("Mystic")) return Host::kMystic;
  if (section.starts_with("ENiGMA")) return Host::kEnigma;
  if (section.starts_with("WWIV")) return Host::kWwiv;
  if (section.starts_with("A plain serial line")) return Host::kSerialLine;
  return Host::kUnknown;
}

// How the caller's line reaches the door, as the command line asks for it.
enum class Way { kStdio, kSocket, kConnect, kDeviceInDropFile };

Way WayOf(const Reading& reading) {
  if (reading.commandLine.find("--connect=") != std::string::npos) return Way::kConnect;
  if (reading.commandLine.find("--stdio") != std::string::npos ||
      reading.commandLine.find("zq3-door") != std::string::npos) {
    return Way::kStdio;
  }
  if (reading.dropFile == "DOOR32.SYS") return Way::kSocket;
  return Way::kDeviceInDropFile;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string Utf8Of(char32_t c) {
  std::string out;
  AppendUtf8(out, c);
  return out;
}

// The time a host that relays one byte at a time takes for a byte, in microseconds. WWIV
// was seen to pass a closing line in about 0.6 ms (some 6 us a byte); this pace is slower,
// so that a door that ends at once after its closing line loses the line's end, as was
// seen under WWIV, and fast enough that the closing line (about 110 bytes) is through well
// within the door's hold after a quit, on a loaded machine too.
constexpr useconds_t kPass = 50;

// What the host does to the door's bytes on their way to the caller.
struct Relay {
  bool byteAtATime = false;
  bool stopsAtTheDoorsEnd = false;
  bool cp437ToUtf8 = false;
  bool controlGlyphs = false;  // control bytes but the terminal's own shown as glyphs
  bool formFeedClears = false;

  std::string Pass(const std::string& bytes) const {
    std::string out;
    for (const char c : bytes) {
      const auto byte = static_cast<unsigned char>(c);
      if (formFeedClears && byte == '\f') {
        out += "\x1b[2J\x1b[H";
      } else if (cp437ToUtf8 && byte >= 0x80) {
        out += Utf8Of(Cp437ToUnicode(byte));
      } else if (controlGlyphs && byte < 0x20 && byte != 7 && byte != 8 && byte != 10 &&
                 byte != 12 && byte != 13 && byte != 27) {
        out += Utf8Of(Cp437ToUnicode(byte));
      } else {
        out += c;
      }
    }
    return out;
  }
};

// An ANSI-BBS terminal shown on the UTF-8 pane: its code page 437 glyphs, and a form feed
// that clears the screen and homes the cursor.
const Relay kAnsiBbsTerminal{.cp437ToUtf8 = true, .formFeedClears = true};

// The host's side of the visit: the programs, directories and files, the door's process and
// its line.
class HostedVisit {
 public:
  HostedVisit(const Visit& visit, const Reading& reading)
      : host_(HostOf(visit.entry.section)), way_(WayOf(reading)), caller_(visit.caller) {
    fs::create_directories(root_.Path() / "game");
    fs::create_directories(root_.Path() / "bbs" / "node1");
    fs::create_directories(root_.Path() / "bin");
    // The package's programs: the wrapper beside the game, as installed.
    fs::copy_file(fs::path(ZQ_SOURCE_DIR) / "packaging" / "zq3-door", Bin() / "zq3-door");
    fs::create_symlink(fs::path(ZQ_BINARY_DIR) / "ZQ-3", Bin() / "ZQ-3");

    const fs::path game = GameDir();
    std::string dropPath;
    std::string drop;
    std::string commandLine = reading.commandLine;
    std::map<std::string, std::string> environment;
    switch (host_) {
      case Host::kSynchronet:
        dropPath = (BbsDir() / "node1" / reading.dropFile).string();
        commandLine = Replaced(commandLine, "%f", dropPath);
        environment = {{"SBBSNODE", (BbsDir() / "node1").string() + "/"},
                       {"SBBSCTRL", (BbsDir() / "ctrl").string() + "/"},
                       {"SBBSNNUM", "1"},
                       {"TERM", "pc3"}};
        if (caller_ == CallerTerminal::kUtf8) {
          relay_.cp437ToUtf8 = true;
          relay_.controlGlyphs = true;
          relay_.formFeedClears = way_ == Way::kSocket;
        }
        break;
      case Host::kEnigma:
        fs::create_directories(BbsDir() / "drop" / "node1");
        dropPath = (BbsDir() / "drop" / "node1" / reading.dropFile).string();
        commandLine = Replaced(commandLine, "{dropFilePath}", dropPath);
        commandLine = Replaced(commandLine, "{srvPort}", port_.Number());
        environment = {{"TERM", "tmux-256color"}};
        relay_.cp437ToUtf8 = caller_ == CallerTerminal::kUtf8;
        break;
      case Host::kWwiv:
        fs::create_directories(BbsDir() / "e" / "1" / "temp");
        dropPath = (BbsDir() / "e" / "1" / "temp" / reading.dropFile).string();
        commandLine = Replaced(commandLine, "%R", dropPath);
        commandLine = Replaced(commandLine, "%Z", port_.Number());
        environment = {{"WWIV_INSTANCE", "1"}, {"BBS", "WWIV 5.9"}};
        relay_.byteAtATime = true;
        relay_.stopsAtTheDoorsEnd = way_ == Way::kStdio;
        break;
      case Host::kMystic:
        fs::create_directories(BbsDir() / "temp1");
        dropPath = (BbsDir() / "temp1" / "door.sys").string();
        commandLine = Replaced(commandLine, "/mystic/temp%N/door.sys", dropPath);
        break;
      case Host::kSerialLine:
        dropPath = (game / "DOOR.SYS").string();
        break;
      case Host::kUnknown:
        ADD_FAILURE() << "no model of the host of \"" << visit.entry.section << "\"";
        return;
    }
    commandLine = Replaced(commandLine, "/usr/games/ZQ-3", (Bin() / "ZQ-3").string());
    commandLine = Replaced(commandLine, "/usr/games/zq3-door", (Bin() / "zq3-door").string());
    commandLine = Replaced(commandLine, "/var/games/korvanth", game.string());
    // The package's game directory, where the wrapper looks without --config.
    environment["ZQ3_GAME_DIR"] = game.string();

    // The line.
    UniqueFd doorSide;
    if (way_ == Way::kStdio || way_ == Way::kConnect || way_ == Way::kDeviceInDropFile) {
      int master = -1;
      int slave = -1;
      const winsize size{25, 80, 0, 0};
      if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        ADD_FAILURE() << "openpty";
        return;
      }
      ::fcntl(master, F_SETFD, FD_CLOEXEC);
      ::fcntl(slave, F_SETFD, FD_CLOEXEC);
      terminal_.Reset(master);
      doorSide.Reset(slave);
      char name[256];
      ::ttyname_r(slave, name, sizeof name);
      devicePath_ = name;
    }
    if (way_ == Way::kSocket) {
      // Synchronet's loopback socket, inherited by the door under the number in DOOR32.SYS.
      UniqueFd door(::socket(AF_INET, SOCK_STREAM, 0));
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t length = sizeof address;
      UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
      auto* any = reinterpret_cast<sockaddr*>(&address);
      if (::bind(listener.Get(), any, length) != 0 || ::listen(listener.Get(), 1) != 0 ||
          ::getsockname(listener.Get(), any, &length) != 0 ||
          ::connect(door.Get(), any, length) != 0) {
        ADD_FAILURE() << "no loopback socket";
        return;
      }
      line_.Reset(::accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
      doorSide = std::move(door);
    }

    switch (host_) {
      case Host::kSynchronet:
        drop = reading.dropFile == "DOOR32.SYS"
                   ? SynchronetDoor32Sys(std::to_string(doorSide.Get())).Text()
                   : SynchronetDoorSys("GR").Text();
        break;
      case Host::kEnigma:
        drop = reading.dropFile == "DOOR32.SYS" ? EnigmaDoor32Sys().Text() : EnigmaDoorSys().Text();
        break;
      case Host::kWwiv:
        drop = WwivDoorSys().Text();
        break;
      case Host::kMystic:
        drop =
            DoorSys{.port = "COM1:", .rate = "38400", .name = "Erika Tester", .end = "\n"}.Text();
        break;
      case Host::kSerialLine:
        drop = DoorSys{.port = devicePath_, .rate = "19200", .name = "Erika Tester"}.Text();
        break;
      case Host::kUnknown:
        break;
    }
    std::ofstream(dropPath, std::ios::binary) << drop;
    std::ofstream(game / "ZQ-3.CFG", std::ios::binary)
        << ConfigFile{.dropPath = (game / "DOOR.SYS").string()}.Text();
    for (const char* name : {"ZQ-3.SCO", "ZQ-3.TXT"}) {
      std::ofstream(game / name, std::ios::binary) << ShippedFile(name);
    }
    dropPath_ = dropPath;
    dropText_ = drop;
    scores_ = ShippedFile("ZQ-3.SCO");

    const fs::path startIn =
        reading.startedIn.empty()
            ? BbsDir()
            : fs::path(Replaced(reading.startedIn, "/var/games/korvanth", game.string()));
    std::vector<std::string> argv;
    if (host_ == Host::kEnigma) {
      // ENiGMA starts cmd with its args, no shell between.
      std::stringstream words(commandLine);
      for (std::string word; words >> word;) argv.push_back(word);
    } else {
      argv = {"/bin/sh", "-c", commandLine};
    }
    const int doorFd = doorSide.Get();
    const fs::path errors = root_.Path() / "stderr.txt";
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(startIn.c_str()) != 0) ::_exit(120);
      for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
      const int null = ::open("/dev/null", O_RDWR);
      if (way_ == Way::kStdio || way_ == Way::kConnect) {
        // The caller's pseudo-terminal, or for a door on a port one that nobody reads: the
        // door's standard input, output and error, and its controlling terminal, as forkpty
        // leaves it.
        ::setsid();
        ::ioctl(doorFd, TIOCSCTTY, 0);
        for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(doorFd, fd);
      } else {
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
        if (way_ == Way::kSocket) ::fcntl(doorFd, F_SETFD, 0);
      }
      std::vector<char*> args;
      for (std::string& word : argv) args.push_back(word.data());
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(121);
    }
    if (way_ == Way::kStdio || way_ == Way::kConnect) {
      if (way_ == Way::kStdio) line_ = std::move(terminal_);
      doorSide.Reset();
    } else if (way_ == Way::kDeviceInDropFile) {
      // The device stays open here, as a modem line does, while the door opens it by name.
      line_ = std::move(terminal_);
      deviceHeld_ = std::move(doorSide);
    }
    if (way_ == Way::kConnect) line_ = port_.Accept();
    started_ = line_.Valid();
  }

  ~HostedVisit() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  bool Started() const { return started_; }
  const Relay& HostRelay() const { return relay_; }
  int Line() const { return line_.Get(); }
  CallerTerminal Caller() const { return caller_; }

  // The screen of a door on a port, which the host reads and shows nowhere.
  void DiscardUnshown() const {
    if (way_ != Way::kConnect) return;
    char buffer[4096];
    while (Readable(terminal_.Get(), 0) && ::read(terminal_.Get(), buffer, sizeof buffer) > 0) {
    }
  }

  // Without reaping it: the host looks before each read.
  bool DoorHasEnded() const {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid_;
  }
  std::optional<int> EndsWithin(std::chrono::milliseconds limit) {
    for (const auto until = std::chrono::steady_clock::now() + limit; !status_;) {
      int raw = 0;
      if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      } else if (std::chrono::steady_clock::now() >= until) {
        break;
      } else {
        ::usleep(5000);
      }
    }
    return status_;
  }

  // What the door wrote on its standard error where that is not the caller's line (for a
  // door on a port it is the pseudo-terminal nobody reads, and the sysop's screen is there).
  std::string Errors() const {
    std::ifstream in(root_.Path() / "stderr.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path GameDir() const { return root_.Path() / "game"; }
  const std::string& Scores() const { return scores_; }
  const std::string& DropPath() const { return dropPath_; }
  const std::string& DropText() const { return dropText_; }

 private:
  // A port of the BBS's own, on 127.0.0.1, for a door started with --connect.
  struct Port : BbsPort {
    std::string Number() const { return Option().substr(Option().rfind(':') + 1); }
  };
  fs::path Bin() const { return root_.Path() / "bin"; }
  fs::path BbsDir() const { return root_.Path() / "bbs"; }

  Host host_;
  Way way_;
  CallerTerminal caller_;
  Relay relay_;
  TempDir root_;
  Port port_;
  UniqueFd terminal_;  // the pseudo-terminal's master
  UniqueFd line_;      // the host's end of the caller's line
  UniqueFd deviceHeld_;
  std::string devicePath_;
  pid_t pid_ = -1;
  bool started_ = false;
  std::optional<int> status_;
  std::string dropPath_;
  std::string dropText_;
  std::string scores_;
};

// The caller's screen: a tmux pane that shows what the host relays.
class CallerScreen {
 public:
  explicit CallerScreen(const fs::path& dir) : fifo_(dir / "caller") {
    ::mkfifo(fifo_.c_str(), 0600);
    // Read and write, so that neither end waits for the other to open.
    fd_.Reset(::open(fifo_.c_str(), O_RDWR | O_CLOEXEC));
    started_ = fd_.Valid() && tmux_.Start("stty raw -echo; exec cat '" + fifo_.string() + "'");
  }
  bool Started() const { return started_; }
  void Show(const std::string& bytes) {
    ASSERT_EQ(::write(fd_.Get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  bool WaitFor(const std::string& text) const { return tmux_.WaitFor(text); }
  // The pane's 25 rows, trailing blanks left out.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    std::stringstream capture(tmux_.Capture());
    for (std::string row; std::getline(capture, row);) {
      row.erase(row.find_last_not_of(' ') + 1);
      rows.push_back(row);
    }
    rows.resize(TextScreen::kRows);
    return rows;
  }

 private:
  fs::path fifo_;
  UniqueFd fd_;
  Tmux tmux_{Tmux::Pane::kPlain};
  bool started_ = false;
};

// The caller's screen shows `picture` on its rows 1 to 23 and nothing below.
testing::AssertionResult Shows(const std::vector<std::string>& rows,
                               std::vector<std::string> picture) {
  picture.resize(TextScreen::kRows);
  std::string differences;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    std::string expected = picture[i];
    expected.erase(expected.find_last_not_of(' ') + 1);
    if (rows[i] != expected) {
      differences += "row " + std::to_string(i + 1) + " reads\n  |" + rows[i] + "|\nnot\n  |" +
                     expected + "|\n";
    }
  }
  if (differences.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << differences;
}

// Relays the door's output to the caller's screen as the host does, until `text` has come
// (after `from`, in the text without its sequences) or the host has stopped relaying.
class HostRelay {
 public:
  HostRelay(HostedVisit& visit, CallerScreen& screen) : visit_(visit), screen_(screen) {}

  // Then on until the door has sent nothing for a while (it waits for the caller).
  bool Until(const std::string& text, std::size_t from) {
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < until) {
      if (WithoutSequences(relayed_).find(text, from) != std::string::npos) {
        for (int idle = 0; idle < 4;) {
          const Stepped stepped = Step();
          if (stepped == Stepped::kStopped) break;
          idle = stepped == Stepped::kIdle ? idle + 1 : 0;
        }
        return true;
      }
      if (Step() == Stepped::kStopped) return false;
    }
    return false;
  }
  // Relays until the host stops: at once after the door's end, for a host that stops there;
  // else at the line's end, or once the door has ended and nothing more comes.
  void ToTheEnd() {
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < until && Step() != Stepped::kStopped) {
    }
  }
  std::size_t Mark() const { return WithoutSequences(relayed_).size(); }
  void Type(const std::string& keys) { Put(visit_.Line(), keys); }

 private:
  enum class Stepped { kRelayed, kIdle, kStopped };
  // One read, or a wait of 50 ms without one.
  Stepped Step() {
    if (stopped_) return Stepped::kStopped;
    visit_.DiscardUnshown();
    const Relay& relay = visit_.HostRelay();
    const bool ended = visit_.DoorHasEnded();
    if (relay.stopsAtTheDoorsEnd && ended) return Stop();
    if (!Readable(visit_.Line(), ended ? 300 : 50)) return ended ? Stop() : Stepped::kIdle;
    char buffer[4096];
    const ssize_t got = ::read(visit_.Line(), buffer, relay.byteAtATime ? 1 : sizeof buffer);
    if (got <= 0) return Stop();
    if (relay.byteAtATime) ::usleep(kPass);
    std::string passed = relay.Pass(std::string(buffer, static_cast<std::size_t>(got)));
    relayed_ += passed;
    if (visit_.Caller() == CallerTerminal::kAnsiBbs) passed = kAnsiBbsTerminal.Pass(passed);
    screen_.Show(passed);
    return Stepped::kRelayed;
  }
  Stepped Stop() {
    stopped_ = true;
    return Stepped::kStopped;
  }

  HostedVisit& visit_;
  CallerScreen& screen_;
  std::string relayed_;
  bool stopped_ = false;
};

class HostsAsWritten : public testing::TestWithParam<Visit> {};

TEST_P(HostsAsWritten, ACallerPlaysToTheMenuAndQuits) {
  ZQ_REQUIRE_PROGRAM("tmux");
  const Visit& visit = GetParam();
  const Reading reading = Read(visit.entry);
  ASSERT_TRUE(reading.problems.empty())
      << "\"" << visit.entry.name << "\" in " << kHostsGuide.filename().string() << ": "
      << testing::PrintToString(reading.problems);

  TempDir screenDir;
  CallerScreen screen(screenDir.Path());
  ASSERT_TRUE(screen.Started());
  HostedVisit host(visit, reading);
  ASSERT_TRUE(host.Started()) << host.Errors();
  HostRelay relay(host, screen);

  // The title page and the greeting of a caller new this month.
  for (int page = 0; page < 2; ++page) {
    ASSERT_TRUE(relay.Until("to continue...", relay.Mark())) << host.Errors();
    ASSERT_TRUE(screen.WaitFor("to continue...")) << testing::PrintToString(screen.Rows());
    relay.Type("\r");
  }
  ASSERT_TRUE(relay.Until("Enter your selection ==> ", relay.Mark())) << host.Errors();
  ASSERT_TRUE(screen.WaitFor("Enter your selection ==>")) << testing::PrintToString(screen.Rows());
  EXPECT_TRUE(Shows(screen.Rows(), MainMenuPicture("")));
  relay.Type("4\r");
  ASSERT_TRUE(relay.Until("Do you really want to quit ", relay.Mark())) << host.Errors();
  ASSERT_TRUE(screen.WaitFor("Do you really want to quit <Y/N>?"))
      << testing::PrintToString(screen.Rows());
  EXPECT_TRUE(Shows(screen.Rows(), QuitQuestionPicture("")));
  relay.Type("Y\r");
  relay.ToTheEnd();

  // The closing line whole, below the answered question.
  const std::string closing = "« Closing Door and Returning to BBS .... »";
  screen.WaitFor(closing);
  std::vector<std::string> closed = QuitQuestionPicture("Y");
  closed[13] = closing;
  EXPECT_TRUE(Shows(screen.Rows(), closed)) << "not the closing line whole after the quit";
  EXPECT_EQ(host.EndsWithin(10s), std::optional<int>(0)) << host.Errors();
  EXPECT_EQ(host.Errors(), "");

  // The game's files as they were: nothing saved for a quit, nothing logged.
  std::ifstream scores(host.GameDir() / "ZQ-3.SCO", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(scores), {}), host.Scores());
  EXPECT_FALSE(fs::exists(host.GameDir() / "DPERR.LOG"));
  std::ifstream drop(host.DropPath(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(drop), {}), host.DropText());
}

INSTANTIATE_TEST_SUITE_P(Guide, HostsAsWritten, testing::ValuesIn(VisitsOfTheGuide()), VisitName);

// Every host this test can play has its entries in the document, and every section with
// entries is a host it can play.
TEST(HostsAsWrittenGuide, EveryHostsSectionHasItsEntries) {
  std::map<Host, int> entries;
  for (const Entry& entry : EntriesOfTheGuide()) {
    ++entries[HostOf(entry.section)];
    EXPECT_NE(HostOf(entry.section), Host::kUnknown) << entry.section;
  }
  for (const Host host :
       {Host::kSynchronet, Host::kMystic, Host::kEnigma, Host::kWwiv, Host::kSerialLine}) {
    EXPECT_GT(entries[host], 0) << "no entries for host " << static_cast<int>(host);
  }
}

}  // namespace
}  // namespace zq::test
