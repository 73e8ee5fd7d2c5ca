// A remote caller's visit on the fakes, for the scenario tests of the game's screens: what
// their fixtures share for reading what the caller was sent and the local screen.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "tests/support/sessions.h"

namespace zq::test {

class GameScenario : public ::testing::Test {
 protected:
  FakeLineState& Line() { return visit.machine.Line(); }
  const TextScreen& Screen() { return visit.machine.screen; }
  bool Sent(const std::string& piece) { return Line().sent.find(piece) != std::string::npos; }
  // How many times the caller has been sent `piece`.
  std::size_t Count(const std::string& piece) {
    std::size_t n = 0;
    for (auto at = Line().sent.find(piece); at != std::string::npos;
         at = Line().sent.find(piece, at + 1)) {
      ++n;
    }
    return n;
  }

  Visit visit;
  Game& game = visit.game;
};

}  // namespace zq::test
