#include "door/command_line.h"

#include <getopt.h>

#include "text/text_helpers.h"

namespace zq {

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  enum Option : int { kStdio = 1000, kDropFile, kLog };
  static constexpr option kOptions[] = {
      {"stdio", no_argument, nullptr, kStdio},
      {"dropfile", required_argument, nullptr, kDropFile},
      {"log", required_argument, nullptr, kLog},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  };
  // getopt_long permutes and keeps its place in the C library; a copy of the words and a
  // fresh start each time keep the caller's vector and a second parse unaffected.
  std::vector<std::string> words{"ZQ-3"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  optind = 0;
  opterr = 0;

  CommandLine line;
  const int argc = static_cast<int>(words.size());
  // "+": the first word that is not an option ends them, so the classic argument and
  // whatever follows it are never taken for options; ":" reports a missing value.
  for (int got; (got = getopt_long(argc, argv.data(), "+:hV", kOptions, nullptr)) != -1;) {
    switch (got) {
      case kStdio:
        line.options.stdio = true;
        break;
      case kDropFile:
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
      case 'h':
        line.help = true;
        break;
      case 'V':
        line.version = true;
        break;
      case ':':
        if (std::string(argv[optind - 1]).starts_with("--dropfile")) {
          line.error = "--dropfile needs the path of a drop file";
        } else if (std::string(argv[optind - 1]).starts_with("--log")) {
          line.error = "--log needs the path of the visit log";
        } else {
          line.error = "option " + std::string(argv[optind - 1]) + " needs a value";
        }
        return line;
      default:
        // A short option is named by its letter, which may stand inside a group.
        line.error = "unknown option " + (optopt != 0 ? std::string{'-', static_cast<char>(optopt)}
                                                      : std::string(argv[optind - 1]));
        return line;
    }
  }
  for (int i = optind; i < argc; ++i) {
    if (!line.options.argument.empty()) line.options.argument += ' ';
    line.options.argument += words[static_cast<std::size_t>(i)];
  }
  return line;
}

bool IsLocalStart(const StartOptions& options) {
  const std::size_t first = options.argument.find_first_not_of(' ');
  return first != std::string::npos && Capitals(options.argument.substr(first)) == "LOCAL";
}

std::string UsageText() {
  return "Usage: ZQ-3 [OPTION]... CONFIG-FILE\n"
         "       ZQ-3 LOCAL\n"
         "\n"
         "  CONFIG-FILE      the configuration file that zqsetup writes (ZQ-3.CFG)\n"
         "  LOCAL            play on this console, without a caller\n"
         "  --stdio          the caller is on standard input and output, as BBS programs\n"
         "                   start a native door; the sysop's screen is not drawn\n"
         "  --dropfile PATH  read this drop file instead of the one the configuration file\n"
         "                   names; CALLINFO.BBS, DOOR.SYS or DOOR32.SYS by its name, in\n"
         "                   any case (DOOR32.SYS may name the caller's socket)\n"
         "  --dropfile=PATH  the same\n"
         "  --log FILE       append one line for each visit to FILE: when, the node's\n"
         "                   directory, the caller, the points and how the visit ended\n"
         "  -h, --help       show this text\n"
         "  -V, --version    show the version\n"
         "  --               ends the options: what follows is the classic argument\n";
}

std::string VersionText() {
  const DoorSession fresh;
  return fresh.gameTitle + " " + fresh.versionText + "\n";
}

}  // namespace zq
