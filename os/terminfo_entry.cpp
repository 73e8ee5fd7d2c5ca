#include "os/terminfo_entry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "os/unique_fd.h"

namespace zq {

bool terminfo::IsKey(int index) {
  return (index >= 55 && index <= 87) || (index >= 139 && index <= 143) || index == 148 ||
         (index >= 158 && index <= 214) || (index >= 216 && index <= 268);
}

namespace {

// The two magic numbers: numbers of 16 bits, and of 32.
constexpr int kLegacyMagic = 0432;
constexpr int kWideMagic = 01036;
constexpr int kHeaderSize = 12;

int Short(std::string_view bytes, std::size_t at) {
  const auto low = static_cast<unsigned char>(bytes[at]);
  const auto high = static_cast<unsigned char>(bytes[at + 1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

std::int32_t Long(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return static_cast<std::int32_t>(value);
}

// The bytes of a file of at most 1 MiB, or nothing when it cannot be read. Entries are a
// few kilobytes: the first read is sized for them, so that one read takes a whole entry.
std::optional<std::string> ReadSmallFile(const std::string& path) {
  UniqueFd fd(RetryOnInterrupt([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }));
  if (!fd.Valid()) return std::nullopt;
  std::string bytes;
  std::size_t size = 0;
  std::size_t want = 8192;
  for (;;) {
    bytes.resize(size + want);
    const ssize_t got =
        RetryOnInterrupt([&] { return ::read(fd.Get(), bytes.data() + size, want); });
    if (got < 0) return std::nullopt;
    size += static_cast<std::size_t>(got);
    // A regular file gives all that is asked for until its end.
    if (static_cast<std::size_t>(got) < want) break;
    if (size >= (1u << 20)) return std::nullopt;
    want = size;
  }
  bytes.resize(size);
  return bytes;
}

}  // namespace

std::optional<TerminfoEntry> TerminfoEntry::Parse(std::string_view bytes) {
  if (bytes.size() < kHeaderSize) return std::nullopt;
  const int magic = Short(bytes, 0);
  if (magic != kLegacyMagic && magic != kWideMagic) return std::nullopt;
  const std::size_t numberSize = magic == kWideMagic ? 4 : 2;
  const int nameSize = Short(bytes, 2);
  const int boolCount = Short(bytes, 4);
  const int numberCount = Short(bytes, 6);
  const int stringCount = Short(bytes, 8);
  const int tableSize = Short(bytes, 10);
  if (nameSize < 0 || boolCount < 0 || numberCount < 0 || stringCount < 0 || tableSize < 0) {
    return std::nullopt;
  }
  std::size_t at = kHeaderSize + static_cast<std::size_t>(nameSize + boolCount);
  // The numbers begin on an even byte.
  if (at % 2 != 0) ++at;
  const std::size_t numbersAt = at;
  const std::size_t offsetsAt = numbersAt + numberSize * static_cast<std::size_t>(numberCount);
  const std::size_t tableAt = offsetsAt + 2 * static_cast<std::size_t>(stringCount);
  if (tableAt + static_cast<std::size_t>(tableSize) > bytes.size()) return std::nullopt;
  const std::string_view table = bytes.substr(tableAt, static_cast<std::size_t>(tableSize));

  TerminfoEntry entry;
  entry.numbers_.reserve(static_cast<std::size_t>(numberCount));
  for (int i = 0; i < numberCount; ++i) {
    const std::size_t place = numbersAt + numberSize * static_cast<std::size_t>(i);
    entry.numbers_.push_back(numberSize == 4 ? Long(bytes, place) : Short(bytes, place));
  }
  entry.strings_.reserve(static_cast<std::size_t>(stringCount));
  for (int i = 0; i < stringCount; ++i) {
    const int offset = Short(bytes, offsetsAt + 2 * static_cast<std::size_t>(i));
    // -1 is absent, -2 cancelled.
    if (offset < 0) {
      entry.strings_.emplace_back();
      continue;
    }
    const std::size_t end = table.find('\0', static_cast<std::size_t>(offset));
    if (static_cast<std::size_t>(offset) >= table.size() || end == std::string_view::npos) {
      return std::nullopt;
    }
    entry.strings_.emplace_back(
        std::string(table.substr(static_cast<std::size_t>(offset), end - offset)));
  }
  return entry;
}

std::optional<int> TerminfoEntry::Number(int index) const {
  if (index < 0 || index >= static_cast<int>(numbers_.size())) return std::nullopt;
  const std::int32_t value = numbers_[static_cast<std::size_t>(index)];
  // Negative numbers are absent or cancelled ones.
  if (value < 0) return std::nullopt;
  return value;
}

std::optional<std::string> TerminfoEntry::String(int index) const {
  if (index < 0 || index >= static_cast<int>(strings_.size())) return std::nullopt;
  return strings_[static_cast<std::size_t>(index)];
}

std::optional<TerminfoEntry> FindTerminfoEntry(const std::string& name) {
  // A name that would lead out of the directories is no terminal type.
  if (name.empty() || name.size() > 255 || name.find('/') != std::string::npos || name[0] == '.') {
    return std::nullopt;
  }
  std::vector<std::string> directories;
  if (const char* own = std::getenv("TERMINFO"); own != nullptr && *own != '\0') {
    directories.emplace_back(own);
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    directories.push_back(std::string(home) + "/.terminfo");
  }
  const char* listed = std::getenv("TERMINFO_DIRS");
  const std::string list = listed != nullptr && *listed != '\0'
                               ? std::string(listed)
                               : std::string("/etc/terminfo:/lib/terminfo:/usr/share/terminfo");
  for (std::size_t from = 0; from <= list.size();) {
    std::size_t to = list.find(':', from);
    if (to == std::string::npos) to = list.size();
    // An empty place in the list stands for the system's own directory.
    const std::string directory = list.substr(from, to - from);
    directories.push_back(directory.empty() ? "/usr/share/terminfo" : directory);
    from = to + 1;
  }
  for (const std::string& directory : directories) {
    const std::string path = directory + "/" + name[0] + "/" + name;
    if (const std::optional<std::string> bytes = ReadSmallFile(path)) {
      if (std::optional<TerminfoEntry> entry = TerminfoEntry::Parse(*bytes)) return entry;
    }
  }
  return std::nullopt;
}

}  // namespace zq
