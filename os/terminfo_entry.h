// A terminal type's entry in the terminfo database, read straight from its compiled file
// (the format of term(5): the legacy one, and the one with 32-bit numbers). Only the
// standard capabilities are read, by their place in the standard order; the extended
// ones that follow them are not.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zq {

// Places of the standard capabilities used here, as the standard order numbers them.
namespace terminfo {
constexpr int kColumns = 0;           // cols
constexpr int kLines = 2;             // lines
constexpr int kColours = 13;          // colors
constexpr int kCursorAddress = 10;    // cup
constexpr int kCursorInvisible = 13;  // civis
constexpr int kCursorNormal = 16;     // cnorm
constexpr int kBlink = 26;            // blink
constexpr int kBold = 27;             // bold
constexpr int kEnterCaMode = 28;      // smcup
constexpr int kReverse = 34;          // rev
constexpr int kExitAttributes = 39;   // sgr0
constexpr int kExitCaMode = 40;       // rmcup
constexpr int kKeyBackspace = 55;     // kbs
constexpr int kKeyF7 = 73;            // kf7
constexpr int kKeyF8 = 74;            // kf8
constexpr int kKeyF10 = 67;           // kf10
constexpr int kKeypadLocal = 88;      // rmkx
constexpr int kKeypadTransmit = 89;   // smkx
constexpr int kKeyEnter = 165;        // kent
constexpr int kSetForeground = 359;   // setaf
constexpr int kSetBackground = 360;   // setab
// Whether the string capability at `index` is a key the terminal sends (kbs to kf63; the
// mouse's report is left out, as the mouse is never asked for).
bool IsKey(int index);
}  // namespace terminfo

class TerminfoEntry {
 public:
  // Nothing when `bytes` is not a whole compiled entry.
  static std::optional<TerminfoEntry> Parse(std::string bytes);

  // The number at `index`; nothing when the entry lacks it.
  std::optional<int> Number(int index) const;
  // The string at `index` as the terminal takes it; nothing when the entry lacks it.
  std::optional<std::string> String(int index) const;
  int StringCount() const { return stringCount_; }

 private:
  // The file itself, and where its parts begin in it.
  std::string bytes_;
  std::size_t numberSize_ = 2;
  std::size_t numbersAt_ = 0;
  int numberCount_ = 0;
  std::size_t offsetsAt_ = 0;
  int stringCount_ = 0;
  std::size_t tableAt_ = 0;
  std::size_t tableSize_ = 0;
};

// The entry of the terminal type `name`, looked for where terminfo looks: $TERMINFO,
// ~/.terminfo, then $TERMINFO_DIRS or the system's directories. Nothing when none is
// found or the file found is not an entry.
std::optional<TerminfoEntry> FindTerminfoEntry(const std::string& name);

}  // namespace zq
