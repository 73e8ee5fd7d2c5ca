#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <random>

#include "platform/clock.h"

namespace zq {

// Local time of this machine; waiting in poll(2).
class SystemClock : public Clock {
 public:
  std::string TimeText() override;
  std::string DateText() override;
  double SecondsWithFraction() override;
  double SteadySeconds() override;
  void Pause(double seconds) override;
  std::uint32_t WaitForInput(std::span<const int> descriptors, double maxSeconds) override;
};

class StdRandom : public Random {
 public:
  void Reseed(double seed) override;
  double Next() override;

 private:
  // std::mt19937's engine kept in 32-bit words: the same numbers from the same seed in
  // half the memory (std::mt19937 holds its 624 words in 64 bits each on this system).
  using Engine =
      std::mersenne_twister_engine<std::uint32_t, 32, 624, 397, 31, 0x9908b0df, 11, 0xffffffff, 7,
                                   0x9d2c5680, 15, 0xefc60000, 18, 1812433253>;

  // Building the engine's 624 words is work a game may not need before its first page, or
  // at all: the seed given waits for the next draw, and the engine is built then (from 0
  // if no seed was ever given), so the numbers are those of an engine seeded at once. It
  // is kept on the heap, out of the frame of the program's main function.
  std::optional<double> waitingSeed_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace zq
