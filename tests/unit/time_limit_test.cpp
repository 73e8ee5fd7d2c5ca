// The session's time on its own: its clock, the deadline, the warnings of the last minutes,
// the time-limit exit and the status area, with the rest of the door replaced by a log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/page.h"
#include "door/session_end.h"
#include "door/time_limit.h"
#include "platform/text_screen.h"
#include "tests/support/door_services.h"
#include "tests/support/fakes.h"

namespace zq {
namespace {

struct LoggedServices : test::QuietServices {
  void ServiceSysopKeys() override { log.push_back("keys"); }
  void ReleaseAtTimeLimit(std::string_view lastWords) override {
    log.push_back("release");
    sent += lastWords;
  }

  std::vector<std::string> log;
};

std::string RowText(const TextScreen& screen, int row) {
  const std::string text = screen.RowText(row);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

struct Timed {
  test::FakeClock clock;
  TextScreen screen;
  LoggedServices services;
  Page page{screen, services};
  TimeLimit time{clock, screen, page, services};
};

TEST(TimeLimit, NowRunsOnTheSteadyClockFromTheFirstLook) {
  Timed t;
  t.clock.Set(23, 50, 0);
  EXPECT_EQ(t.time.Now(), 23 * 3600 + 50 * 60);
  // The time of day stepped back an hour and the day over: only the steady clock counts.
  t.clock.wallStep = -3600;
  t.clock.Advance(20 * 60);
  EXPECT_EQ(t.time.Now(), 86400 + 10 * 60);
}

TEST(TimeLimit, TheCallerGetsAMinuteLessThanGranted) {
  struct Case {
    double granted;
    long deadline;  // after the start
  };
  const Case cases[] = {{46, 45 * 60},
                        {0.5, -30},
                        {0, -60},
                        {-2, -180},
                        // A garbage drop line cannot overflow the deadline.
                        {1e30, 600'000'000L - 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.granted);
    Timed t;
    EXPECT_FALSE(t.time.Deadline());
    t.time.Start(c.granted);
    EXPECT_EQ(*t.time.SessionStart(), 12 * 3600);
    EXPECT_EQ(*t.time.Deadline() - *t.time.SessionStart(), c.deadline);
  }
}

TEST(TimeLimit, WarnsOnceAMinuteThenEndsTheVisit) {
  Timed t;
  t.time.Start(4);  // three minutes to the deadline
  t.time.WarnTimeLeft();
  EXPECT_EQ(t.services.sent, "");
  t.clock.Advance(1);
  t.time.WarnTimeLeft();
  t.time.WarnTimeLeft();
  t.clock.Advance(59);
  t.time.WarnTimeLeft();
  t.clock.Advance(1);
  t.time.WarnTimeLeft();
  t.time.CheckTimeLimit();
  EXPECT_EQ(t.services.sent,
            "** You have 2 minutes remaining! **\n\x07\r\n"
            "** You have 1 minutes remaining! **\n\x07\r\n");
  EXPECT_EQ(t.screen.CursorRow(), 5);

  t.services.sent.clear();
  t.services.log.clear();
  t.clock.Advance(120);
  try {
    t.time.CheckTimeLimit();
    ADD_FAILURE() << "no end";
  } catch (const SessionEnd& end) {
    EXPECT_EQ(end.status, kExitNormal);
    EXPECT_EQ(end.how, VisitEnd::kTimeLimit);
  }
  ASSERT_FALSE(t.services.log.empty());
  EXPECT_EQ(t.services.log.back(), "release");
  EXPECT_EQ(t.services.sent, "TIME LIMIT EXCEEDED!\r");
  EXPECT_EQ(RowText(t.screen, 5), "TIME LIMIT EXCEEDED!");
}

TEST(TimeLimit, WithoutADeadlineNothingIsShownOrChecked) {
  Timed t;
  t.clock.Advance(86400);
  t.time.ShowMinutesLeft();
  t.time.WarnTimeLeft();
  t.time.CheckTimeLimit();
  EXPECT_EQ(t.time.MinutesText(), "");
  EXPECT_EQ(t.services.sent, "");
  EXPECT_EQ(RowText(t.screen, 24), "");
}

TEST(TimeLimit, TheStatusLineShowsTheGivenTexts) {
  Timed t;
  t.time.Start(46);
  t.time.DrawStatusLine({"Joe", "A Title", "Local"});
  // The title centred at column 36, the rate at column 60, the minutes at column 76.
  EXPECT_EQ(RowText(t.screen, 24), " Joe" + std::string(31, ' ') + "A Title" +
                                       std::string(17, ' ') + "(Local)" + std::string(9, ' ') +
                                       " 45");
  EXPECT_EQ(t.time.ShownMinutes(), " 45");
  t.clock.Advance(60);
  t.time.ShowMinutesLeft();
  EXPECT_EQ(t.time.ShownMinutes(), " 44");
  EXPECT_EQ(RowText(t.screen, 24).substr(75), " 44");
}

}  // namespace
}  // namespace zq
