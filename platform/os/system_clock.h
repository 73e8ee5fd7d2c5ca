/*
 * Implements the clock on the system's own time calls, holding no state, and the random source on
 * a Mersenne Twister engine that each draw advances.
 */
#pragma once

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
  void WaitForInput(std::span<const int> descriptors, double maxSeconds) override;
};

class StdRandom : public Random {
 public:
  void Reseed(double seed) override;
  double Next() override;

 private:
  // The seed is fixed: until Reseed, every run draws the same sequence.
  std::mt19937 engine_{0};
};

}  // namespace zq
