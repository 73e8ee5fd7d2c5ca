#include "platform/files.h"

#include <algorithm>

namespace zq {
namespace {

// The line ends in `text`: CR LF, CR and LF each end one line.
std::size_t LineEnds(std::string_view text) {
  std::size_t ends = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\n' || (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n'))) {
      ++ends;
    }
  }
  return ends;
}

}  // namespace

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
    // Room at once for the lines this piece ends (a file of a few lines is one piece), so
    // that the list does not grow a line at a time, leaving each smaller list it outgrew
    // behind on the heap.
    const std::size_t wanted = std::min(mostLines, lines.size() + LineEnds(piece) + 1);
    if (wanted > lines.capacity()) {
      lines.reserve(std::min(mostLines, std::max(wanted, 2 * lines.capacity())));
    }
    std::size_t at = 0;
    if (afterCr && piece.starts_with('\n')) at = 1;
    afterCr = false;
    while (at < piece.size()) {
      const std::size_t end = piece.find_first_of("\r\n", at);
      // Up to the line end (or the piece's end), as much as the line has room for.
      const std::string_view run = piece.substr(at, end - at);
      line.append(run.substr(0, mostLineBytes - line.size()));
      if (end == std::string_view::npos) break;
      lines.push_back(std::move(line));
      line.clear();
      if (lines.size() == mostLines) return false;
      at = end + 1;
      if (piece[end] == '\r') {
        if (at == piece.size()) {
          afterCr = true;
        } else if (piece[at] == '\n') {
          ++at;
        }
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
