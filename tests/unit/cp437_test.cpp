/*
 * Checks the mapping between code page 437 bytes and Unicode characters in both directions, and
 * the conversion of whole byte strings to UTF-8. The two directions undo each other except at byte
 * 0, which shares the blank with byte 32.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace zq {
namespace {

TEST(Cp437, KnownGlyphs) {
  const std::pair<std::uint8_t, char32_t> cases[] = {
      // The frames of the game's pages.
      {201, U'╔'},
      {205, U'═'},
      {187, U'╗'},
      {186, U'║'},
      {200, U'╚'},
      {188, U'╝'},
      {218, U'┌'},
      {196, U'─'},
      {194, U'┬'},
      {191, U'┐'},
      {179, U'│'},
      {192, U'└'},
      {193, U'┴'},
      {217, U'┘'},
      {254, U'■'},
      {174, U'«'},
      {175, U'»'},
      {176, U'░'},
      {177, U'▒'},
      {178, U'▓'},
      {219, U'█'},
      // Control bytes show as their glyphs.
      {0, U' '},
      {1, U'☺'},
      {7, U'•'},
      {12, U'♀'},
      {13, U'♪'},
      {27, U'←'},
      {29, U'↔'},
      {31, U'▼'},
      {127, U'⌂'},
      {32, U' '},
      {65, U'A'},
      {126, U'~'},
      {128, U'Ç'},
      {130, U'é'},
      {225, U'ß'},
      {227, U'π'},
      {255, U'\u00A0'},
  };
  for (const auto& [byte, character] : cases) {
    // int{byte} prints the number; a std::uint8_t would print as a character.
    EXPECT_EQ(Cp437ToUnicode(byte), character) << int{byte};
  }
}

TEST(Cp437, EveryByteButZeroRoundTrips) {
  std::set<char32_t> seen;
  // An int, since a std::uint8_t would wrap from 255 to 0 and the loop would never end.
  for (int byte = 1; byte < 256; ++byte) {
    const char32_t character = Cp437ToUnicode(static_cast<std::uint8_t>(byte));
    // Two bytes with one glyph could not both be read back.
    EXPECT_TRUE(seen.insert(character).second) << "byte " << byte << " repeats a glyph";
    EXPECT_EQ(UnicodeToCp437(character), byte) << byte;
  }
  // Byte 0 shows as the blank, which reads back as 32.
  EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(0)), 32);
}

TEST(Cp437, CharactersWithoutAGlyph) {
  // Character 7 is not byte 7: that byte shows as U'•', and it is the bullet that maps back to 7.
  for (char32_t character : {U'\0', U'\x07', U'\x1b', U'\x7f', U'€', U'ő', U'😀'}) {
    EXPECT_EQ(UnicodeToCp437(character), std::nullopt) << static_cast<std::uint32_t>(character);
  }
}

TEST(Cp437, TextAsUtf8) {
  // "\xAE" and "Ace" are separate literals because a hex escape runs on through A, c and e.
  struct Case {
    std::string bytes;
    std::string utf8;
  } const cases[] = {
      {"Plain text", "Plain text"},
      // A box corner and line, the marks and the lamps: two- and three-byte sequences.
      {"\xC9\xCD\xBB", "\u2554\u2550\u2557"},
      {"\xAE"
       "Ace\xAF",
       "\u00AB"
       "Ace\u00BB"},
      {"\xFE\xB2", "\u25A0\u2593"},
      {std::string("\x00\x01", 2), " \u263A"},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUtf8(c.bytes), c.utf8);
}

}  // namespace
}  // namespace zq
