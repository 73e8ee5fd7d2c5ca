#include "setup/setup_console.h"
#include "text/control_bytes.h"

#include <span>
#include <string>

namespace zq {
namespace {

// A wake-up now and then even when no descriptor says anything; the wait loop only
// polls again, so the length is not visible to the sysop.
constexpr double kWaitSeconds = 60;

}  // namespace

SetupConsole::SetupConsole(SetupMachine& machine) : machine_(machine) {}

void SetupConsole::Clear() {
  machine_.screen.ClearRegion();
}

void SetupConsole::SelectColour(int foreground, int background) {
  machine_.screen.SetColour(foreground, background);
}

void SetupConsole::Put(int row, int column, std::string_view text, int foreground, int background) {
  machine_.screen.MoveCursor(row, column);
  machine_.screen.SetColour(foreground, background);
  machine_.screen.Write(text);
}

void SetupConsole::Blank(int row, int column, int n) {
  machine_.screen.MoveCursor(row, column);
  machine_.screen.Write(std::string(static_cast<std::size_t>(n), ' '));
}

void SetupConsole::Beep() {
  if (machine_.bell) machine_.bell();
}

void SetupConsole::Refresh() {
  const std::uint64_t generation = machine_.screen.Generation();
  if (everShown_ && generation == shownGeneration_) return;
  // The set-up's screens are few and change at a key: each goes on the terminal at once.
  machine_.console.Show(machine_.screen);
  machine_.console.Present();
  shownGeneration_ = generation;
  everShown_ = true;
}

Key SetupConsole::NextKey() {
  for (;;) {
    Refresh();
    if (const auto key = machine_.console.PollKey()) {
      if (key->kind == Key::Kind::kByte && key->byte == kCtrlC) throw SetupCancelled{};
      return *key;
    }
    const int descriptor = machine_.console.WaitDescriptor();
    machine_.clock.WaitForInput(std::span<const int>(&descriptor, 1), kWaitSeconds);
  }
}

}  // namespace zq
