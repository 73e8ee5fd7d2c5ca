// What a running game and a sysop's watcher say to each other on the game's watch socket.
//
// The game speaks first, one line: the hello, or a refusal after which it hangs up.
//   hello    "zq3-watch VERSION NODE PID STARTED CALLER\n": STARTED in seconds since the
//            epoch, CALLER the rest of the line in code page 437 with its control bytes
//            blanked. The first two words keep their meaning in every version, so that a
//            watcher can tell a game of another version (games outlive upgrades).
//   refusal  "not allowed: WHY\n"
// A watcher that only lists the games hangs up after the hello. One that attaches sends
// records of two bytes: first the attach record with its version, then a record for each
// key. From the attach record on, the game sends whole screens, each a screen frame of
// kScreenFrameSize bytes: 'S', the 25 x 80 cells row by row as glyph, foreground and
// background, then the cursor's row, its column and whether it is shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/text_screen.h"

namespace zq {

inline constexpr int kWatchProtocolVersion = 1;
inline constexpr std::string_view kHelloWord = "zq3-watch";
inline constexpr std::string_view kRefusalStart = "not allowed: ";
inline constexpr std::size_t kScreenFrameSize =
    1 + TextScreen::kRows * TextScreen::kColumns * 3 + 3;
inline constexpr char kScreenFrameKind = 'S';
// The longest first line either side reads; a longer one is not of this protocol.
inline constexpr std::size_t kLongestHello = 512;

struct WatchHello {
  int version = kWatchProtocolVersion;
  long node = 0;
  long pid = 0;
  long long started = 0;
  std::string caller;
};

// The hello line, its end included; the caller's control bytes and line ends blanked.
std::string HelloLine(const WatchHello& hello);

// What a first line (without its line end) says.
struct FirstLine {
  enum class Kind { kHello, kRefusal, kUnknown };
  Kind kind = Kind::kUnknown;
  // kHello: the version always; the rest only when it is kWatchProtocolVersion.
  WatchHello hello;
  // kRefusal: the whole line.
  std::string refusal;
};
FirstLine ParseFirstLine(std::string_view line);

// The attach record.
std::string AttachRecord();
// A key as its record.
std::string KeyRecord(const Key& key);
// What a watcher's record asks. A record of no known kind is nothing.
struct WatcherRecord {
  enum class Kind { kAttach, kKey, kUnknown };
  Kind kind = Kind::kUnknown;
  int version = 0;  // kAttach
  Key key;          // kKey
};
WatcherRecord ParseRecord(char kind, char value);

// The whole screen as a frame.
std::string ScreenFrame(const TextScreen& screen);
// Puts a frame's cells and cursor on `screen`; false, with `screen` untouched, when the
// frame is not a screen frame.
bool ApplyScreenFrame(std::string_view frame, TextScreen& screen);

}  // namespace zq
