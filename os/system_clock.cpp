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

namespace {

// std::seed_seq's algorithm for a seed of two words, step for step, so that an engine seeded
// by it is in the state std::seed_seq gives it: without the heap that std::seed_seq keeps its
// words on, and with its positions in the state stepped on rather than found by dividing,
// which made seeding the engine a noticeable part of a start-up.
class TwoWordSeeds {
 public:
  using result_type = std::uint32_t;

  TwoWordSeeds(std::uint32_t first, std::uint32_t second) : words_{first, second} {}

  std::size_t size() const { return words_.size(); }

  template <typename Out>
  void param(Out out) const {
    std::copy(words_.begin(), words_.end(), out);
  }

  template <typename RandomIt>
  void generate(RandomIt begin, RandomIt end) const {
    if (begin == end) return;
    std::fill(begin, end, 0x8b8b8b8bu);
    const auto n = static_cast<std::size_t>(end - begin);
    const std::size_t s = words_.size();
    const std::size_t t = n >= 623 ? 11 : n >= 68 ? 7 : n >= 39 ? 5 : n >= 7 ? 3 : (n - 1) / 2;
    const std::size_t p = (n - t) / 2;
    const std::size_t q = p + t;
    const std::size_t m = std::max(s + 1, n);
    // k, k + p, k + q and k - 1, each modulo n.
    std::size_t kn = 0;
    std::size_t kpn = p % n;
    std::size_t kqn = q % n;
    std::size_t before = n - 1;
    const auto step = [n](std::size_t& at) { at = at + 1 == n ? 0 : at + 1; };
    const auto stepAll = [&] {
      step(kn);
      step(kpn);
      step(kqn);
      step(before);
    };
    for (std::size_t k = 0; k < m; ++k) {
      const std::uint32_t arg = static_cast<std::uint32_t>(begin[kn] ^ begin[kpn] ^ begin[before]);
      const std::uint32_t r1 = 1664525u * (arg ^ (arg >> 27));
      std::uint32_t r2 = r1 + static_cast<std::uint32_t>(k == 0 ? s : kn);
      if (k >= 1 && k <= s) r2 += words_[k - 1];
      begin[kpn] = static_cast<std::uint32_t>(begin[kpn] + r1);
      begin[kqn] = static_cast<std::uint32_t>(begin[kqn] + r2);
      begin[kn] = r2;
      stepAll();
    }
    for (std::size_t k = m; k < m + n; ++k) {
      const std::uint32_t arg = static_cast<std::uint32_t>(begin[kn] + begin[kpn] + begin[before]);
      const std::uint32_t r3 = 1566083941u * (arg ^ (arg >> 27));
      const std::uint32_t r4 = r3 - static_cast<std::uint32_t>(kn);
      begin[kpn] = static_cast<std::uint32_t>(begin[kpn] ^ r3);
      begin[kqn] = static_cast<std::uint32_t>(begin[kqn] ^ r4);
      begin[kn] = r4;
      stepAll();
    }
  }

 private:
  std::array<std::uint32_t, 2> words_;
};

}  // namespace

void StdRandom::Reseed(double seed) {
  waitingSeed_ = seed;
}

double StdRandom::Next() {
  if (waitingSeed_) {
    const auto bits = std::bit_cast<std::uint64_t>(*waitingSeed_);
    TwoWordSeeds sequence(static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32));
    if (engine_) {
      engine_->seed(sequence);
    } else {
      engine_ = std::make_unique<Engine>(sequence);
    }
    waitingSeed_.reset();
  } else if (!engine_) {
    engine_ = std::make_unique<Engine>(0u);
  }
  Engine& engine = *engine_;
  // 53 random bits over 2^53: every double in [0, 1) on that grid, never 1.
  const std::uint64_t high = engine() >> 5;
  const std::uint64_t low = engine() >> 6;
  return static_cast<double>((high << 26) | low) / 9007199254740992.0;
}

}  // namespace zq
