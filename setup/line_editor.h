// Reads one answer line at the cursor, echoed in the current colour.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "setup/setup_console.h"

namespace zq {

inline constexpr std::size_t kMaxAnswerLength = 255;

// Every byte from 32 up is part of the answer and echoed; backspace (8 or 127) takes the
// last one back; Enter (CR or LF) ends the answer and moves the cursor to the start of
// the next line. Other control bytes and special keys are ignored; a byte past the
// 255th is refused with the bell. No prompt character is shown.
//
// `refused`, the answer refused last time at this place, stays on the screen while the
// question waits again, so that the sysop sees what was not taken; the first key the
// editor takes (a character, backspace or Enter) blanks it before anything else.
std::string ReadAnswer(SetupConsole& console, std::string_view refused = {});

// Waits for any key; the key is consumed and not echoed.
void WaitForKey(SetupConsole& console);

}  // namespace zq
