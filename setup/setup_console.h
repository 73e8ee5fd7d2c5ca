// The set-up program's side of the machine: it draws on the screen model, shows it on
// the sysop's console and waits for keys without spinning.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/text_screen.h"

namespace zq {

// Everything the set-up program uses; the program builds the real pieces, tests fakes.
struct SetupMachine {
  TextScreen& screen;
  Console& console;
  Clock& clock;
  Files& files;
  // Sounds the console bell; may be empty where there is nobody to hear it.
  std::function<void()> bell;
  // Makes a file the program wrote (by its name in the current directory) executable by
  // everyone and writable by its owner only, 0755; returns 0 or the failure's error number.
  std::function<int(const std::string&)> makeExecutable;
  // The door wrapper that a node script runs: the one installed beside the program.
  std::string doorWrapper = "/usr/games/zq3-door";
};

// Thrown when the sysop types Ctrl-C to give up.
struct SetupCancelled {};

class SetupConsole {
 public:
  explicit SetupConsole(SetupMachine& machine);

  TextScreen& Screen() { return machine_.screen; }
  Files& FileStore() { return machine_.files; }
  const SetupMachine& Machine() const { return machine_; }

  // Clears the whole screen and homes the cursor.
  void Clear();
  void SelectColour(int foreground, int background = 0);
  // Shows a text at row, column (from 1) in a colour on black (or the given background).
  void Put(int row, int column, std::string_view text, int foreground, int background = 0);
  // Blanks n columns of a row from a column on.
  void Blank(int row, int column, int n);
  void Beep();
  // Brings the sysop's view up to date when the screen changed since it was last shown.
  void Refresh();
  // The next key, the screen shown first. Sleeps on the console's descriptor while no
  // key is waiting. Ctrl-C throws SetupCancelled.
  Key NextKey();

 private:
  SetupMachine& machine_;
  std::uint64_t shownGeneration_ = 0;
  bool everShown_ = false;
};

}  // namespace zq
