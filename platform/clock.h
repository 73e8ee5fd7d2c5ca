// Time of day, the date, pauses and waiting for input.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string>

namespace zq {

// A wait with no time limit: it ends only when a descriptor becomes readable.
inline constexpr double kNoTimeLimit = std::numeric_limits<double>::infinity();
inline constexpr int kWokenBits = 32;

// Whether descriptor `index` of a wait woke it, in what WaitForInput returned.
inline bool Woke(std::uint32_t woken, std::size_t index) {
  return index >= kWokenBits || (woken >> index & 1u) != 0;
}

class Clock {
 public:
  virtual ~Clock() = default;
  // "HH:MM:SS", 24-hour clock, local time.
  virtual std::string TimeText() = 0;
  // "MM-DD-YYYY".
  virtual std::string DateText() = 0;
  // Seconds since midnight with the fraction of the second.
  virtual double SecondsWithFraction() = 0;
  // Seconds from an arbitrary origin on a clock that only goes forward, at a steady rate.
  // Elapsed time is measured with it, so that a step of the time of day (a time server,
  // the sysop setting the clock, daylight saving time) neither ends a visit early nor
  // lengthens it.
  virtual double SteadySeconds() = 0;
  virtual void Pause(double seconds) = 0;
  // Waits until one of the descriptors is readable or the time has passed, whichever
  // comes first. Descriptors of -1 are skipped. Costs no CPU while waiting. An infinite
  // time (kNoTimeLimit) waits for the descriptors alone. Returns which descriptors woke
  // the wait (readable, hung up or failed): bit i for descriptors[i], of the first
  // kWokenBits; a descriptor beyond them, and every one after an interrupted wait, counts
  // as woken.
  virtual std::uint32_t WaitForInput(std::span<const int> descriptors, double maxSeconds) = 0;
};

class Random {
 public:
  virtual ~Random() = default;
  virtual void Reseed(double seed) = 0;
  // Uniform in [0, 1).
  virtual double Next() = 0;
};

}  // namespace zq
