#include "os/terminfo_entry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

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
  std::size_t want = 4096;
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

std::optional<TerminfoEntry> TerminfoEntry::Parse(std::string bytes) {
  if (bytes.size() < kHeaderSize) return std::nullopt;
  const int magic = Short(bytes, 0);
  if (magic != kLegacyMagic && magic != kWideMagic) return std::nullopt;
  TerminfoEntry entry;
  entry.numberSize_ = magic == kWideMagic ? 4 : 2;
  const int nameSize = Short(bytes, 2);
  const int boolCount = Short(bytes, 4);
  entry.numberCount_ = Short(bytes, 6);
  entry.stringCount_ = Short(bytes, 8);
  const int tableSize = Short(bytes, 10);
  if (nameSize < 0 || boolCount < 0 || entry.numberCount_ < 0 || entry.stringCount_ < 0 ||
      tableSize < 0) {
    return std::nullopt;
  }
  std::size_t at = kHeaderSize + static_cast<std::size_t>(nameSize + boolCount);
  // The numbers begin on an even byte.
  if (at % 2 != 0) ++at;
  entry.numbersAt_ = at;
  entry.offsetsAt_ =
      entry.numbersAt_ + entry.numberSize_ * static_cast<std::size_t>(entry.numberCount_);
  entry.tableAt_ = entry.offsetsAt_ + 2 * static_cast<std::size_t>(entry.stringCount_);
  entry.tableSize_ = static_cast<std::size_t>(tableSize);
  if (entry.tableAt_ + entry.tableSize_ > bytes.size()) return std::nullopt;
  // Every string present ends inside the table.
  const std::string_view table(bytes.data() + entry.tableAt_, entry.tableSize_);
  for (int i = 0; i < entry.stringCount_; ++i) {
    const int offset = Short(bytes, entry.offsetsAt_ + 2 * static_cast<std::size_t>(i));
    if (offset >= 0 && table.find('\0', static_cast<std::size_t>(offset)) == table.npos) {
      return std::nullopt;
    }
  }
  entry.bytes_ = std::move(bytes);
  return entry;
}

std::optional<int> TerminfoEntry::Number(int index) const {
  if (index < 0 || index >= numberCount_) return std::nullopt;
  const std::size_t at = numbersAt_ + numberSize_ * static_cast<std::size_t>(index);
  const std::int32_t value = numberSize_ == 4 ? Long(bytes_, at) : Short(bytes_, at);
  // Negative numbers are absent or cancelled ones.
  if (value < 0) return std::nullopt;
  return value;
}

std::optional<std::string> TerminfoEntry::String(int index) const {
  if (index < 0 || index >= stringCount_) return std::nullopt;
  const int offset = Short(bytes_, offsetsAt_ + 2 * static_cast<std::size_t>(index));
  // -1 is absent, -2 cancelled.
  if (offset < 0) return std::nullopt;
  return std::string(bytes_.c_str() + tableAt_ + offset);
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
    if (std::optional<std::string> bytes = ReadSmallFile(path)) {
      if (std::optional<TerminfoEntry> entry = TerminfoEntry::Parse(std::move(*bytes))) {
        return entry;
      }
    }
  }
  return std::nullopt;
}

}  // namespace zq
