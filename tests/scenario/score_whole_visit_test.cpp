// A whole visit on the shipped data, from the title page to the closing page.
#include <gtest/gtest.h>

#include <fstream>

#include "game/screens.h"
#include "game/visit_log.h"
#include "scores/bulletins.h"
#include "tests/support/sessions.h"

namespace zq::test {
namespace {

std::string Shipped(const std::string& name) {
  // Binary mode keeps the carriage returns, which matter because the score file is compared byte
  // for byte. A file that cannot be opened gives an empty string.
  std::ifstream in(std::string(ZQ_SOURCE_DIR) + "/data/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(WholeVisitTest, TitleGreetingPagesQuitFromTheSelectionAndTheClosingPage) {
  FakeMachine machine;
  Door door{machine.Machine()};
  // The visit works on copies in the machine's own directory, so saving does not touch the shipped
  // data.
  machine.dir.Write("ZQ-3.SCO", Shipped("ZQ-3.SCO"));
  machine.dir.Write("ZQ-3.TXT", Shipped("ZQ-3.TXT"));
  WriteRemoteSetup(machine.dir);
  // Title, greeting; the instructions with a prompt after every 12 of their lines; the
  // scores; a game quit at the first selection prompt; "y" for the scores; the closing page.
  machine.Line().Type("\r\r");
  machine.Line().Type("3\r\r\r\r\r\r");
  machine.Line().Type("2\r\r");
  machine.Line().Type("1\rQ\r");
  machine.Line().Type("y\r\r\r");

  RunReport report;
  // No stopping screen is given, so the visit has to run through the closing page and return by
  // itself.
  EXPECT_EQ(RunGame(door, {"ZQ-3.CFG"}, {TitleScreen}, &report), kExitNormal);
  EXPECT_EQ(VisitEndText(report), "played");

  EXPECT_TRUE(machine.Line().incoming.empty());
  // Quitting at the first selection still counts as the day's game: the caller is saved with 0
  // points and today's date.
  EXPECT_EQ(machine.dir.Read("ZQ-3.SCO"), "\"\",0\r\n\"John Doe\",0,\"05-14-1992\"\r\n");
  const ScoreTable saved{"", 0, {{"John Doe", 0, "05-14-1992"}}};
  // Both bulletins must come from the same table as the saved file, so they are compared with
  // bulletins made afresh from it.
  EXPECT_EQ(machine.dir.Read("ZQ3BULL.SCR"), ColourBulletin(saved, door.Paging().Colours()));
  EXPECT_EQ(machine.dir.Read("ZQ3BULL.BBS"), PlainBulletin(saved));
  const std::string& sent = machine.Line().sent;
  EXPECT_NE(sent.find("Returning to \x1b[34;40m\xAE\x1b[32;40mTest BBS"), std::string::npos);
  EXPECT_TRUE(sent.ends_with("\xAF\r\n")) << sent.substr(sent.size() - 200);
  EXPECT_FALSE(machine.dir.Exists("DPERR.LOG"));
}

TEST(WholeVisitTest, TheReportSaysHowEachVisitEnded) {
  struct Case {
    const char* what;
    std::string scores;  // ZQ-3.SCO
    std::string typed;
    std::string ended;
  } const cases[] = {
      {"quit at the menu", Shipped("ZQ-3.SCO"), "\r\r4\ry\r", "quit"},
      {"a second game today", "\"\",0\r\n\"John Doe\",10,\"05-14-1992\"\r\n", "\r",
       "refused today"},
      {"no key after the title page", Shipped("ZQ-3.SCO"), "\r", "input time-out"},
      {"no score file", "", "\r", "error 53"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeMachine machine;
    Door door{machine.Machine()};
    // An empty text stands for no file at all, which leads to error 53.
    if (!c.scores.empty()) machine.dir.Write("ZQ-3.SCO", c.scores);
    WriteRemoteSetup(machine.dir);
    machine.Line().Type(c.typed);
    RunReport report;
    RunGame(door, {"ZQ-3.CFG"}, {TitleScreen}, &report);
    EXPECT_EQ(VisitEndText(report), c.ended);
    // Points are those of this visit, not the stored total: the caller refused today has 10 in the
    // file and still reports 0.
    EXPECT_EQ(report.visitPoints, 0);
  }
}

TEST(VisitLog, OneLineSaysWhenWhereWhoHowMuchAndHow) {
  RunReport played;
  played.saved = true;
  played.visitPoints = 2500;
  // The copy keeps the saved mark, and that is what adds "after the game was saved" to the lost
  // carrier.
  RunReport dropped = played;
  dropped.how = VisitEnd::kCarrierLost;
  RunReport failed;
  failed.how = VisitEnd::kErrorTrap;
  failed.failure = {70, 41};
  // Quotes inside the name become \xAE, so the field's closing quote stays unambiguous. The
  // expected literal is split after \xAE because the letters of "Ace" would otherwise be read as
  // more hex digits.
  EXPECT_EQ(VisitLogLine("05-14-1992", "21:07:45", "/srv/bbs/node1", "Joe \"Ace\"", played),
            "05-14-1992 21:07:45 node=/srv/bbs/node1 caller=\"Joe \xAE"
            "Ace\xAE\" points=2500 end=played\n");
  EXPECT_EQ(VisitEndText(dropped), "carrier lost after the game was saved");
  EXPECT_EQ(VisitEndText(failed), "error 70");
}

}  // namespace
}  // namespace zq::test
