// The configuration file and the BBS's drop file. Both are read line by line, as far as
// the lines the game keeps; CALLINFO.BBS is rearranged into DOOR.SYS order.
#include <cstddef>
#include <string>
#include <vector>

#include "door/door.h"
#include "text/text_helpers.h"

namespace zq {

namespace {

// Real lines are short; the cut keeps a garbage file from growing memory, and every line
// after a long one is still read.
constexpr std::size_t kMostLineBytes = 4 * 1024;
constexpr std::size_t kConfigLinesRead = 6;
constexpr std::size_t kDropLines = 81;

// Both files are read as they stand: set-up replaces the configuration file whole, and
// the BBS writes its drop file without a lock.
std::vector<std::string> ReadLines(Files& files, std::string_view name, std::size_t count,
                                   int location) {
  if (name.empty()) throw RuntimeFailure{kBadFileName, location};
  return files.ReadLines(name, location, count, kMostLineBytes, Files::ReadLock::kNone);
}

}  // namespace

void Door::ReadConfigFile(std::string_view name) {
  const std::vector<std::string> lines =
      ReadLines(platform_.files, name, kConfigLinesRead, kAtReadConfigFile);
  if (lines.size() < kConfigLinesRead) throw RuntimeFailure{kReadPastEnd, kAtReadConfigFile};
  session_.dropFileKind = lines[0];
  session_.bbsName = lines[1];
  session_.sysopFirstName = lines[2];
  session_.sysopLastName = lines[3];
  session_.dropFilePath = lines[4];
  session_.lockedRate = lines[5];
}

void Door::ReadDropFile(std::string_view path) {
  // Only 81 lines have a place; the rest of the file is not needed.
  std::vector<std::string> lines = ReadLines(platform_.files, path, kDropLines, kAtReadDropFile);
  for (std::size_t n = 1; n <= kDropLines; ++n) {
    session_.dropLines[n] = n <= lines.size() ? std::move(lines[n - 1]) : std::string();
  }
}

void Door::ConvertCallInfo() {
  // Every move takes its value from the lines as read.
  const auto read = session_.dropLines;
  auto& lines = session_.dropLines;
  for (std::string& line : lines) line.clear();

  lines[1] = read[29] + ":";
  lines[2] = read[2];
  lines[3] = read[27];
  lines[10] = read[1];
  lines[19] = read[5];
  if (read[6] == "MONO") lines[20] = "NG";
  if (read[6] == "COLOR") lines[20] = "GR";

  const double code = TextValue(lines[2]);
  for (std::size_t i = 0; i < kCallInfoRates.size(); ++i) {
    if (code == static_cast<double>(i)) lines[2] = kCallInfoRates[i];
  }
}

}  // namespace zq
