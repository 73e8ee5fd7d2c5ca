// A terminal for the end-to-end tests: a tmux server of its own with one 80 x 25 pane, in
// which a program runs while the test types at it and reads what the pane shows. A test
// that uses it begins with ZQ_REQUIRE_PROGRAM("tmux") (required_program.h).
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/fakes.h"

namespace zq::test {

// The shell command followed by its exit status on the pane ("exit status 0"), so that a
// sanitizer's complaint fails the test; then the shell waits, as tmux hides the cursor of
// a pane whose program has ended.
std::string WithExitStatus(const std::string& command);

class Tmux {
 public:
  enum class Pane {
    // The pane stays when the program ends and keeps what it showed, drawn on the main
    // screen; a capture reaches ten lines back into the history, as the program's last
    // lines may scroll the pane when it ends.
    kKeepsWhatItShowed,
    // As tmux has it: the alternate screen when the program asks for it, the pane gone
    // with its program, and a capture of the visible screen only.
    kPlain,
  };

  explicit Tmux(Pane pane = Pane::kKeepsWhatItShowed);
  // The server is killed, whatever happened.
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // Runs the shell command in the pane, in `dir` when one is given; false when tmux refused.
  bool Start(const std::string& command, const std::filesystem::path& dir = {}) const;

  // The pane's text; with colours, its colour sequences too.
  std::string Capture(bool withColours = false) const;
  // The pane's state in tmux's format language, e.g. "#{cursor_x},#{cursor_y}".
  std::string Format(const std::string& format) const;
  // The text as typed, key by key.
  void Type(const std::string& text) const;
  // Keys by their tmux names: "Enter", "F10", "BSpace", "C-c".
  void Keys(std::initializer_list<std::string> names) const;
  // The text, if any, then Enter.
  void Answer(const std::string& text) const;
  // The window made `columns` x `rows`, as a terminal window resized; false when tmux
  // refused.
  bool Resize(int columns, int rows) const;
  // From now on, everything the program writes to the pane is also appended to `file`.
  void Record(const std::filesystem::path& file) const;

  // Waits until the pane shows one of the texts, tried in their order; the index of the
  // first shown, or -1 after twenty seconds.
  int WaitForAny(std::initializer_list<std::string> texts) const;
  bool WaitFor(const std::string& text) const { return WaitForAny({text}) == 0; }

 private:
  struct Result {
    int status = -1;
    std::string output;
  };
  // tmux on this server with these arguments, no shell between: its exit status and what
  // it printed. Quiet, its complaints go nowhere.
  Result Run(std::vector<std::string> arguments, bool quiet = false) const;

  Pane pane_;
  // The server's socket lives in a directory of its own, removed with it.
  TempDir home_;
  std::filesystem::path socket_ = home_.Path() / "tmux";
};

}  // namespace zq::test
