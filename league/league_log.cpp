/*
 * Writes each message of a command to the log file with a time stamp and, without one, to an
 * optional stream. The echo comes first, so a message is shown even when the file cannot be
 * written. A LeagueFailure from the file calls ends here and does not reach the caller.
 */
#include "league/league_log.h"

#include <ctime>
#include <utility>

#include "league/failure.h"
#include "league/league_files.h"

namespace zq::league {

namespace fs = std::filesystem;

Log::Log(fs::path file, std::string command, std::FILE* echo)
    : file_(std::move(file)), command_(std::move(command)), echo_(echo) {}

void Log::Line(const std::string& text) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  const std::string line = std::string(stamp) + " zqleague " + command_ + ": " + text + "\n";
  if (echo_ != nullptr) std::fputs(("zqleague " + command_ + ": " + text + "\n").c_str(), echo_);
  // An empty path means no log file, and after one failure the file is not tried again, while the
  // echo goes on.
  if (file_.empty() || failed_) return;
  try {
    MakeDirectories(file_.parent_path());
    AppendToFile(file_, line);
  } catch (const LeagueFailure& failure) {
    // Said once, on standard error; the command goes on and its status tells the rest.
    failed_ = true;
    if (echo_ != nullptr) {
      std::fputs(
          ("zqleague: " + std::string(failure.what()) + "; the log is not written\n").c_str(),
          echo_);
    }
  }
}

}  // namespace zq::league
