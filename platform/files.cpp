#include "platform/files.h"

#include <algorithm>

namespace zq {

std::optional<Files::Unwritable> Files::CheckAllWritable(
    std::initializer_list<std::string_view> names, bool replace) {
  for (const std::string_view name : names) {
    if (std::optional<Unwritable> refused = CheckWritable(name, replace)) return refused;
  }
  return std::nullopt;
}

std::string Files::ReadAll(std::string_view name, int location, std::size_t limit) {
  std::string bytes;
  if (limit == 0) return bytes;
  Read(name, location, [&](std::string_view piece) {
    bytes.append(piece.substr(0, limit - bytes.size()));
    return bytes.size() < limit;
  });
  return bytes;
}

std::vector<std::string> Files::ReadLines(std::string_view name, int location,
                                          std::size_t mostLines, std::size_t mostLineBytes,
                                          ReadLock lock) {
  std::vector<std::string> lines;
  if (mostLines == 0) return lines;
  std::string line;
  // A CR at the end of one piece may have its LF at the start of the next.
  bool afterCr = false;
  const auto take = [&](std::string_view piece) {
    for (const char c : piece) {
      if (afterCr && c == '\n') {
        afterCr = false;
        continue;
      }
      afterCr = false;
      if (c == '\r' || c == '\n') {
        lines.push_back(std::move(line));
        line.clear();
        if (lines.size() == mostLines) return false;
        afterCr = c == '\r';
      } else if (line.size() < mostLineBytes) {
        line += c;
      }
    }
    return true;
  };
  if (lock == ReadLock::kTaken) {
    Read(name, location, take);
  } else {
    ReadAsItStands(name, location, take);
  }
  // Text after the last line end is a last line.
  if (!line.empty() && lines.size() < mostLines) lines.push_back(std::move(line));
  return lines;
}

}  // namespace zq
