// The caller's end of a real line for the end-to-end tests: a pseudo-terminal whose other
// side the game opens by its name, or the far end of a line made elsewhere (a socket, a
// pseudo-terminal handed to the game as its standard input and output). Everything the
// caller receives is kept; keys go out as typed.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "os/unique_fd.h"

namespace zq::test {

class CallerEnd {
 public:
  // A new pseudo-terminal, left cooked and closed on the game's side, as a BBS leaves it.
  CallerEnd();
  explicit CallerEnd(UniqueFd farEnd);
  CallerEnd(const CallerEnd&) = delete;
  CallerEnd& operator=(const CallerEnd&) = delete;

  // The pseudo-terminal's name, for DOOR.SYS.
  const std::string& Path() const { return path_; }

  // Reads until what arrived since `from` holds one of the texts, tried in their order; the
  // index of the first found, or -1 after twenty seconds. `found` is set to where it ends.
  int WaitForAny(std::initializer_list<std::string> texts, std::size_t from = 0,
                 std::size_t* found = nullptr);
  bool WaitFor(const std::string& text, std::size_t from = 0) {
    return WaitForAny({text}, from) == 0;
  }
  // What arrives within a short while from now.
  std::string Settle();
  void Type(std::string_view keys);
  void HangUp() { fd_.Reset(); }

  std::string received;

 private:
  bool Receive(int milliseconds);

  UniqueFd fd_;
  std::string path_;
};

}  // namespace zq::test
