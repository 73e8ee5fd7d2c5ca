// The page's renderer and the line reader on their own, with the rest of the door replaced
// by a log of what they asked of it.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "door/line_reader.h"
#include "door/page.h"
#include "platform/text_screen.h"
#include "tests/support/door_services.h"

namespace zq {
namespace {

// Logs every service as a word and keeps the caller's bytes apart.
struct LoggedServices : test::QuietServices {
  // Page and LineReader reach the door only through these calls, so the order of words in the log
  // is the order in which they asked. The bytes for the caller gather in `sent`, which comes from
  // the base.
  void ServiceSysopKeys() override { log.push_back("keys"); }
  void ShowMinutesLeft() override { log.push_back("minutes"); }
  void ToCaller(std::string_view bytes) override {
    log.push_back("send");
    sent += bytes;
  }
  void CheckCarrier() override { log.push_back("carrier"); }
  double PageLimit() override { return pageLimit; }
  void PageFull() override { ++pagesFull; }
  void AfterLineEnd() override { log.push_back("time"); }
  void DrawStatusLine() override { log.push_back("status"); }

  bool NextKey(Key& key) override {
    // Asking for a key is logged as a carrier check. False means that no key is waiting, which
    // leaves the reader to wait for one.
    log.push_back("carrier");
    if (keys.empty()) return false;
    // Goes through an unsigned byte because char may be signed, and a key above 127 would
    // otherwise turn negative.
    key = Key::Byte(static_cast<std::uint8_t>(keys.front()));
    keys.pop_front();
    return true;
  }
  // Moves the clock straight to the end of the wait, so a time-out of minutes passes at once and
  // no test sleeps.
  void WaitForKeysUntil(long until) override { now = until; }
  long Now() override { return now; }
  void Echo(std::string_view local, std::string_view remote) override {
    echoedLocal += local;
    sent += remote;
  }
  void ReleaseAfterTimeOut() override { released = true; }

  std::vector<std::string> log;
  double pageLimit = -1;
  int pagesFull = 0;
  std::deque<char> keys;
  long now = 1000;
  std::string echoedLocal;
  bool released = false;
};

std::string RowText(const TextScreen& screen, int row) {
  const std::string text = screen.RowText(row);
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an empty
  // string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(Page, EachValueGivesTheCallersBytesAndTheSysopsScreen) {
  struct Case {
    const char* name;
    OutputValue value;
    std::string sent;
    std::string row1;
    int cursorRow;
    int lines;  // counted on the page
    std::vector<std::string> log;
  };
  // The three sends are calls and not bytes: a line end with nothing pending still makes all
  // three, though only "\r\n" reaches the caller.
  const std::vector<std::string> lineEnd = {"keys", "minutes", "send", "send",
                                            "send", "carrier", "time"};
  std::vector<std::string> bell = {"keys"};
  bell.insert(bell.end(), lineEnd.begin(), lineEnd.end());
  // A clear asks for the same as a bell and then has the status line drawn again.
  std::vector<std::string> clear = bell;
  clear.push_back("status");
  // The two ink cases expect the same log although the unknown colour has no escape sequence, so
  // its send is made with nothing in it.
  const Case cases[] = {
      {"text in a colour",
       Ink{"Alert", Colour::kLightRed},
       "\x1b[1;31;40mAlert",
       "Alert",
       1,
       0,
       {"keys", "keys", "keys", "carrier", "send", "send"}},
      {"an unknown colour sends the text alone",
       Ink{"Alert", static_cast<Colour>(40)},
       "Alert",
       "Alert",
       1,
       0,
       {"keys", "keys", "keys", "carrier", "send", "send"}},
      {"a position",
       At{Positioning::kPlain, 3, 5},
       "\x1b[3;5H",
       "",
       3,
       0,
       {"keys", "keys", "minutes", "send", "send", "carrier", "time"}},
      // A line end with nothing pending still counts the line, checks the carrier, the
      // minutes and the time limit.
      {"a line end with nothing pending", LineEnd{}, "\r\n", "", 2, 1, lineEnd},
      {"a line's text", LineEnd{"Text"}, "Text\r\n", "Text", 2, 1, lineEnd},
      {"a line left open",
       LineEnd{"Text", Ending::kNone},
       "Text",
       "Text",
       1,
       0,
       {"keys", "minutes", "send", "send", "carrier", "time"}},
      {"a bell", Bell{}, "\x07\r\n", "", 2, 1, bell},
      {"a clear", Clear{}, "\x0c\r\n", "", 2, 1, clear},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Screen, services and page are new for each case, so the cursor, the line count and the log
    // start from nothing.
    TextScreen screen;
    LoggedServices services;
    Page page(screen, services);
    page.FillColourTable();
    page.Render(c.value);
    EXPECT_EQ(services.sent, c.sent);
    EXPECT_EQ(RowText(screen, 1), c.row1);
    EXPECT_EQ(screen.CursorRow(), c.cursorRow);
    EXPECT_EQ(page.LinesOnPage(), c.lines);
    EXPECT_EQ(services.log, c.log);
    // Nothing is left pending for the next line end.
    EXPECT_EQ(page.Pending().text, "");
    EXPECT_EQ(page.Pending().control, "");
    EXPECT_FALSE(page.Pending().open);
  }
}

TEST(Page, AKeptEchoGoesOutOnceMoreWithTheNextLineEndAndLeavesTheLineOpen) {
  TextScreen screen;
  LoggedServices services;
  Page page(screen, services);
  // Keeping sends nothing by itself. The first EndPending sends the "b" with no line end and
  // counts no line; the second finds nothing kept and ends the line.
  page.KeepEcho("b");
  EXPECT_EQ(services.sent, "");
  page.EndPending();
  EXPECT_EQ(services.sent, "b");
  EXPECT_EQ(page.LinesOnPage(), 0);
  page.EndPending();
  EXPECT_EQ(services.sent, "b\r\n");
}

TEST(Page, ThePageFillsAtItsLimitUnlessHeld) {
  TextScreen screen;
  LoggedServices services;
  // With a limit of 2 the first line end brings the count to 1 and the second to 2, which fills
  // the page.
  services.pageLimit = 2;
  Page page(screen, services);
  page.Render(LineEnd{});
  EXPECT_EQ(services.pagesFull, 0);
  page.Render(LineEnd{});
  EXPECT_EQ(services.pagesFull, 1);

  // Holds nest: a chat inside the page prompt releases only its own.
  page.SetLinesOnPage(1);
  page.HoldPaging();
  page.HoldPaging();
  page.ReleasePaging();
  page.Render(LineEnd{});
  EXPECT_EQ(services.pagesFull, 1);
  page.ReleasePaging();
  // The line rendered under the hold was counted too, so the count is set back to 1 to meet the
  // limit exactly again.
  page.SetLinesOnPage(1);
  page.Render(LineEnd{});
  EXPECT_EQ(services.pagesFull, 2);
}

TEST(LineReader, AnAnswerWithErasesAndAnswersTypedAhead) {
  TextScreen screen;
  LoggedServices services;
  Page page(screen, services);
  LineReader reader(page, services);
  // The backspace removes the b, and the semicolon ends the answer at "ac". What follows it, "Y"
  // and the carriage return, is kept for the next read.
  services.keys = {'a', 'b', '\b', 'c', ';', 'Y', '\r'};
  page.SetLinesOnPage(7);
  EXPECT_EQ(reader.Read(), "ac");
  EXPECT_EQ(reader.TypedAhead(), "Y\r");
  EXPECT_EQ(services.sent, "ab\b \bc;Y\r\n");
  // On the sysop's side an erase is cursor left, blank, cursor left, with \x1d as the move. The
  // literal is split because a "c" straight after \x1d would be read as another hex digit.
  EXPECT_EQ(services.echoedLocal,
            "ab\x1d \x1d"
            "c;Y");
  // The read starts the page again; its own line end is the page's first line.
  EXPECT_EQ(page.LinesOnPage(), 1);
  // The clock stood at 1000 when the read began, and a caller has 300 seconds, the 5 minutes named
  // in the time-out message.
  EXPECT_EQ(reader.Deadline(), 1000 + 300);

  services.sent.clear();
  // No keys are left in the queue, so this answer and the return that ends it come wholly from
  // what was typed ahead.
  EXPECT_EQ(reader.Read(), "Y");
  EXPECT_EQ(reader.TypedAhead(), "");
  // The key typed ahead is echoed as a typed key is.
  EXPECT_EQ(services.sent, "Y\r\n");
}

TEST(LineReader, TheTimeOutFollowsAKeptKeyOnItsLineAndEndsTheSession) {
  TextScreen screen;
  LoggedServices services;
  Page page(screen, services);
  LineReader reader(page, services);
  // One key and no return: the next request finds nothing, the wait moves the clock to the
  // deadline, and the read ends by throwing SessionEnd.
  services.keys = {'x'};
  try {
    reader.Read();
    ADD_FAILURE() << "the read returned";
  } catch (const SessionEnd& end) {
    EXPECT_EQ(end.how, VisitEnd::kInputTimeOut);
    EXPECT_EQ(end.status, kExitNormal);
  }
  EXPECT_TRUE(services.released);
  // The message follows the "x" with no line end between them, as the caller's line was still
  // open.
  EXPECT_EQ(services.sent, "xNo input in 5 minutes!  Returning to BBS.");
  EXPECT_TRUE(page.NonStop());
  // The unfinished answer outlives the exception and can still be read from the reader.
  EXPECT_EQ(reader.Answer(), "x");
}

}  // namespace
}  // namespace zq
