#include "os/system_clock.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <array>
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

double SystemClock::SecondsWithFraction() {
  const LocalNow now = Now();
  return now.fields.tm_hour * 3600.0 + now.fields.tm_min * 60.0 + now.fields.tm_sec +
         static_cast<double>(now.nanoseconds) / 1e9;
}

double SystemClock::SteadySeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void SystemClock::Pause(double seconds) {
  if (!(seconds > 0)) return;
  const std::int64_t whole = FloorToLong(seconds);
  const long nanoseconds =
      std::min(static_cast<long>((seconds - static_cast<double>(whole)) * 1e9), 999999999L);
  timespec rest{static_cast<time_t>(whole), nanoseconds};
  while (::nanosleep(&rest, &rest) != 0 && errno == EINTR) {
  }
}

std::uint32_t SystemClock::WaitForInput(std::span<const int> descriptors, double maxSeconds) {
  // A wait watches one or two descriptors: they are kept on the stack.
  constexpr std::size_t kMostWatched = 8;
  std::array<pollfd, kMostWatched> kept{};
  std::vector<pollfd> more;
  const bool many = descriptors.size() > kMostWatched;
  if (many) more.resize(descriptors.size());
  pollfd* watched = many ? more.data() : kept.data();
  // Where in `descriptors` each watched one is.
  std::array<std::size_t, kWokenBits> at{};
  nfds_t count = 0;
  for (std::size_t i = 0; i < descriptors.size(); ++i) {
    if (descriptors[i] == -1) continue;
    if (count < at.size()) at[count] = i;
    watched[count++] = pollfd{descriptors[i], POLLIN, 0};
  }
  int timeout = 0;
  if (maxSeconds == kNoTimeLimit) {
    timeout = -1;
  } else if (maxSeconds > 0) {
    // Rounded up, so that a wait never ends before its deadline.
    const double milliseconds = maxSeconds * 1000.0;
    timeout = milliseconds >= INT_MAX ? INT_MAX : static_cast<int>(-FloorToLong(-milliseconds));
  }
  // An interrupted wait just returns: the callers loop until their own deadline. A signal
  // handler may have left something to look at (a resized terminal), so then every
  // descriptor counts as woken.
  const int ready = ::poll(watched, count, timeout);
  if (ready < 0) return ~std::uint32_t{0};
  std::uint32_t woken = 0;
  if (ready == 0) return woken;
  for (nfds_t n = 0; n < count && n < at.size(); ++n) {
    if (watched[n].revents != 0 && at[n] < kWokenBits) woken |= 1u << at[n];
  }
  return woken;
}

void StdRandom::Reseed(double seed) {
  const auto bits = std::bit_cast<std::uint64_t>(seed);
  std::seed_seq sequence{static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32)};
  engine_.seed(sequence);
}

double StdRandom::Next() {
  // 53 random bits over 2^53: every double in [0, 1) on that grid, never 1.
  const std::uint64_t high = engine_() >> 5;
  const std::uint64_t low = engine_() >> 6;
  return static_cast<double>((high << 26) | low) / 9007199254740992.0;
}

}  // namespace zq
