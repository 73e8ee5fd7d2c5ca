// A library the tests preload into a program (LD_PRELOAD) to move its time of day by
// ZQ_CLOCK_SHIFT seconds, so that a program can be run on a date after 19 January 2038
// without touching the machine's clock. Only the calendar clock moves; the steady clocks
// stay as they are. Built with the program's own flags, so that on a machine whose C
// library has both the 32- and the 64-bit time calls, the names below are the ones the
// program calls.
#include <dlfcn.h>
#include <sys/time.h>
#include <time.h>

#include <cstdlib>

namespace {

// The C library's own names for the calls the program makes: with a 64-bit time_t on a
// 32-bit machine, glibc's headers send them to the ..64 variants.
#if defined(__USE_TIME_BITS64) && __TIMESIZE == 32
constexpr const char* kClockGettime = "__clock_gettime64";
constexpr const char* kGettimeofday = "__gettimeofday64";
#else
constexpr const char* kClockGettime = "clock_gettime";
constexpr const char* kGettimeofday = "gettimeofday";
#endif

time_t Shift() {
  const char* text = std::getenv("ZQ_CLOCK_SHIFT");
  return text == nullptr ? 0 : static_cast<time_t>(std::strtoll(text, nullptr, 10));
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int clock_gettime(clockid_t clock, struct timespec* time) noexcept {
  static const auto next = Next<int (*)(clockid_t, struct timespec*)>(kClockGettime);
  const int result = next(clock, time);
  if (result == 0 && (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE)) {
    time->tv_sec += Shift();
  }
  return result;
}

int gettimeofday(struct timeval* time, void* zone) noexcept {
  static const auto next = Next<int (*)(struct timeval*, void*)>(kGettimeofday);
  const int result = next(time, zone);
  if (result == 0) time->tv_sec += Shift();
  return result;
}

time_t time(time_t* where) noexcept {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  if (where != nullptr) *where = now.tv_sec;
  return now.tv_sec;
}

}  // extern "C"
