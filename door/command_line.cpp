#include "door/command_line.h"

#include "text/text_helpers.h"

namespace zq {

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  std::size_t i = 0;
  for (; i < arguments.size() && arguments[i].starts_with("--"); ++i) {
    const std::string& option = arguments[i];
    if (option == "--stdio") {
      line.options.stdio = true;
    } else if (option == "--dropfile") {
      if (i + 1 == arguments.size() || arguments[i + 1].empty()) {
        line.error = "--dropfile needs the path of a drop file";
        return line;
      }
      line.options.dropFile = arguments[++i];
    } else if (option == "--help") {
      line.help = true;
    } else if (option == "--version") {
      line.version = true;
    } else {
      line.error = "unknown option " + option;
      return line;
    }
  }
  for (; i < arguments.size(); ++i) {
    if (!line.options.argument.empty()) line.options.argument += ' ';
    line.options.argument += arguments[i];
  }
  return line;
}

bool IsLocalStart(const StartOptions& options) {
  const std::size_t first = options.argument.find_first_not_of(' ');
  return first != std::string::npos && Capitals(options.argument.substr(first)) == "LOCAL";
}

std::string UsageText() {
  return "Usage: ZQ-3 [--stdio] [--dropfile PATH] CONFIG-FILE\n"
         "       ZQ-3 LOCAL\n"
         "\n"
         "  CONFIG-FILE      the configuration file that zqsetup writes (ZQ-3.CFG)\n"
         "  LOCAL            play on this console, without a caller\n"
         "  --stdio          the caller is on standard input and output, as BBS programs\n"
         "                   start a native door; the sysop's screen is not drawn\n"
         "  --dropfile PATH  read this drop file instead of the one the configuration file\n"
         "                   names; CALLINFO.BBS, DOOR.SYS or DOOR32.SYS by its name, in\n"
         "                   any case (DOOR32.SYS may name the caller's socket)\n"
         "  --help           show this text\n"
         "  --version        show the version\n";
}

std::string VersionText() {
  const DoorSession fresh;
  return fresh.gameTitle + " " + fresh.versionText + "\n";
}

}  // namespace zq
