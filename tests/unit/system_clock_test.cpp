/*
 * Tests the clock and the random draws against the real system. The clock tests let real time
 * pass, so they check that a wait was long enough and leave wide room above for a slow machine;
 * pipes serve as the input that ends a wait or fails to. The random tests take draws from
 * StdRandom through Draws, which seeds it first, and compare them with draws built directly from
 * std::mt19937, seeded by StandardSeeded and turned into fractions by StandardDraws.
 */
#include "os/system_clock.h"

#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <regex>
#include <set>
#include <thread>
#include <vector>

namespace zq {
namespace {

TEST(SystemClock, TextsHaveTheirShapes) {
  SystemClock clock;
  const std::string time = clock.TimeText();
  const std::string date = clock.DateText();
  // Seconds may pass 59 here, which leaves room for a leap second shown as 60.
  EXPECT_TRUE(std::regex_match(time, std::regex("([01][0-9]|2[0-3]):[0-5][0-9]:[0-6][0-9]")))
      << time;
  // Month first, then day. Only the ranges are checked, so 02-31 would pass.
  EXPECT_TRUE(
      std::regex_match(date, std::regex("(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])-[0-9]{4}")))
      << date;
}

TEST(SystemClock, SecondsAgreeWithTheTimeText) {
  SystemClock clock;
  // Read until the text is the same before and after, so no second boundary falls between.
  for (int attempt = 0; attempt < 10; ++attempt) {
    const std::string before = clock.TimeText();
    const double seconds = clock.SecondsWithFraction();
    if (clock.TimeText() != before) continue;
    // For example, 01:02:03 gives 3600 + 120 + 3 = 3723 seconds since midnight.
    const int shown = std::stoi(before.substr(0, 2)) * 3600 + std::stoi(before.substr(3, 2)) * 60 +
                      std::stoi(before.substr(6, 2));
    EXPECT_EQ(std::floor(seconds), shown) << before << " " << seconds;
    return;
  }
  FAIL() << "the time text kept changing";
}

TEST(SystemClock, PauseAndWaitLastAtLeastTheirTime) {
  SystemClock clock;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Neither entry may end the wait: -1 is no descriptor, and the pipe is empty with its write end
  // open. Closing that end early would count as a wake-up.
  const std::vector<int> quiet{-1, fds[0]};
  using std::chrono::steady_clock;
  auto start = steady_clock::now();
  clock.Pause(0.05);
  EXPECT_GE(steady_clock::now() - start, std::chrono::milliseconds(50));
  start = steady_clock::now();
  clock.WaitForInput(quiet, 0.0501);
  EXPECT_GE(steady_clock::now() - start, std::chrono::milliseconds(50));
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(SystemClock, SteadySecondsCountThePauses) {
  SystemClock clock;
  const double before = clock.SteadySeconds();
  clock.Pause(0.05);
  const double after = clock.SteadySeconds();
  EXPECT_GE(after - before, 0.05);
  // Wide enough for a busy machine, yet a clock counting in milliseconds would give about 50 and
  // fail.
  EXPECT_LT(after - before, 5.0);
}

TEST(SystemClock, WaitEndsWhenInputIsReady) {
  SystemClock clock;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "x", 1), 1);
  const std::vector<int> watched{-1, fds[0], -1};
  const auto start = std::chrono::steady_clock::now();
  clock.WaitForInput(watched, 30);
  // Half the limit of 30 seconds: a wait that overlooked the byte and ran its full time fails, a
  // slow one passes.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(SystemClock, AWaitWithNoTimeLimitEndsOnlyWithInput) {
  SystemClock clock;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The key comes a little later; a wait that did not wait for it returns before it.
  std::thread typist([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(::write(fds[1], "x", 1), 1);
  });
  const std::vector<int> watched{fds[0]};
  clock.WaitForInput(watched, kNoTimeLimit);
  // The wait leaves the byte unread, so a poll that does not block can still find it.
  pollfd ready{fds[0], POLLIN, 0};
  EXPECT_EQ(::poll(&ready, 1, 0), 1) << "the wait ended before the input came";
  // Joined before the pipe is closed, so that the thread cannot write to a closed descriptor.
  typist.join();
  ::close(fds[0]);
  ::close(fds[1]);
}

// The wait says which descriptors woke it: readable, or with the far end gone; -1 is
// skipped and never woken.
TEST(SystemClock, AWaitSaysWhichDescriptorsWokeIt) {
  SystemClock clock;
  int idle[2], typed[2], closed[2];
  ASSERT_EQ(::pipe(idle), 0);
  ASSERT_EQ(::pipe(typed), 0);
  ASSERT_EQ(::pipe(closed), 0);
  ASSERT_EQ(::write(typed[1], "x", 1), 1);
  ::close(closed[1]);
  struct Case {
    std::vector<int> descriptors;
    // Bit n stands for place n in the list, not for descriptor number n, and -1 keeps its place.
    // In the last row places 0 and 3 wake, giving 1 + 8 = 9.
    std::uint32_t woken;
  } const cases[] = {
      {{idle[0]}, 0u},
      {{typed[0]}, 1u},
      {{-1, idle[0], typed[0]}, 4u},
      {{closed[0], -1, idle[0], typed[0]}, 9u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clock.WaitForInput(c.descriptors, 0.01), c.woken) << c.descriptors.size();
  }
  // Past the bits every descriptor counts as woken.
  EXPECT_TRUE(Woke(0u, kWokenBits));
  // 4 has only bit 2 set, so place 1 did not wake.
  EXPECT_FALSE(Woke(4u, 1));
  // closed[1] is left out because it was closed above; its number could by now belong to another
  // file.
  for (int fd : {idle[0], idle[1], typed[0], typed[1], closed[0]}) ::close(fd);
}

std::vector<double> Draws(StdRandom& random, double seed, int count) {
  // Seeding first makes the result depend on the seed alone, whatever was drawn before.
  random.Reseed(seed);
  std::vector<double> values;
  for (int i = 0; i < count; ++i) values.push_back(random.Next());
  return values;
}

TEST(StdRandom, SameSeedSameDrawsOthersDiffer) {
  StdRandom random;
  const std::vector<double> first = Draws(random, 509, 20);
  EXPECT_EQ(Draws(random, 509, 20), first);
  StdRandom another;
  EXPECT_EQ(Draws(another, 509, 20), first);
  EXPECT_NE(Draws(random, 510, 20), first);
  // The fraction counts: a seed cut down to a whole number would repeat the draws of 509.
  EXPECT_NE(Draws(random, 509.5, 20), first);
  EXPECT_NE(Draws(random, 0, 20), Draws(random, 1, 20));
}

// The draws std::mt19937 gives, as StdRandom makes them of its words.
std::vector<double> StandardDraws(std::mt19937 standard, int count) {
  std::vector<double> values;
  for (int i = 0; i < count; ++i) {
    // Two words make one draw: 27 bits from the first and 26 from the second give 53, as many as a
    // double holds exactly. The divisor is 2 to the 53rd, so the largest draw stays just below 1.
    // Separate statements fix which word is the high part.
    const std::uint64_t high = standard() >> 5;
    const std::uint64_t low = standard() >> 6;
    values.push_back(static_cast<double>((high << 26) | low) / 9007199254740992.0);
  }
  return values;
}

std::mt19937 StandardSeeded(double seed) {
  // Seeds from the bits of the double, low half first, not from its value rounded; swapping the
  // halves would change the draws.
  const auto bits = std::bit_cast<std::uint64_t>(seed);
  std::seed_seq sequence{static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32)};
  return std::mt19937(sequence);
}

TEST(StdRandom, DrawsAreThoseOfTheStandardMersenneTwister) {
  // A draw decides what the caller sees; the same second must keep giving the same one.
  for (const double seed : {0.0, 509.0, 5959.0, 1234.5}) {
    StdRandom random;
    // 700 draws use 1400 words, so the engine's state of 624 words is renewed more than once and
    // the comparison covers that too.
    const std::vector<double> draws = Draws(random, seed, 700);
    const std::vector<double> standard = StandardDraws(StandardSeeded(seed), 700);
    for (std::size_t i = 0; i < draws.size(); ++i) {
      ASSERT_EQ(draws[i], standard[i]) << "seed " << seed << ", draw " << i;
    }
  }
}

TEST(StdRandom, DrawsFollowTheSeedLastGivenBeforeThem) {
  // Before any seed: the engine built with 0.
  StdRandom unseeded;
  std::vector<double> draws;
  for (int i = 0; i < 5; ++i) draws.push_back(unseeded.Next());
  // Not the same as Reseed(0), which goes through a seed sequence; here the engine takes 0
  // directly.
  EXPECT_EQ(draws, StandardDraws(std::mt19937(0u), 5));
  // Seeded twice before a draw: the second seed alone counts.
  StdRandom twice;
  twice.Reseed(509);
  // Draws seeds again with 5959, which must leave no trace of the 509 before it.
  EXPECT_EQ(Draws(twice, 5959, 5), StandardDraws(StandardSeeded(5959), 5));
  // Seeded in the middle of its draws: the draws start again from the new seed.
  StdRandom again;
  EXPECT_EQ(Draws(again, 509, 3), StandardDraws(StandardSeeded(509), 3));
  EXPECT_EQ(Draws(again, 1234.5, 4), StandardDraws(StandardSeeded(1234.5), 4));
  // Going back to an earlier seed gives its first draws again, not the ones that would have come
  // next.
  EXPECT_EQ(Draws(again, 509, 3), StandardDraws(StandardSeeded(509), 3));
}

TEST(StdRandom, DrawsLieInTheUnitInterval) {
  StdRandom random;
  random.Reseed(42);
  std::set<int> tenths;
  for (int i = 0; i < 100000; ++i) {
    const double value = random.Next();
    ASSERT_GE(value, 0.0);
    ASSERT_LT(value, 1.0);
    // Cuts a draw to its tenth, 0.37 to 3 for example. Draws below 1 give 0 to 9, so ten different
    // values mean that no tenth was left empty.
    tenths.insert(static_cast<int>(value * 10));
  }
  EXPECT_EQ(tenths.size(), 10u);
}

}  // namespace
}  // namespace zq
