/*
 * Reads the machine's clocks, sleeps, waits for input on descriptors and draws random numbers.
 * Time of day goes through one helper that takes a single reading of the real-time clock, which is
 * then formatted as text or added up as seconds since midnight; elapsed time comes from the
 * monotonic clock instead. The random draws share one engine, whose state reseeding replaces.
 */
#include "platform/os/system_clock.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>
#include <vector>

#include "text/text_helpers.h"

namespace zq {
namespace {

struct LocalNow {
  std::tm fields{};
  long nanoseconds = 0;
};

LocalNow Now() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  LocalNow local;
  ::localtime_r(&now.tv_sec, &local.fields);
  local.nanoseconds = now.tv_nsec;
  return local;
}

std::string Formatted(const char* format) {
  const std::tm t = Now().fields;
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, format, &t);
  return std::string(text, length);
}

}  // namespace

std::string SystemClock::TimeText() {
  return Formatted("%H:%M:%S");
}

std::string SystemClock::DateText() {
  return Formatted("%m-%d-%Y");
}

// 01:02:03.5 gives 3723.5; the value drops back to 0 at midnight.
double SystemClock::SecondsWithFraction() {
  const LocalNow now = Now();
  return now.fields.tm_hour * 3600.0 + now.fields.tm_min * 60.0 + now.fields.tm_sec +
         static_cast<double>(now.nanoseconds) / 1e9;
}

// Setting the system's time does not move this clock; its zero is arbitrary, so only differences
// mean anything.
double SystemClock::SteadySeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void SystemClock::Pause(double seconds) {
  // Put this way round, the test also returns for NaN.
  if (!(seconds > 0)) return;
  const std::int64_t whole = FloorToLong(seconds);
  const long nanoseconds =
      std::min(static_cast<long>((seconds - static_cast<double>(whole)) * 1e9), 999999999L);
  timespec rest{static_cast<time_t>(whole), nanoseconds};
  // nanosleep leaves the unslept time in `rest`, so after a signal only the remainder is slept.
  while (::nanosleep(&rest, &rest) != 0 && errno == EINTR) {
  }
}

void SystemClock::WaitForInput(std::span<const int> descriptors, double maxSeconds) {
  std::vector<pollfd> watched;
  for (int fd : descriptors) {
    if (fd != -1) watched.push_back(pollfd{fd, POLLIN, 0});
  }
  int timeout = 0;
  if (maxSeconds == kNoTimeLimit) {
    timeout = -1;
  } else if (maxSeconds > 0) {
    // Rounded up, so that a wait never ends before its deadline.
    const double milliseconds = maxSeconds * 1000.0;
    // For 1.5 ms the floor of -1.5 is -2, hence a timeout of 2.
    timeout = milliseconds >= INT_MAX ? INT_MAX : static_cast<int>(-FloorToLong(-milliseconds));
  }
  // An interrupted wait just returns: the callers loop until their own deadline.
  ::poll(watched.data(), watched.size(), timeout);
}

void StdRandom::Reseed(double seed) {
  const auto bits = std::bit_cast<std::uint64_t>(seed);
  std::seed_seq sequence{static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32)};
  engine_.seed(sequence);
}

double StdRandom::Next() {
  // 53 random bits over 2^53: every double in [0, 1) on that grid, never 1.
  const std::uint64_t high = engine_() >> 5;
  // The first draw gives 27 bits and this one 26; separate statements fix their order.
  const std::uint64_t low = engine_() >> 6;
  return static_cast<double>((high << 26) | low) / 9007199254740992.0;
}

}  // namespace zq
