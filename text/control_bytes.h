// The control bytes that keyboards, callers' terminals and the screens give a meaning to.
#pragma once

#include <cstdint>

namespace zq {

inline constexpr std::uint8_t kCtrlC = 3;
inline constexpr std::uint8_t kBell = 7;
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kLineFeed = 10;
inline constexpr std::uint8_t kFormFeed = 12;
inline constexpr std::uint8_t kCarriageReturn = 13;
inline constexpr std::uint8_t kEscape = 27;
// On the sysop's screen (TextScreen::Write): one column left.
inline constexpr std::uint8_t kCursorLeft = 29;
// Most terminals of today send DEL for the backspace key.
inline constexpr std::uint8_t kDelete = 127;

// The same bytes as texts, for what is sent or written as text.
inline constexpr char kBellText[] = "\x07";
inline constexpr char kFormFeedText[] = "\x0c";
inline constexpr char kEscapeText[] = "\x1b";
// The line end of the caller's lines and of every file the game writes for its readers.
inline constexpr char kLineEnd[] = "\r\n";

}  // namespace zq
