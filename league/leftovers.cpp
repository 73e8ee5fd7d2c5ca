/*
 * Walks one directory without descending into it, judges each entry by the shape of its name
 * first, and only then by its type and age, before unlinking it. Errors are not reported: a
 * failing iteration ends the scan and a failing unlink just is not counted.
 */
#include "league/leftovers.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <system_error>

#include "text/hex.h"

namespace zq::league {

namespace fs = std::filesystem;

std::size_t SweepLeftovers(const fs::path& directory, std::chrono::seconds age) {
  const auto endsWith = [](std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
  };
  const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr)) - age.count();
  std::size_t swept = 0;
  std::error_code error;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    const std::string_view view(name);
    bool ours = false;
    // The tail is 15 characters, .zq (3), eight hex digits (8) and .tmp (4), and the strict
    // comparison asks for some NAME before it.
    if (endsWith(view, ".tmp") && view.size() > 15) {
      ours = view.substr(view.size() - 15, 3) == ".zq" &&
             ParseHex<4>(view.substr(view.size() - 12, 8));
    } else if (endsWith(view, ".new")) {
      const std::size_t at = view.rfind(".bsy.");
      if (at != std::string_view::npos) {
        // The 9 is .bsy. plus .new: x.bsy.123.new has 13 characters and at is 1, so 13 - 1 - 9 = 3
        // digits are cut out.
        const std::string pid(view.substr(at + 5, view.size() - at - 9));
        // Nine digits at most fit a 32-bit pid_t. Signal 0 only probes, and EPERM means the
        // process exists, so only ESRCH counts as gone.
        ours = !pid.empty() && pid.size() < 10 &&
               std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
               ::kill(static_cast<pid_t>(std::stol(pid)), 0) != 0 && errno == ESRCH;
      }
    } else if (endsWith(view, ".dead")) {
      const std::size_t at = view.rfind(".bsy.");
      ours =
          at != std::string_view::npos && ParseHex<6>(view.substr(at + 5, view.size() - at - 10));
    } else if (view.starts_with("zqleague-table")) {
      ours = ParseHex<4>(view.substr(14)).has_value();
    }
    struct stat info {};
    if (!ours || ::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_mtime >= before) {
      continue;
    }
    if (::unlink(it->path().c_str()) == 0) ++swept;
  }
  return swept;
}

}  // namespace zq::league
