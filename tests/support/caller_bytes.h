// What the caller receives for the common pieces of a page, spelt out byte for byte, and
// rows of the local screen, so that scenario tests can state a page exactly; and
// EXPECT_CALLER_BYTES, which shows where two byte streams part when they differ.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace zq::test {

inline const std::string kEsc = "\x1b";
// Colour sequences of the colour table, by number.
inline const std::string kColour1 = kEsc + "[0;34;40m";
inline const std::string kColour2 = kEsc + "[0;32;40m";
inline const std::string kColour3 = kEsc + "[0;36;40m";
inline const std::string kColour4 = kEsc + "[0;31;40m";
inline const std::string kColour6 = kEsc + "[0;33;40m";
inline const std::string kColour7 = kEsc + "[0;37;40m";
inline const std::string kColour8 = kEsc + "[1;30;40m";
inline const std::string kColour9 = kEsc + "[1;34;40m";
inline const std::string kColour10 = kEsc + "[1;32;40m";
inline const std::string kColour11 = kEsc + "[1;36;40m";
inline const std::string kColour12 = kEsc + "[1;31;40m";
inline const std::string kColour14 = kEsc + "[1;33;40m";
inline const std::string kColour15 = kEsc + "[1;37;40m";

inline std::string Blanks(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}
inline std::string Repeat(unsigned char byte, int n) {
  return std::string(static_cast<std::size_t>(n), static_cast<char>(byte));
}

// The form feed, and the status line's 79 blanks that go out on row 1 in yellow.
inline std::string ClearScreenBytes(bool colour = true) {
  return "\f\r\n" + (colour ? kColour14 : std::string()) + Blanks(79) + "\r\n";
}

// A cursor sequence with ESC in front.
inline std::string At(int row, int column) {
  return kEsc + "[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// A screen row without its trailing blanks.
inline std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The bell, and the line end that carries it.
inline const std::string kBell = "\a\r\n";

// The error trap's lines: the notice to the sysop and the closing line, in code page 437.
inline const std::string kTrapNotice = "Please notify SYSOP: Pgm failure in Korvanth";
inline const std::string kClosingDoor =
    "\xae Closing Door and Returning to your BBS -- Please Wait \xaf";

// The caller's bytes in short tokens, for failure messages: an ANSI sequence as its
// parameters and final byte (<1;31;40m>, <12;5H>), <CR>, <LF> (and a new line after it),
// <FF>, <BEL>, <BS>, <ESC> for an ESC that starts no sequence, and any other control byte
// or code page 437 byte as \xNN.
inline std::string ShownBytes(std::string_view bytes) {
  std::string shown;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < bytes.size() && !(bytes[end] >= '@' && bytes[end] <= '~')) ++end;
      if (end < bytes.size()) {
        shown += "<" + std::string(bytes.substr(i + 2, end - i - 1)) + ">";
        i = end;
        continue;
      }
    }
    switch (byte) {
      case '\r':
        shown += "<CR>";
        break;
      case '\n':
        shown += "<LF>\n";
        break;
      case '\f':
        shown += "<FF>";
        break;
      case '\a':
        shown += "<BEL>";
        break;
      case '\b':
        shown += "<BS>";
        break;
      case 0x1b:
        shown += "<ESC>";
        break;
      default:
        if (byte < 0x20 || byte >= 0x7f) {
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02X", byte);
          shown += hex;
        } else {
          shown += static_cast<char>(byte);
        }
    }
  }
  return shown;
}

// Where the token that holds byte `at` starts: `at` itself, or the ESC of the sequence it
// falls in, so that a difference inside a sequence shows the whole sequence on each side.
inline std::size_t TokenStart(std::string_view bytes, std::size_t at) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < at;) {
    start = i;
    if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < bytes.size() && !(bytes[end] >= '@' && bytes[end] <= '~')) ++end;
      i = end < bytes.size() ? end + 1 : i + 1;
    } else {
      ++i;
    }
    if (i > at) return start;
  }
  return at;
}

// For EXPECT_CALLER_BYTES: on a difference, the first offset where the bytes part, what
// comes before and after it on each side, and both streams in full, in ShownBytes' tokens.
inline ::testing::AssertionResult SameCallerBytes(const char* actualText, const char* expectedText,
                                                  std::string_view actual,
                                                  std::string_view expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  const std::size_t token = TokenStart(actual, at);
  const std::size_t from = token < 24 ? 0 : TokenStart(actual, token - 24);
  return ::testing::AssertionFailure()
         << actualText << " and " << expectedText << " differ from byte " << at << " (of "
         << actual.size() << " and " << expected.size() << ")\n"
         << "  same before it: " << ShownBytes(actual.substr(from, token - from)) << "\n"
         << "  actual there:   " << ShownBytes(actual.substr(token, 48)) << "\n"
         << "  expected there: " << ShownBytes(expected.substr(token, 48)) << "\n"
         << "actual:\n"
         << ShownBytes(actual) << "\nexpected:\n"
         << ShownBytes(expected);
}

}  // namespace zq::test

// The bytes the caller received are exactly these; a failure shows where they differ.
#define EXPECT_CALLER_BYTES(actual, expected) \
  EXPECT_PRED_FORMAT2(::zq::test::SameCallerBytes, actual, expected)
