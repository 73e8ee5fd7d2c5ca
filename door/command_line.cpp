/*
 * Turns the words after the program's name into a CommandLine and answers the questions asked of
 * it afterwards. getopt_long walks the options, each case stores its value or writes a message to
 * `error` and returns at once, so a record with an error is only partly filled and `error` has to
 * be looked at first. Rules between options are checked after the walk, when their order no longer
 * matters. The words left over become the classic argument, which IsLocalStart then examines.
 * Nothing is printed here: usage, version and error texts are handed back as strings.
 */
#include "door/command_line.h"

#include <getopt.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/option_words.h"
#include "text/text_helpers.h"

namespace zq {
namespace {

// Shared by two paths: a value that does not fit, and a value missing altogether. The telnet text
// serves only the first, since that option may stand without a value.
const char* const kTerminalNeeds = "--terminal needs bbs, ansi, utf8 or auto";
const char* const kTelnetNeeds = "--telnet takes on, off or auto";
const char* const kConnectNeeds = "--connect needs HOST:PORT, with a port from 1 to 65535";
// The 60 is written out here and again in UsageText; both have to follow kMostLingerSeconds when
// it changes.
const char* const kLingerNeeds = "--linger needs a number of seconds from 0 to 60";

// HOST:PORT, or [IPV6-ADDRESS]:PORT; the port a number from 1 to 65535.
bool SplitHostAndPort(std::string_view text, std::string& host, std::string& port) {
  std::size_t colon = 0;
  if (text.starts_with('[')) {
    // For "[::1]:23" the bracket closes at 4, the host is the three characters from 1, "::1", and
    // the colon is at 5. The size test comes before the look at the next character, so "[::1]"
    // alone is refused without reading past its end.
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      return false;
    }
    host = std::string(text.substr(1, close - 1));
    colon = close + 1;
  } else {
    // The last colon, so that "::1:23" leaves colons in the host and is caught by the test below.
    colon = text.rfind(':');
    if (colon == std::string_view::npos) return false;
    host = std::string(text.substr(0, colon));
    // An IPv6 address without brackets cannot be told from its port.
    if (host.find(':') != std::string::npos) return false;
  }
  port = std::string(text.substr(colon + 1));
  // Five characters at most keep the number far inside a long. Leading zeros count: "00023" passes
  // and stays as typed, "000023" does not. `host` and `port` are already written when this
  // refuses, so they mean something only after true.
  if (host.empty() || port.empty() || port.size() > 5) return false;
  // strtol would skip blanks and take a sign, so " 23" and "+23" have to be stopped before it.
  for (const char c : port) {
    if (c < '0' || c > '9') return false;
  }
  const long number = std::strtol(port.c_str(), nullptr, 10);
  return number >= 1 && number <= 65535;
}

// The whole text must be one number: "2.5" gives 2.5, while "5s" stops at the s and an empty text
// moves `end` nowhere, and both give nothing.
std::optional<double> LingerSeconds(const char* text) {
  char* end = nullptr;
  const double seconds = std::strtod(text, &end);
  // The finite test is what stops "nan": it compares false with both limits below and would pass
  // them.
  if (end == text || *end != '\0' || !std::isfinite(seconds)) return std::nullopt;
  if (seconds < 0 || seconds > kMostLingerSeconds) return std::nullopt;
  return seconds;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  // The numbers start above every character code, so that none can be mistaken for 'h', 'V', or
  // the ':' and '?' that getopt_long returns itself.
  enum Option : int {
    kStdio = 1000,
    kDropFile,
    kTerminal,
    kTelnet,
    kConnect,
    kConnectAny,
    kLinger,
    kLog,
    kWatch,
    kNoWatch,
    kCheck,
  };
  // With optional_argument a value counts only when joined by "=": in "--watch 3" the 3 is no node
  // but the first word of the classic argument. The row of nulls ends the table for getopt_long
  // and must stay last.
  static constexpr option kOptions[] = {
      {"stdio", no_argument, nullptr, kStdio},
      {"dropfile", required_argument, nullptr, kDropFile},
      {"terminal", required_argument, nullptr, kTerminal},
      {"telnet", optional_argument, nullptr, kTelnet},
      {"connect", required_argument, nullptr, kConnect},
      {"connect-any", no_argument, nullptr, kConnectAny},
      {"linger", required_argument, nullptr, kLinger},
      {"log", required_argument, nullptr, kLog},
      {"watch", optional_argument, nullptr, kWatch},
      {"no-watch", no_argument, nullptr, kNoWatch},
      {"check", no_argument, nullptr, kCheck},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  };
  // The name given first takes place 0 of the vector, which getopt_long passes over.
  OptionWords words("ZQ-3", arguments);
  char** argv = words.Vector();

  CommandLine line;
  // Set before the walk, so that a given --linger replaces it, a 0 included.
  line.options.lingerSeconds = kDefaultLingerSeconds;
  const int argc = words.Count();
  // "+": the first word that is not an option ends them, so the classic argument and
  // whatever follows it are never taken for options; ":" reports a missing value.
  for (int got; (got = getopt_long(argc, argv, "+:hV", kOptions, nullptr)) != -1;) {
    switch (got) {
      case kStdio:
        line.options.stdio = true;
        break;
      case kDropFile:
        // "--dropfile=" has a value as far as getopt_long is concerned, an empty one, so it
        // arrives here and not at the ':' case.
        if (*optarg == '\0') {
          line.error = "--dropfile needs the path of a drop file";
          return line;
        }
        line.options.dropFile = optarg;
        break;
      case kLog:
        if (*optarg == '\0') {
          line.error = "--log needs the path of the visit log";
          return line;
        }
        line.visitLog = optarg;
        break;
      case kTerminal: {
        const std::string kind = Capitals(optarg);
        if (kind == "BBS") {
          line.options.terminal = TerminalKind::kBbs;
        } else if (kind == "ANSI") {
          line.options.terminal = TerminalKind::kAnsi;
        } else if (kind == "UTF8" || kind == "UTF-8") {
          line.options.terminal = TerminalKind::kUtf8;
        } else if (kind == "AUTO") {
          // No value stands for auto. Assigning it also undoes a kind set by an earlier
          // --terminal, as the last one given wins.
          line.options.terminal = std::nullopt;
        } else {
          line.error = kTerminalNeeds;
          return line;
        }
        break;
      }
      case kTelnet: {
        // Alone, the option turns telnet on.
        const std::string when = optarg == nullptr ? "ON" : Capitals(optarg);
        if (when == "ON") {
          line.options.telnet = TelnetMode::kOn;
        } else if (when == "OFF") {
          line.options.telnet = TelnetMode::kOff;
        } else if (when == "AUTO") {
          line.options.telnet = TelnetMode::kAuto;
        } else {
          // "--telnet=" ends here too: its value is present but empty, unlike that of --telnet
          // alone.
          line.error = kTelnetNeeds;
          return line;
        }
        break;
      }
      case kConnect:
        // A host that passes is never empty, and the checks after the loop rely on that: a filled
        // connectHost is their only sign that --connect was given.
        if (!SplitHostAndPort(optarg, line.options.connectHost, line.options.connectPort)) {
          line.error = kConnectNeeds;
          return line;
        }
        break;
      case kConnectAny:
        line.options.connectAnyAddress = true;
        break;
      case kLinger: {
        const std::optional<double> seconds = LingerSeconds(optarg);
        if (!seconds) {
          line.error = kLingerNeeds;
          return line;
        }
        line.options.lingerSeconds = *seconds;
        break;
      }
      case kWatch:
        line.watch = true;
        line.watchWhich = optarg == nullptr ? "" : optarg;
        // An empty watchWhich means that the games are listed, so "--watch=" is refused here
        // rather than taken for a plain --watch. Only digits are asked for; the size of the number
        // is not looked at.
        if (optarg != nullptr &&
            (line.watchWhich.empty() ||
             line.watchWhich.find_first_not_of("0123456789") != std::string::npos)) {
          line.error = "--watch=NODE needs a node number or a process id";
          return line;
        }
        break;
      case kNoWatch:
        line.noWatch = true;
        break;
      case kCheck:
        line.check = true;
        break;
      case 'h':
        // The walk goes on, so a fault in a later option can still fill `error` beside this flag.
        line.help = true;
        break;
      case 'V':
        line.version = true;
        break;
      case ':': {
        // optind already stands past the option whose value is missing, which can only be the last
        // word.
        const std::string word(argv[optind - 1]);
        // The word is as typed, and getopt_long takes shortened names: "--drop" matches none of
        // these beginnings and gets the general "option --drop needs a value".
        line.error = word.starts_with("--dropfile")   ? "--dropfile needs the path of a drop file"
                     : word.starts_with("--terminal") ? kTerminalNeeds
                     : word.starts_with("--connect")  ? kConnectNeeds
                     : word.starts_with("--linger")   ? kLingerNeeds
                     : word.starts_with("--log")      ? "--log needs the path of the visit log"
                                                      : "option " + word + " needs a value";
        return line;
      }
      default: {
        // A short option is named by its letter, which may stand inside a group.
        if (optopt != 0) {
          line.error = "unknown option " + std::string{'-', static_cast<char>(optopt)};
          return line;
        }
        // A long one may be the start of more than one option's name.
        const std::string word(argv[optind - 1]);
        // Cut at the "=", so that "--l=5" is compared as "--l". A long option's word has its two
        // dashes, so the substr(2) below stays within it.
        const std::string given = word.substr(0, word.find('='));
        std::vector<std::string> fitting;
        // Gathers the names again, because getopt_long tells only that the word failed: "--l"
        // finds --linger and --log. The closing row has no name and is passed over.
        for (const option& known : kOptions) {
          if (known.name != nullptr && std::string_view(known.name).starts_with(given.substr(2))) {
            fitting.push_back(std::string("--") + known.name);
          }
        }
        if (fitting.size() < 2) {
          line.error = "unknown option " + word;
          return line;
        }
        line.error = "option " + given + " is ambiguous: it may be ";
        for (std::size_t i = 0; i < fitting.size(); ++i) {
          // Nothing before the first name, " or " before the last, a comma between: "--c" gives
          // "--connect, --connect-any or --check".
          line.error += (i == 0 ? "" : i + 1 == fitting.size() ? " or " : ", ") + fitting[i];
        }
        return line;
      }
    }
  }
  // Asked only now, since --connect-any may come before the --connect it belongs to.
  if (line.options.connectAnyAddress && line.options.connectHost.empty()) {
    line.error = "--connect-any goes with --connect";
    return line;
  }
  if (!line.options.connectHost.empty() && line.options.stdio) {
    line.error = "--connect and --stdio name two different lines; give one of them";
    return line;
  }
  // optind is at the first word that is no option, or just after "--". Words are joined by one
  // blank each, so a path the shell split at a blank, "MY GAME/ZQ-3.CFG", is whole again; empty
  // words at the front add nothing.
  for (int i = optind; i < argc; ++i) {
    if (!line.options.argument.empty()) line.options.argument += ' ';
    line.options.argument += words[i];
  }
  return line;
}

bool IsLocalStart(const StartOptions& options) {
  // An argument that is empty or all blanks gives npos, which must be tested before substr, as
  // that would throw. Everything after the leading blanks is compared, so "  local" is a local
  // start and "LOCAL X" is not.
  const std::size_t first = options.argument.find_first_not_of(' ');
  return first != std::string::npos && Capitals(options.argument.substr(first)) == "LOCAL";
}

std::string UsageText() {
  // Written by hand, not made from kOptions: a new option needs its row there, its case in the
  // switch and its lines here. The linger's default of 2 also repeats kDefaultLingerSeconds.
  return "Usage: ZQ-3 [OPTION]... CONFIG-FILE\n"
         "       ZQ-3 LOCAL\n"
         "       ZQ-3 --watch[=NODE] [GAME-DIR]\n"
         "       ZQ-3 --check [--log FILE] [CONFIG-FILE]\n"
         "\n"
         "  CONFIG-FILE      the configuration file that zqsetup writes (ZQ-3.CFG)\n"
         "  LOCAL            play on this console, without a caller\n"
         "  --stdio          the caller is on standard input and output, as BBS programs\n"
         "                   start a native door; the sysop's screen is not drawn\n"
         "  --dropfile PATH  read this drop file instead of the one the configuration file\n"
         "                   names; CALLINFO.BBS, DOOR.SYS or DOOR32.SYS by its name, in\n"
         "                   any case (DOOR32.SYS may name the caller's socket)\n"
         "  --dropfile=PATH  the same\n"
         "  --terminal=KIND  the caller's terminal: bbs (the default) for an ANSI-BBS\n"
         "                   terminal, code page 437 as it is; ansi: the same, but the\n"
         "                   screen cleared with ESC[2J ESC[H in place of a form feed;\n"
         "                   utf8: as ansi, in UTF-8; auto: ask a telnet client for its\n"
         "                   terminal type (bbs for ANSI-BBS clients, else utf8) where\n"
         "                   the game is its telnet peer, else take what the BBS tells\n"
         "  --telnet[=WHEN]  telnet on a socket line: auto (the default: as DOOR32.SYS\n"
         "                   says, never for --connect or under Synchronet), on (also\n"
         "                   --telnet alone) or off\n"
         "                   (plain bytes: nothing negotiated, 255 is a byte)\n"
         "  --connect=HOST:PORT  the caller is a TCP connection to this port of the BBS\n"
         "                   ([ADDRESS]:PORT for IPv6); a loopback address only, unless\n"
         "  --connect-any    is given too\n"
         "  --linger=SECONDS after an end the caller did not answer (a second visit today,\n"
         "                   no input, time up, sent back by the sysop, a failure) keep\n"
         "                   the line up this long so the last words are read; 2 unless\n"
         "                   given, 0 for none, at most 60\n"
         "  --log FILE       append one line for each visit to FILE: when, the node's\n"
         "                   directory, the caller, the points and how the visit ended\n"
         "  --no-watch       keep the sysop's screen from --watch, which every game with a\n"
         "                   caller otherwise offers\n"
         "  --check          check, as the user this runs as, what the first caller would\n"
         "                   meet: the configuration and drop files, the score file and\n"
         "                   the instructions read, the score and pending files, the\n"
         "                   bulletins, DPERR.LOG and the visit log writable; one line a\n"
         "                   check, status 0 when a caller can play and the game is kept,\n"
         "                   1 otherwise; nothing is changed and no game is played\n"
         "  -h, --help       show this text\n"
         "  -V, --version    show the version\n"
         "  --               ends the options: what follows is the classic argument\n"
         "\n"
         "  --watch          list the games running in GAME-DIR (the working directory\n"
         "                   unless given) and ask which to watch: its sysop's screen in\n"
         "                   this terminal of 80 x 25, its keys (F7, F8, F10 and typing)\n"
         "                   the sysop's; Ctrl-] detaches and leaves the game running\n"
         "  --watch=NODE     watch the game on that node (or of that process id) at once\n";
}

std::string VersionText() {
  // The std::string comes first because two plain character arrays cannot be added with +.
  return std::string("ZQ-3 (Korvanth) ") + ZQ_VERSION + "\n";
}

}  // namespace zq
