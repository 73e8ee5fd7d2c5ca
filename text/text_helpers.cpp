/*
 * Formats, lays out and parses short byte strings. Each function returns a new value and calls
 * none of the others. Letters and digits are matched by ASCII range, so bytes above 127 are never
 * taken for either.
 */
#include "text/text_helpers.h"

#include <cstdio>

namespace zq {

std::string NumberText(double number) {
  char buffer[64];
  // Rounding can leave a signed zero: -0.4 prints as "-0".
  std::snprintf(buffer, sizeof buffer, "%.0f", number);
  std::string text = buffer;
  // A negative zero must not show its sign.
  if (text == "-0") text = "0";
  return text;
}

std::string CentreText(std::string_view text) {
  // Also keeps the unsigned subtraction below from wrapping on texts over 80 bytes.
  if (text.size() >= 79) return std::string(text);
  // Half of what the line leaves, an exact half going to the even neighbour.
  const std::size_t left = 80 - text.size();
  std::size_t blanks = left / 2;
  // 77 bytes leave 3: half is 1, raised to 2. 75 leave 5, and 2 stays.
  if (left % 2 == 1 && blanks % 2 == 1) ++blanks;
  return std::string(blanks, ' ') + std::string(text);
}

std::string PadRight(std::string_view text, double width) {
  std::string result(text);
  while (static_cast<double>(result.size()) < width) result += ' ';
  return result;
}

std::string InsertCommas(std::string_view digits) {
  std::string result;
  const std::size_t length = digits.size();
  for (std::size_t i = 0; i < length; ++i) {
    // A comma goes where the digits left are a multiple of three: "1234" breaks before the 2.
    if (i > 0 && (length - i) % 3 == 0) result += ',';
    result += digits[i];
  }
  return result;
}

double TextValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  double value = 0;
  bool any = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i] - '0');
    any = true;
    ++i;
  }
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10) {
      value += (text[i] - '0') * scale;
      any = true;
    }
  }
  // A sign or point without digits is no number, so "-" gives plain 0, not negative zero.
  if (!any) return 0;
  return negative ? -value : value;
}

std::string Capitals(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

std::string BlankControlBytes(std::string_view text) {
  std::string safe(text);
  for (char& c : safe) {
    // As a signed char, bytes from 128 up would be negative and blanked too.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = ' ';
  }
  return safe;
}

}  // namespace zq
