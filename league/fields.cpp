/*
 * Splits, escapes and checks the fields of the league's text lines. Escaping leaves no TAB or line
 * end in a text, so a reader splits the line first and unescapes each field afterwards; the other
 * way round, an unescaped TAB would pass for a separator. The parsers refuse an odd spelling
 * rather than put it right, and they report a refusal as an empty optional or false, without
 * throwing.
 */
#include "league/fields.h"

namespace zq::league {

namespace {

constexpr char kCapitalHexDigits[] = "0123456789ABCDEF";

bool IsControl(unsigned char c) {
  return c < 32 || c == 127;
}

// False for an empty text, so ParseCount needs no test of its own for one.
bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Takes digits that AllDigits has passed; there is no overflow test, as its callers hand over two
// digits.
unsigned DigitsValue(std::string_view digits) {
  unsigned value = 0;
  for (char c : digits) value = value * 10 + static_cast<unsigned>(c - '0');
  return value;
}

}  // namespace

std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  // Runs one step past the end so that the last field is pushed too: an empty line gives one empty
  // field. The views point into the caller's line and must not outlive it.
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == '\t') {
      fields.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  return fields;
}

std::string EscapeText(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    // A TAB (9) becomes %09 and '%' (37) becomes %25; bytes from 128 up pass unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (IsControl(byte) || c == '%') {
      escaped += '%';
      escaped += kCapitalHexDigits[byte >> 4];
      escaped += kCapitalHexDigits[byte & 15];
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::optional<std::string> UnescapeText(std::string_view text) {
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      plain += text[i];
      continue;
    }
    // Both digits must be there: in "%4" i + 2 is 2, the size of the text, and it is refused.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = digit(text[i + 1]);
    const int low = digit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    const auto byte = static_cast<unsigned char>(high * 16 + low);
    // One spelling for every text: only the bytes that must be escaped may be.
    if (!IsControl(byte) && byte != '%') return std::nullopt;
    plain += static_cast<char>(byte);
    i += 2;
  }
  return plain;
}

std::optional<std::uint64_t> ParseCount(std::string_view text, std::uint64_t limit) {
  // Nineteen digits always fit 64 unsigned bits, so the sum below cannot wrap before it is held
  // against the limit.
  if (!AllDigits(text) || text.size() > 19 || (text.size() > 1 && text[0] == '0')) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (char c : text) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  if (value > limit) return std::nullopt;
  return value;
}

bool IsMonth(std::string_view text) {
  if (text.size() != 7 || text[4] != '-') return false;
  const std::string_view year = text.substr(0, 4);
  const std::string_view month = text.substr(5, 2);
  if (!AllDigits(year) || !AllDigits(month) || year == "0000") return false;
  const unsigned m = DigitsValue(month);
  return m >= 1 && m <= 12;
}

bool IsDate(std::string_view text) {
  if (text.size() != 10 || text[2] != '-' || text[5] != '-') return false;
  const std::string_view month = text.substr(0, 2);
  const std::string_view day = text.substr(3, 2);
  const std::string_view year = text.substr(6, 4);
  if (!AllDigits(month) || !AllDigits(day) || !AllDigits(year) || year == "0000") return false;
  const unsigned m = DigitsValue(month);
  const unsigned d = DigitsValue(day);
  return m >= 1 && m <= 12 && d >= 1 && d <= 31;
}

// Cuts by position, so the date must have passed IsDate: 05-17-2024 gives 2024-05.
std::string MonthOfDate(std::string_view date) {
  return std::string(date.substr(6, 4)) + "-" + std::string(date.substr(0, 2));
}

bool IsLeagueName(std::string_view text) {
  if (text.empty() || text.size() > kMaxLeagueNameBytes) return false;
  for (char c : text) {
    if (c < 32 || c > 126) return false;
  }
  return text.front() != ' ' && text.back() != ' ';
}

}  // namespace zq::league
