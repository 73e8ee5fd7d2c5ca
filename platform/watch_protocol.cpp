/*
 * Turns the messages of a watch connection into bytes and back: a text greeting line, two-byte
 * records and whole-screen frames. HelloLine pairs with ParseFirstLine, AttachRecord and KeyRecord
 * with ParseRecord, and ScreenFrame with ApplyScreenFrame, so a change to field order or size must
 * be made to both halves. No state is kept here between calls.
 */
#include "platform/watch_protocol.h"

#include <charconv>

namespace zq {
namespace {

constexpr char kAttachKind = 'A';
constexpr char kByteKind = 'K';
constexpr char kF7Kind = '7';
constexpr char kF10Kind = 'X';
constexpr char kOtherKind = 'O';

// The next blank-separated word of `rest`, taken off its front.
std::string_view TakeWord(std::string_view& rest) {
  const std::size_t end = rest.find(' ');
  const std::string_view word = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return word;
}

template <typename Number>
bool ReadNumber(std::string_view word, Number& into) {
  if (word.empty()) return false;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), into);
  // The number must fill the word: for 12x, from_chars stops at the x and the result is false,
  // though `into` already holds 12.
  return error == std::errc() && end == word.data() + word.size();
}

}  // namespace

std::string HelloLine(const WatchHello& hello) {
  std::string caller = hello.caller;
  // A newline in the name would end the line early, so control bytes become blanks. The name can
  // hold blanks because it comes last and ParseFirstLine takes all that remains as the caller.
  for (char& c : caller) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = ' ';
  }
  return std::string(kHelloWord) + " " + std::to_string(hello.version) + " " +
         std::to_string(hello.node) + " " + std::to_string(hello.pid) + " " +
         std::to_string(hello.started) + " " + caller + "\n";
}

FirstLine ParseFirstLine(std::string_view line) {
  FirstLine parsed;
  if (line.starts_with(kRefusalStart)) {
    parsed.kind = FirstLine::Kind::kRefusal;
    parsed.refusal = std::string(line);
    return parsed;
  }
  std::string_view rest = line;
  if (TakeWord(rest) != kHelloWord) return parsed;
  WatchHello& hello = parsed.hello;
  if (!ReadNumber(TakeWord(rest), hello.version)) return parsed;
  // Set before the version is compared, so a hello of another version is still reported as a
  // hello, with its version filled in and the later fields left unread.
  parsed.kind = FirstLine::Kind::kHello;
  if (hello.version != kWatchProtocolVersion) return parsed;
  if (!ReadNumber(TakeWord(rest), hello.node) || !ReadNumber(TakeWord(rest), hello.pid) ||
      !ReadNumber(TakeWord(rest), hello.started)) {
    parsed.kind = FirstLine::Kind::kUnknown;
    return parsed;
  }
  hello.caller = std::string(rest);
  return parsed;
}

std::string AttachRecord() {
  return {kAttachKind, static_cast<char>(kWatchProtocolVersion)};
}

std::string KeyRecord(const Key& key) {
  switch (key.kind) {
    case Key::Kind::kByte:
      return {kByteKind, static_cast<char>(key.byte)};
    case Key::Kind::kF7:
      return {kF7Kind, '\0'};
    case Key::Kind::kF10:
      return {kF10Kind, '\0'};
    case Key::Kind::kOther:
      break;
  }
  return {kOtherKind, '\0'};
}

WatcherRecord ParseRecord(char kind, char value) {
  WatcherRecord record;
  switch (kind) {
    case kAttachKind:
      record.kind = WatcherRecord::Kind::kAttach;
      record.version = static_cast<unsigned char>(value);
      break;
    case kByteKind:
      record.kind = WatcherRecord::Kind::kKey;
      record.key = Key::Byte(static_cast<std::uint8_t>(value));
      break;
    case kF7Kind:
      record.kind = WatcherRecord::Kind::kKey;
      record.key = Key::F7();
      break;
    case kF10Kind:
      record.kind = WatcherRecord::Kind::kKey;
      record.key = Key::F10();
      break;
    case kOtherKind:
      record.kind = WatcherRecord::Kind::kKey;
      record.key = Key::Other();
      break;
    default:
      break;
  }
  return record;
}

std::string ScreenFrame(const TextScreen& screen) {
  std::string frame;
  // One kind byte, 25 x 80 cells of 3 bytes and 3 cursor bytes make 6004; ApplyScreenFrame accepts
  // no length other than kScreenFrameSize.
  frame.reserve(kScreenFrameSize);
  frame += kScreenFrameKind;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      const TextScreen::Cell& cell = screen.At(row, column);
      frame += static_cast<char>(cell.glyph);
      frame += static_cast<char>(cell.foreground);
      frame += static_cast<char>(cell.background);
    }
  }
  frame += static_cast<char>(screen.CursorRow());
  frame += static_cast<char>(screen.CursorColumn());
  frame += static_cast<char>(screen.CursorShown() ? 1 : 0);
  return frame;
}

bool ApplyScreenFrame(std::string_view frame, TextScreen& screen) {
  // The size is checked first, so frame[0] is not read from an empty frame; a rejected frame
  // leaves the screen untouched.
  if (frame.size() != kScreenFrameSize || frame[0] != kScreenFrameKind) return false;
  std::size_t at = 1;
  const auto next = [&] { return static_cast<std::uint8_t>(frame[at++]); };
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      TextScreen::Cell cell;
      cell.glyph = next();
      cell.foreground = next();
      cell.background = next();
      screen.Put(row, column, cell);
    }
  }
  // Read in separate statements because C++ does not specify the order in which function arguments
  // are evaluated: two next() calls inside MoveCursor's arguments could swap row and column.
  const int row = next();
  const int column = next();
  screen.MoveCursor(row, column);
  screen.ShowCursor(next() != 0);
  return true;
}

}  // namespace zq
