// Terminal types' entries read straight from the terminfo database: the installed entries
// of today's terminals agree with what tput (ncurses' own reader) finds in them, both
// formats of the compiled file are read, a damaged file is no entry, and the entry is
// looked for where terminfo looks.
#include "os/terminfo_entry.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/fakes.h"

namespace zq {
namespace {

// What `tput -T type capability` prints, or nothing when it fails (the entry lacks it).
std::optional<std::string> Tput(const std::string& type, const std::string& capability) {
  const std::string command = "tput -T '" + type + "' " + capability + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string output;
  std::array<char, 256> chunk;
  for (std::size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;) {
    output.append(chunk.data(), got);
  }
  const int status = ::pclose(pipe);
  if (status != 0) return std::nullopt;
  return output;
}

// A string without its padding ("$<2>"), which tput leaves out as it sends it.
std::optional<std::string> Unpadded(std::optional<std::string> text) {
  if (!text) return text;
  for (std::size_t at; (at = text->find("$<")) != std::string::npos;) {
    text->erase(at, text->find('>', at) - at + 1);
  }
  return text;
}

TEST(TerminfoEntry, TodaysTerminalsReadAsNcursesReadsThem) {
  ASSERT_TRUE(Tput("xterm", "kf7").has_value()) << "tput (ncurses-bin) is needed";
  struct Capability {
    const char* name;
    int index;
  };
  const Capability strings[] = {
      {"kf7", terminfo::kKeyF7},
      {"kf8", terminfo::kKeyF8},
      {"kf10", terminfo::kKeyF10},
      {"kbs", terminfo::kKeyBackspace},
      {"kent", terminfo::kKeyEnter},
      {"smcup", terminfo::kEnterCaMode},
      {"rmcup", terminfo::kExitCaMode},
      {"smkx", terminfo::kKeypadTransmit},
      {"rmkx", terminfo::kKeypadLocal},
      {"civis", terminfo::kCursorInvisible},
      {"cnorm", terminfo::kCursorNormal},
      {"bold", terminfo::kBold},
      {"blink", terminfo::kBlink},
      {"rev", terminfo::kReverse},
      {"kf1", 66},
      {"kcuu1", 87},
      {"khome", 76},
      {"kf63", 268},
  };
  for (const char* type : {"xterm-256color", "xterm", "screen", "screen-256color", "tmux-256color",
                           "linux", "rxvt-unicode-256color", "rxvt", "vt100"}) {
    SCOPED_TRACE(type);
    const std::optional<TerminfoEntry> entry = FindTerminfoEntry(type);
    ASSERT_TRUE(entry.has_value());
    for (const Capability& capability : strings) {
      SCOPED_TRACE(capability.name);
      EXPECT_EQ(Unpadded(entry->String(capability.index)), Tput(type, capability.name));
    }
    const std::string colours = Tput(type, "colors").value_or("?");
    const std::optional<int> read = entry->Number(terminfo::kColours);
    // tput says -1 for an entry without colours.
    EXPECT_EQ(read ? std::to_string(*read) + "\n" : "-1\n", colours);
    EXPECT_TRUE(entry->String(terminfo::kCursorAddress).has_value());
  }
}

// A compiled entry as tic writes one: the header, the names, the booleans, the numbers (of
// 16 or 32 bits), the strings' offsets and their table.
std::string Compiled(bool wide, std::initializer_list<int> numbers,
                     std::initializer_list<int> offsets, const std::string& table) {
  std::string bytes;
  const auto shortValue = [&](int value) {
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>((value >> 8) & 0xFF);
  };
  const std::string names = "test|a terminal for the tests";
  shortValue(wide ? 01036 : 0432);
  shortValue(static_cast<int>(names.size() + 1));
  shortValue(1);  // one boolean
  shortValue(static_cast<int>(numbers.size()));
  shortValue(static_cast<int>(offsets.size()));
  shortValue(static_cast<int>(table.size()));
  bytes += names;
  bytes += '\0';
  bytes += '\1';
  if (bytes.size() % 2 != 0) bytes += '\0';
  for (const int number : numbers) {
    shortValue(number);
    if (wide) shortValue(number < 0 ? 0xFFFF : number >> 16);
  }
  for (const int offset : offsets) shortValue(offset);
  bytes += table;
  return bytes;
}

TEST(TerminfoEntry, ReadsBothFormatsAndRefusesADamagedFile) {
  const std::string table("\x1b[?1049h\0\x1b[?1049l\0", 18);
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "32-bit numbers" : "16-bit numbers");
    const auto entry = TerminfoEntry::Parse(Compiled(wide, {80, -1, 25}, {-1, 9, 0, -2}, table));
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->Number(0), 80);
    EXPECT_EQ(entry->Number(1), std::nullopt);
    EXPECT_EQ(entry->Number(2), 25);
    EXPECT_EQ(entry->Number(3), std::nullopt);
    EXPECT_EQ(entry->String(0), std::nullopt);
    EXPECT_EQ(entry->String(1), "\x1b[?1049l");
    EXPECT_EQ(entry->String(2), "\x1b[?1049h");
    EXPECT_EQ(entry->String(3), std::nullopt);  // cancelled
    EXPECT_EQ(entry->String(4), std::nullopt);
    EXPECT_EQ(entry->StringCount(), 4);
  }
  // The wide format's numbers above 16 bits (direct colour's 16,777,216 colours).
  const auto direct = TerminfoEntry::Parse(Compiled(true, {0x1000000}, {}, ""));
  ASSERT_TRUE(direct.has_value());
  EXPECT_EQ(direct->Number(0), 0x1000000);

  const std::string whole = Compiled(false, {80}, {0, 9}, table);
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case damaged[] = {
      {"empty", ""},
      {"the header cut short", whole.substr(0, 11)},
      {"the table cut short", whole.substr(0, whole.size() - 1)},
      {"another magic number", "\x1a\x02" + whole.substr(2)},
      {"a string past the table", Compiled(false, {80}, {0, 40}, table)},
      {"a string without its end", Compiled(false, {80}, {0}, std::string("\x1b[H", 3))},
  };
  for (const Case& c : damaged) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(TerminfoEntry::Parse(c.bytes).has_value());
  }
}

TEST(TerminfoEntry, IsLookedForWhereTerminfoLooks) {
  test::TempDir own;
  const std::string table("\x1b[H\0", 4);
  std::filesystem::create_directory(own.Path() / "z");
  own.Write("z/zq-test-terminal", Compiled(false, {80, -1, 25}, {-1, 0}, table));
  ::setenv("TERMINFO", own.Path().c_str(), 1);
  const std::optional<TerminfoEntry> found = FindTerminfoEntry("zq-test-terminal");
  // The system's entries are still found after $TERMINFO's.
  const bool systemFound = FindTerminfoEntry("xterm").has_value();
  ::unsetenv("TERMINFO");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->String(1), "\x1b[H");
  EXPECT_TRUE(systemFound);
  EXPECT_FALSE(FindTerminfoEntry("zq-test-terminal").has_value());
  for (const char* name : {"", "no-such-terminal", "../x/xterm", "x/../../x/xterm", ".hidden"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(FindTerminfoEntry(name).has_value());
  }
}

}  // namespace
}  // namespace zq
