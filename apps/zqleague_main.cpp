// zqleague: the league between BBSes, carried by binkd. Wiring only: the commands are
// in league/.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "league/commands.h"
#include "league/config.h"
#include "league/failure.h"
#include "platform/failures.h"

namespace {

constexpr const char* kDefaultConfig = "/etc/korvanth/zqleague.ini";

// Also returned for a bad command line and an unreadable configuration, so it stays apart from the
// 1 with which toss reports rejected packets.
constexpr int kExitFailure = 2;

std::string UsageText() {
  return std::string("Usage: zqleague [-c CONFIG] send|toss|keygen|status\n") +
         "       zqleague --version | --help\n" +
         "  send    this BBS's scores to the hub (on the hub: the table to the members)\n"
         "  toss    take the packets binkd left in the inbound; exit status 1 when any\n"
         "          was rejected (it is moved to the bad directory)\n"
         "  keygen  make this BBS's key file and print its public key\n"
         "  status  members, the last packet from each, the month and the rejects\n"
         "CONFIG defaults to " +
         kDefaultConfig + "; docs/league.md describes it.\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::string configPath = kDefaultConfig;
  std::string command;
  // Arguments are taken left to right, and help or version ends the run as soon as it is met:
  // `zqleague send --help` prints the usage and sends nothing. When -c is given twice, the later
  // path wins.
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::fputs(UsageText().c_str(), stdout);
      return 0;
    }
    if (argument == "--version" || argument == "-V") {
      std::fputs("zqleague (Korvanth) " ZQ_VERSION "\n", stdout);
      return 0;
    }
    // This test has to come before the next one, which steps i on to the path: with -c as the last
    // argument there is no path to step to.
    if (argument == "-c" && i + 1 == argc) {
      std::fprintf(stderr, "zqleague: -c needs the path of the configuration file\n\n%s",
                   UsageText().c_str());
      return kExitFailure;
    }
    if (argument == "-c") {
      configPath = argv[++i];
    } else if (command.empty() && argument.size() > 0 && argument[0] != '-') {
      // One command only: in `send toss` the second word finds command filled and is refused
      // below, as are an empty argument and an unknown option.
      command = argument;
    } else {
      std::fprintf(stderr, "zqleague: unexpected argument %s\n\n%s", argument.c_str(),
                   UsageText().c_str());
      return kExitFailure;
    }
  }
  // Checked before the configuration is read, so a mistyped command is reported even where no
  // configuration exists. It also lets the last return in the try block below stand for status
  // without a test.
  if (command != "send" && command != "toss" && command != "keygen" && command != "status") {
    std::fprintf(stderr, "zqleague: %s\n\n%s",
                 command.empty() ? "no command given" : ("unknown command " + command).c_str(),
                 UsageText().c_str());
    return kExitFailure;
  }

  zq::league::LeagueConfig config;
  try {
    config = zq::league::LoadLeagueConfig(configPath);
  } catch (const zq::league::LeagueFailure& failure) {
    // Written straight to stderr, because the log's path comes from the configuration that failed
    // to load.
    std::fprintf(stderr, "zqleague: %s\n", failure.what());
    return kExitFailure;
  }
  // Only the commands that change the league keep a log; keygen and status speak to
  // the sysop at the terminal.
  const bool logged = command == "send" || command == "toss";
  zq::league::Log log(logged ? config.log : std::filesystem::path(), command, stderr);
  try {
    // The command's own result becomes the exit status.
    if (command == "send") return zq::league::SendCommand(config, zq::league::MomentNow(), log);
    if (command == "toss") return zq::league::TossCommand(config, zq::league::MomentNow(), log);
    if (command == "keygen") return zq::league::KeygenCommand(config, stdout);
    return zq::league::StatusCommand(config, stdout);
  } catch (const zq::league::LeagueFailure& failure) {
    log.Line(std::string("stopped: ") + failure.what());
  } catch (const zq::RuntimeFailure& failure) {
    // The failure is reported by its number, with "a file" in place of a name.
    log.Line("stopped: " + zq::league::FileFailureText("a file", failure.number));
  } catch (const std::exception& failure) {
    log.Line(std::string("stopped: ") + failure.what());
  }
  // Reached only after one of the handlers above has logged why the command stopped.
  return kExitFailure;
}
