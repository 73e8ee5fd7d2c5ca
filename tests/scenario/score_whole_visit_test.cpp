// A whole visit on the shipped data, from the title page to the closing page.
#include <gtest/gtest.h>

#include <fstream>

#include "scores/bulletins.h"
#include "scores/screens.h"
#include "tests/support/sessions.h"

namespace zq::test {
namespace {

std::string Shipped(const std::string& name) {
  std::ifstream in(std::string(ZQ_SOURCE_DIR) + "/data/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(WholeVisitTest, TitleGreetingPagesQuitFromTheSelectionAndTheClosingPage) {
  FakeMachine machine;
  Door door{machine.Machine()};
  machine.dir.Write("ZQ-3.SCO", Shipped("ZQ-3.SCO"));
  machine.dir.Write("ZQ-3.TXT", Shipped("ZQ-3.TXT"));
  WriteRemoteSetup(machine.dir, DoorSysLines());
  // Title, greeting; the instructions with a prompt after every 12 of their lines; the
  // scores; a game quit at the first selection prompt; "y" for the scores; the closing page.
  machine.Line().Type("\r\r");
  machine.Line().Type("3\r\r\r\r\r\r");
  machine.Line().Type("2\r\r");
  machine.Line().Type("1\rQ\r");
  machine.Line().Type("y\r\r\r");

  EXPECT_EQ(RunGame(door, {"ZQ-3.CFG"}, {TitleScreen}), kExitNormal);

  EXPECT_TRUE(machine.Line().incoming.empty());
  EXPECT_EQ(machine.dir.Read("ZQ-3.SCO"), "\"\",0\r\n\"John Doe\",0,\"05-14-1992\"\r\n");
  const ScoreTable saved{"", 0, {{"John Doe", 0, "05-14-1992"}}};
  EXPECT_EQ(machine.dir.Read("ZQ3BULL.SCR"), ColourBulletin(saved, door.Session().ColourTable));
  EXPECT_EQ(machine.dir.Read("ZQ3BULL.BBS"), PlainBulletin(saved));
  const std::string& sent = machine.Line().sent;
  EXPECT_NE(sent.find("Returning to \x1b[34;40m\xAE\x1b[32;40mTest BBS"), std::string::npos);
  EXPECT_TRUE(sent.ends_with("\xAF\r\n")) << sent.substr(sent.size() - 200);
  EXPECT_FALSE(machine.dir.Exists("DPERR.LOG"));
}

}  // namespace
}  // namespace zq::test
