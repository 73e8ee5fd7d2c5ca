/*
 * Reads the set-up program's options into a SetupCommandLine and supplies its help and version
 * texts. Parsing prints nothing and does not exit; problems are returned as text in the error
 * field for the caller to act on.
 */
#include "setup/setup_command_line.h"

#include <getopt.h>

#include "platform/option_words.h"

namespace zq {

SetupCommandLine ParseSetupCommandLine(const std::vector<std::string>& arguments) {
  static constexpr option kOptions[] = {
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  };
  OptionWords words("zqsetup", arguments);
  char** argv = words.Vector();

  SetupCommandLine line;
  const int argc = words.Count();
  // The leading "+" makes getopt_long stop at the first word that is not an option, leaving optind
  // on it for the check after the loop.
  for (int got; (got = getopt_long(argc, argv, "+hV", kOptions, nullptr)) != -1;) {
    if (got == 'h') {
      line.help = true;
    } else if (got == 'V') {
      line.version = true;
    } else {
      // For an unknown short option such as -x, optopt holds the letter. For an unknown long one
      // it is 0, and the word just passed is quoted instead.
      line.error = "unknown option " + (optopt != 0 ? std::string{'-', static_cast<char>(optopt)}
                                                    : std::string(argv[optind - 1]));
      return line;
    }
  }
  // Earlier flags are kept: "--help now" returns with both help and error set.
  if (optind < argc) line.error = "no argument is taken, but \"" + words[optind] + "\" was given";
  return line;
}

std::string SetupUsageText() {
  return "Usage: zqsetup [-h | --help | -V | --version]\n"
         "\n"
         "Asks about the BBS and writes ZQ-3.CFG and the BBS's batch file (DOORn.BAT or\n"
         "LIVEn.BAT) into the current directory. Run it in a terminal of at least 80 x 25,\n"
         "or give the answers on standard input: zqsetup < answers.txt\n"
         "\n"
         "Exit status: 0 both files written; 1 a file could not be written; 2 nothing done\n"
         "(the answers ended early, a bad command line, a terminal too small); 3 Ctrl-C.\n";
}

std::string SetupVersionText() {
  return std::string("zqsetup (Korvanth) ") + ZQ_VERSION + "\n";
}

}  // namespace zq
