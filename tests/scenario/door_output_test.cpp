// Dual output: the exact bytes the caller receives, the local screen, the order of sends
// and carrier and clear-to-send looks inside the output operations, and paging.
#include <gtest/gtest.h>

#include "tests/scenario/door_scenario.h"
#include "tests/support/screen_picture.h"

namespace zq::test {
namespace {

// Drives a door on the fake machine through its output operations and compares the bytes collected
// for the caller with the local screen, the line count and the pending text. Tests start a
// session, whose start-up bytes are forgotten, call an operation and then look at both sides. The
// collected bytes keep growing, so a test that checks several steps clears them in between. Where
// the drop file varies within a test, each pass builds its own machine and door, because colour
// and paging are settled at the start.
class OutputTest : public DoorScenario {
 protected:
  // Marks every look at carrier or clear-to-send with "|" among the bytes sent, so the order of
  // clear-to-send waits, sends and carrier checks shows in one string.
  void MarkStatusReads() {
    // The hook writes into the same string as the sends, which is what places the marks between
    // them. It stays installed for the rest of the test; clearing the string removes old marks but
    // not the hook.
    machine.Line().onStatusRead = [](FakeLineState& line) { line.sent += '|'; };
  }
};

TEST_F(OutputTest, APositionSendsOnlyTheSequenceAndMovesTheLocalCursor) {
  StartRemote();
  // Taken after the start, so that the comparison below shows that moving the cursor counts as no
  // line.
  const int lines = door.LinesOnPage();
  door.Position(Positioning::kPlain, 20, 1);
  EXPECT_CALLER_BYTES(Sent(), kEsc + "[20;1H");
  EXPECT_EQ(machine.screen.CursorRow(), 20);
  EXPECT_EQ(machine.screen.CursorColumn(), 1);
  EXPECT_EQ(door.LinesOnPage(), lines);
  // Nothing is left pending for the next line end.
  EXPECT_EQ(door.Paging().Pending().control, "");
  EXPECT_FALSE(door.Paging().Pending().open);
}

TEST_F(OutputTest, APrefixedPositionUsesTheTablesEscape) {
  for (const char* mode : {"GR", "NG"}) {
    SCOPED_TRACE(mode);
    FakeMachine fresh;
    Door remote(fresh.Machine());
    DoorSys drop = ScenarioDrop();
    drop.graphics = mode;
    StartFrom(fresh, remote, ShortStart(drop));

    remote.Position(Positioning::kEscapePrefix, 5, 12);
    remote.Position(Positioning::kPlain, 6, 1);
    // With "GR" both positions begin with the escape. With "NG" the prefixed one goes out as bare
    // "[5;12H", because its escape comes from the emptied table, while the plain one carries its
    // own and still sends the full sequence.
    const std::string prefix = std::string(mode) == "GR" ? kEsc : "";
    EXPECT_CALLER_BYTES(fresh.Line().sent, prefix + "[5;12H" + kEsc + "[6;1H");
    // The local cursor has to follow in both modes, even when the caller's sequence went out
    // without its escape.
    remote.Position(Positioning::kEscapePrefix, 7, 3);
    EXPECT_EQ(fresh.screen.CursorRow(), 7);
    EXPECT_EQ(fresh.screen.CursorColumn(), 3);
  }
}

TEST_F(OutputTest, SoundBellRingsTheCallerAndEndsTheLocalLine) {
  StartRemote();
  // Starting away from column 1 makes both effects of the line end visible: the row goes from 10
  // to 11 and the column from 30 back to 1.
  door.Position(Positioning::kPlain, 10, 30);
  Sent().clear();
  door.SoundBell();
  EXPECT_CALLER_BYTES(Sent(), "\x07\r\n");
  // The bell must leave no character on the local screen.
  EXPECT_TRUE(ScreenShows(machine.screen, 1, BlankRows(23)));
  EXPECT_EQ(machine.screen.CursorRow(), 11);
  EXPECT_EQ(machine.screen.CursorColumn(), 1);
}

TEST_F(OutputTest, TextInAColourSetsTheLocalPairAndSendsTheSequence) {
  StartRemote();
  door.Position(Positioning::kPlain, 3, 1);
  Sent().clear();
  door.ShowInColour("Alert", Colour::kBlinkingRed);
  EXPECT_CALLER_BYTES(Sent(), kEsc + "[5;31;40mAlert");
  EXPECT_TRUE(ScreenShows(machine.screen, 1, Stacked({{"", "", "Alert"}, BlankRows(20)})));
  // Pair 25 is red blinking (20) on black, a colour no letter names.
  EXPECT_TRUE(CellsColoured(machine.screen, 3, 1, 5, 20, 0));
  EXPECT_EQ(door.Paging().Pending().text, "");
  EXPECT_EQ(door.Paging().Pending().control, "");

  // Every row of the table: local pair and sequence.
  struct Row {
    // k is the number cast to Colour. The foreground is the local one, where 16 is added for
    // blinking: 18 is 16 + 2, sent as "5;32".
    int k, foreground, background;
    std::string sequence;
  };
  // Local and sent colours are numbered differently, so each row spells out both. Row 31 is 15 on
  // 6 locally, while the caller gets 37 on 43.
  const Row rows[] = {{1, 1, 0, "[0;34;40m"},   {8, 8, 0, "[1;30;40m"},   {15, 15, 0, "[1;37;40m"},
                      {16, 4, 7, "[0;31;47m"},  {22, 8, 3, "[1;40;46m"},  {23, 8, 1, "[1;40;34m"},
                      {24, 8, 2, "[1;40;32m"},  {26, 18, 0, "[5;32;40m"}, {28, 8, 4, "[1;40;41m"},
                      {31, 15, 6, "[1;37;43m"}, {32, 1, 7, "[0;34;47m"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.k);
    Sent().clear();
    door.ShowInColour("x", static_cast<Colour>(row.k));
    EXPECT_CALLER_BYTES(Sent(), kEsc + row.sequence + "x");
    EXPECT_EQ(machine.screen.Foreground(), row.foreground);
    EXPECT_EQ(machine.screen.Background(), row.background);
  }
}

// Graphics mode "NG" empties the caller's colour sequences but must not touch the local colour,
// which still changes to 12.
TEST_F(OutputTest, WithAClearedTableOnlyTheTextIsSent) {
  StartFiles files = ScenarioStart();
  files.drop.graphics = "NG";
  StartWith(files);
  door.ShowInColour("plain", Colour::kLightRed);
  EXPECT_CALLER_BYTES(Sent(), "plain");
  EXPECT_EQ(machine.screen.Foreground(), 12);
}

TEST_F(OutputTest, OrderOfSendsAndRegisterReads) {
  StartRemote();
  MarkStatusReads();
  // Each "|" is a status read: a wait for clear-to-send before each send (the control
  // bytes, empty here, then the text), a carrier check after the output.
  door.EmitLine("Text");
  // Read from the left: a wait before the empty control bytes, a wait before "Text\r", a wait
  // before "\n", then the carrier check. The line end therefore goes out in two sends.
  EXPECT_CALLER_BYTES(Sent(), "||Text\r|\n|");
  EXPECT_EQ(door.Paging().Pending().text, "");

  Sent().clear();
  door.EmitLine("Text", Ending::kNone);
  // Without a line end the separate send of "\n" falls away, and its wait with it.
  EXPECT_CALLER_BYTES(Sent(), "||Text|");
  EXPECT_FALSE(door.Paging().Pending().open);

  // Text in a colour checks the carrier first and sends after.
  Sent().clear();
  door.ShowInColour("Text", Colour::kLightRed);
  // The first mark is the carrier check, the second the wait before the colour sequence, the third
  // the wait before the text. No look follows the text.
  EXPECT_CALLER_BYTES(Sent(), "||" + kColour12 + "|Text");
}

TEST_F(OutputTest, EmitLineCountsLinesUnlessTheLineStaysOpen) {
  StartRemote();
  door.SetLinesOnPage(0);
  door.EndLine();
  door.EndLine();
  // An open line adds nothing, so the count stays at the 2 left by the two line ends before it.
  door.EmitLine({}, Ending::kNone);
  EXPECT_EQ(door.LinesOnPage(), 2);
}

TEST_F(OutputTest, ASendWaitsForClearToSend) {
  StartRemote();
  int reads = 0;
  machine.Line().clearToSend = false;
  // The line refuses until the fifth look, so the send has to keep asking. A send that ignored the
  // signal would pass the byte check but fail the count of waits.
  machine.Line().onStatusRead = [&reads](FakeLineState& line) {
    if (++reads == 5) line.clearToSend = true;
  };
  // The difference is what counts, as start-up may have waited too.
  const int waitsBefore = machine.clock.waits;
  door.EmitLine("go", Ending::kNone);
  EXPECT_CALLER_BYTES(Sent(), "go");
  // It waited between reads rather than spinning.
  EXPECT_GE(machine.clock.waits - waitsBefore, 3);
}

TEST_F(OutputTest, LocalModeSendsNothingAndPagesAt21) {
  StartLocal();
  // The Enter is queued beforehand, so the prompt finds its answer instead of waiting for a key.
  machine.console.Type("\r");
  // Twenty line ends stay one short of the local page of 21; the next one reaches it and raises
  // the prompt.
  for (int i = 0; i < 20; ++i) door.EndLine();
  EXPECT_EQ(door.LinesOnPage(), 20);
  door.EndLine();
  // The page prompt came and took the Enter.
  EXPECT_EQ(door.LinesOnPage(), 0);
  EXPECT_EQ(door.Reader().Answer(), "");
  EXPECT_TRUE(
      ScreenShows(machine.screen, 1,
                  Stacked({BlankRows(21), {"More: (Enter) or (C)ontinue, or (N)onstop?", ""}})));
  EXPECT_CALLER_BYTES(Sent(), "");
  EXPECT_TRUE(machine.opener.openTexts.empty());
}

TEST_F(OutputTest, PagingWithScreenLengthOf24PromptsAfterThe22ndLine) {
  StartRemote();
  door.SetLinesOnPage(0);
  machine.Line().Type("\r");
  for (int i = 1; i <= 21; ++i) door.EmitLine("line " + std::to_string(i));
  EXPECT_EQ(Sent().find("More"), std::string::npos);
  EXPECT_EQ(door.LinesOnPage(), 21);
  Sent().clear();
  door.EmitLine("line 22");
  // The prompt opens with an empty line of its own and shows the keys in colour 10, the rest in
  // colour 15. The last "\r\n" expected below answers the Enter.
  const std::string prompt = "\r\n" + kColour15 + "More: (" + kColour10 + "Enter" + kColour15 +
                             ") or (" + kColour10 + "C" + kColour15 + ")ontinue, or (" + kColour10 +
                             "N" + kColour15 + ")onstop? ";
  EXPECT_CALLER_BYTES(Sent(), "line 22\r\n" + prompt + "\r\n");
  EXPECT_EQ(door.LinesOnPage(), 0);
  // The prompt takes exactly the one Enter queued for it.
  EXPECT_TRUE(machine.Line().incoming.empty());
}

TEST_F(OutputTest, NoScreenLengthNeverPages) {
  // An empty value, 0 and 1 all have to turn paging off. A hundred line ends are far more than the
  // 22 that page a 24-line screen.
  for (const char* length : {"", "0", "1"}) {
    SCOPED_TRACE(length);
    FakeMachine fresh;
    Door remote(fresh.Machine());
    DoorSys drop = ScenarioDrop();
    drop.screenLength = length;
    StartFrom(fresh, remote, ShortStart(drop));
    for (int i = 0; i < 100; ++i) remote.EndLine();
    EXPECT_EQ(fresh.Line().sent.find("More"), std::string::npos);
  }
}

TEST_F(OutputTest, ScreenSteps) {
  StartRemote();
  // One call positions, colours, writes and ends the line, and the bytes must come in that order.
  door.PutItem(Positioning::kPlain, 4, 10, "Item", Colour::kYellow);
  EXPECT_CALLER_BYTES(Sent(), kEsc + "[4;10H" + kColour14 + "Item\r\n");
  EXPECT_TRUE(ScreenShows(machine.screen, 1,
                          Stacked({{"", "", "", "         Item"}, BlankRows(19)}),
                          {"", "", "", ".........EEEE"}));

  Sent().clear();
  // Blanking starts at column 1, not at the item. "Item" fills columns 10 to 13, so twelve blanks
  // cover "Ite" and leave the "m" in column 13.
  door.BlankColumns(Positioning::kEscapePrefix, 4, 12);
  EXPECT_CALLER_BYTES(Sent(), kEsc + "[4;1H" + std::string(12, ' ') + "\r\n");
  EXPECT_TRUE(
      ScreenShows(machine.screen, 1, Stacked({{"", "", "", "            m"}, BlankRows(19)})));

  Sent().clear();
  // This sends the sequence alone, so that what is typed next appears in the colour.
  door.SelectAnswerColour(Colour::kLightCyan);
  EXPECT_CALLER_BYTES(Sent(), kColour11);
  EXPECT_EQ(machine.screen.Foreground(), 11);
}

TEST_F(OutputTest, ClearScreenSendsFormFeedAndDrawsTheStatusLine) {
  StartRemote();
  // Puts something on the screen, so that the blank rows below prove it was cleared.
  door.ShowInColour("old text", Colour::kWhite);
  Sent().clear();
  door.ClearScreen();
  // The caller gets a form feed and a row of 79 blanks in colour 14, but nothing of the status
  // line, which belongs to the local screen.
  EXPECT_CALLER_BYTES(Sent(), "\x0c\r\n" + kColour14 + std::string(79, ' ') + "\r\n");
  // The status rows are 24 and 25, below the 23 rows of the door's text. The 45 is the caller's 46
  // minutes less one.
  EXPECT_TRUE(ScreenShows(
      machine.screen, 1,
      Stacked(
          {BlankRows(23),
           {" Joe Caller                 Korvanth Version 2.0           (2400)           45",
            " [F7]=Chat On                                               [F10]=Return to BBS"}})));
}

}  // namespace
}  // namespace zq::test
