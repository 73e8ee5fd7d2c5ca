// The ends of the program: CloseDoor, the error trap and its log, the loss of carrier,
// and what each exit does with the line.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/scenario/door_scenario.h"
#include "tests/support/exit_status.h"
#include "tests/support/screen_picture.h"

namespace zq::test {
namespace {

using ExitsTest = DoorScenario;

// The same words are checked twice, as the bytes sent to the caller and as the local screen. The
// bytes 0xAE and 0xAF are the code page 437 forms of the « and » that the screen check spells out.
TEST_F(ExitsTest, CloseDoorTextsAndLineOrder) {
  StartRemote();
  // The text opens with a line end, so from row 10 it lands on row 11: ten blank rows, the
  // message, and twelve more make 23.
  machine.screen.MoveCursor(10, 1);
  EXPECT_EQ(ExitStatusOf([&] { door.CloseDoor(); }), kExitNormal);
  EXPECT_CALLER_BYTES(Sent(), "\r\n" + kColour15 + "\xae " + kColour9 +
                                  "Closing Door and Returning to " + kColour12 + "BBS" + kColour9 +
                                  " ...." + kColour15 + " \xaf\r\n");
  // On the row below the cursor's, each blank in the colour of the part it belongs to.
  EXPECT_TRUE(ScreenShows(
      machine.screen, 1,
      Stacked(
          {BlankRows(10), {Cp437("« Closing Door and Returning to BBS .... »")}, BlankRows(12)}),
      Stacked({BlankRows(10), {"FF999999999999999999999999999999CCC99999FF"}})));
  // The exact list shows that the line was closed once, not merely that it ended up closed.
  EXPECT_EQ(machine.Line().events, (std::vector<std::string>{"open", "close"}));
  EXPECT_FALSE(door.LineOpen());
}

// Errors 62 and 75 have no message of their own and get just the general ones, on the line and on
// the screen alike.
TEST_F(ExitsTest, ErrorTrapMessagesAndLogLine) {
  struct Case {
    int number, location;
    std::string message;  // empty: only the general messages
    std::string errorLine;
  };
  const Case cases[] = {
      {53, 0, "File not found", "Error  53 in line  0"},
      {57, 31, "Comm Port I/O Error", "Error  57 in line  31"},
      {64, 10, "Bad file name specified", "Error  64 in line  10"},
      {70, 41, "Permission denied", "Error  70 in line  41"},
      {62, 10, "", "Error  62 in line  10"},
      {75, 44, "", "Error  75 in line  44"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    FakeMachine fresh;
    Door remote(fresh.Machine());
    // The log line takes its time of day from this clock, which otherwise stands at noon.
    fresh.clock.Set(21, 7, 45);
    StartFrom(fresh, remote, ShortStart());
    // The trap writes from the cursor on, so the expected rows start at row 1 only if the cursor
    // does.
    fresh.screen.MoveCursor(1, 1);

    EXPECT_EQ(ExitStatusOf([&] { remote.ErrorTrap(c.number, c.location); }), kExitErrorTrap);

    // The whole file is compared, so one trap must write exactly one line. The log has a single
    // blank before each number where the screen has two.
    EXPECT_EQ(fresh.dir.Read("DPERR.LOG"), "Korvanth ERROR " + std::to_string(c.number) +
                                               " at line " + std::to_string(c.location) +
                                               " on 05-14-1992 at 21:07:45\r\n");
    // Without a message its line end goes too, so the caller gets no empty first line.
    const std::string first = c.message.empty() ? "" : c.message + "\r\n";
    EXPECT_CALLER_BYTES(fresh.Line().sent, first + kTrapNotice + "\r\n" + c.errorLine + "\r\n\r\n" +
                                               kColour15 + kClosingDoor + "\r\n");
    std::vector<std::string> rows;
    if (!c.message.empty()) rows.push_back(c.message);
    // With a message there are five rows and 18 blank ones, without it four and 19; both come to
    // 23.
    rows.insert(rows.end(), {kTrapNotice, c.errorLine, "", kClosingDoor});
    EXPECT_TRUE(ScreenShows(fresh.screen, 1, Stacked({rows, BlankRows(23 - rows.size())})));
    // The trap has turned the wait for clear-to-send off, so that its texts cannot be held up by a
    // line that is stuck.
    EXPECT_FALSE(remote.Line().WaitsForClearToSend());
    EXPECT_EQ(fresh.Line().events, (std::vector<std::string>{"open", "close"}));
  }
}

// The log is added to and not written anew. The second door on the same machine plays the next run
// of the program, sharing the directory and the clock.
TEST_F(ExitsTest, DpErrLogKeepsEarlierLines) {
  machine.dir.Write("DPERR.LOG", "Korvanth ERROR 53 at line 0 on 01-02-1991 at 01:02:03\r\n");
  StartLocal();
  EXPECT_EQ(ExitStatusOf([&] { door.ErrorTrap(70, 41); }), kExitErrorTrap);
  Door second(machine.Machine());
  second.StartSession(Arg("LOCAL"));
  machine.clock.Set(12, 0, 5);
  EXPECT_EQ(ExitStatusOf([&] { second.ErrorTrap(99, 0); }), kExitErrorTrap);
  EXPECT_EQ(machine.dir.Read("DPERR.LOG"),
            "Korvanth ERROR 53 at line 0 on 01-02-1991 at 01:02:03\r\n"
            "Korvanth ERROR 70 at line 41 on 05-14-1992 at 12:00:00\r\n"
            "Korvanth ERROR 99 at line 0 on 05-14-1992 at 12:00:05\r\n");
}

TEST_F(ExitsTest, ClearToSendThatNeverComesEndsInTheTrapWhichSendsWithoutWaiting) {
  StartRemote();
  // Withdrawn after start-up, so that the line opens normally and the first wait to fail is that
  // of EmitLine.
  machine.Line().clearToSend = false;
  const double start = machine.clock.now;
  const int status = Run([&] { door.EmitLine("stuck"); });
  EXPECT_EQ(status, kExitErrorTrap);
  // The wait takes a minute of the fake clock. The upper bound leaves under three seconds for the
  // trap, too little for a second wait of that length.
  EXPECT_GE(machine.clock.now, start + 60);
  EXPECT_LT(machine.clock.now, start + 63);
  // The first 28 characters run up to the location and leave out the date and time. Location 32
  // marks the clear-to-send wait, as 31 marks a failed send and 30 a failed open.
  EXPECT_EQ(machine.dir.Read("DPERR.LOG").substr(0, 28), "Korvanth ERROR 57 at line 32");
  // The wait gave up before anything of the line was sent; the trap's texts went out
  // without waiting.
  EXPECT_CALLER_BYTES(Sent(), "Comm Port I/O Error\r\n" + kTrapNotice +
                                  "\r\nError  57 in line  32\r\n\r\n" + kColour15 + kClosingDoor +
                                  "\r\n");
}

TEST_F(ExitsTest, CarrierLostShowsTheMessageLocallyOnly) {
  struct Case {
    std::string bbsName;
    std::vector<std::string> message, colours;  // rows 5 and 6
  };
  // "Carrier Dropped - Returning to " has 31 characters. With the 13 of "Your Computer" that makes
  // 44, centred in 80 columns after (80 - 44) / 2 = 18 blanks. With 60 letters it makes 91, so 49
  // of them fit on the first row and 11 go on to the next. In the colour rows a dot stands for
  // each blank.
  const Case cases[] = {
      {"Your Computer",
       {"                  Carrier Dropped - Returning to Your Computer"},
       {"..................CCCCCCC.CCCCCCC.C.CCCCCCCCC.CC.CCCC.CCCCCCCC"}},
      // Too long to be centred: from column 1, and on into the next row.
      {std::string(60, 'B'),
       {"Carrier Dropped - Returning to " + std::string(49, 'B'), std::string(11, 'B')},
       {"CCCCCCC.CCCCCCC.C.CCCCCCCCC.CC." + std::string(49, 'C'), std::string(11, 'C')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bbsName);
    FakeMachine fresh;
    Door remote(fresh.Machine());
    StartFrom(fresh, remote, ShortStart(ScenarioDrop(), c.bbsName));
    // Drawn so that there is a status line for the loss of carrier to clear.
    remote.DrawStatusLine();
    // Drops what start-up sent, so that the comparison below holds just what follows the loss.
    fresh.Line().sent.clear();
    fresh.Line().carrier = false;

    EXPECT_EQ(ExitStatusOf([&] { remote.EmitLine("hello"); }), kExitNormal);
    // The text still goes out although the carrier is gone; the message about the loss does not
    // follow it to the line.
    EXPECT_CALLER_BYTES(fresh.Line().sent, "hello\r\n");
    // The status line went with the rest of the screen.
    EXPECT_TRUE(ScreenShows(fresh.screen, 1,
                            Stacked({BlankRows(4), c.message, BlankRows(21 - c.message.size())}),
                            Stacked({BlankRows(4), c.colours})));
    EXPECT_FALSE(std::filesystem::exists(fresh.dir.Path() / "DPERR.LOG"));
    EXPECT_EQ(fresh.Line().events, (std::vector<std::string>{"open", "close"}));
  }
}

// Every exit hands the line back once, with its exit status.
TEST_F(ExitsTest, WhatEachExitDoesWithTheLine) {
  // Each run drives a started door to one way of ending. It gets the machine as well, since some
  // ends come about through the clock or the carrier.
  struct Case {
    std::string exit;
    std::function<void(Door&, FakeMachine&)> run;
    int status;
  };
  const Case cases[] = {
      {"CloseDoor", [](Door& d, FakeMachine&) { d.CloseDoor(); }, kExitNormal},
      {"time limit",
       [](Door& d, FakeMachine& m) {
         // Three hours take the clock past the caller's deadline, and EndLine is where the door
         // finds out.
         m.clock.Advance(3 * 3600);
         d.EndLine();
       },
       kExitNormal},
      {"error trap", [](Door& d, FakeMachine&) { d.ErrorTrap(53, 0); }, kExitErrorTrap},
      {"carrier lost",
       [](Door& d, FakeMachine& m) {
         m.Line().carrier = false;
         d.EndLine();
       },
       kExitNormal},
      {"input time-out", [](Door& d, FakeMachine&) { d.ReadCallerLine(); }, kExitNormal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exit);
    FakeMachine fresh;
    Door remote(fresh.Machine());
    StartOnCom2(fresh, remote);

    EXPECT_EQ(ExitStatusOf([&] { c.run(remote, fresh); }), c.status);

    EXPECT_EQ(fresh.Line().events, (std::vector<std::string>{"open", "close"}));
    EXPECT_FALSE(remote.LineOpen());
  }
}

// No line is opened for a local session, so there must be no close either.
TEST_F(ExitsTest, ALocalGameEndsWithoutTouchingALine) {
  StartLocal();
  EXPECT_EQ(ExitStatusOf([&] { door.CloseDoor(); }), kExitNormal);
  EXPECT_TRUE(machine.Line().events.empty());
}

TEST_F(ExitsTest, ALogThatCannotBeWrittenIsSaidLocally) {
  StartRemote();
  // A directory of that name cannot be opened as a file, which makes writing the log fail.
  std::filesystem::create_directory(machine.dir.Path() / "DPERR.LOG");
  machine.screen.MoveCursor(1, 1);
  EXPECT_EQ(ExitStatusOf([&] { door.ErrorTrap(53, 0); }), kExitErrorTrap);
  EXPECT_TRUE(ScreenShows(machine.screen, 1,
                          Stacked({{"File not found", kTrapNotice, "Error  53 in line  0", "",
                                    kClosingDoor, "DPERR.LOG could not be written."},
                                   BlankRows(17)})));
  // The notice about the log is absent here: it is for the local screen, and the caller gets the
  // usual texts.
  EXPECT_CALLER_BYTES(Sent(), "File not found\r\n" + kTrapNotice +
                                  "\r\nError  53 in line  0\r\n\r\n" + kColour15 + kClosingDoor +
                                  "\r\n");
  EXPECT_EQ(machine.Line().events.back(), "close");
}

// The trap's own sends fail as well. They must not start the trap again, so its messages appear
// once on the screen and the line is still closed.
TEST_F(ExitsTest, ALineFailingInsideTheTrapLeavesTheRestToTheLocalScreen) {
  StartRemote();
  machine.Line().failSends = true;
  machine.screen.MoveCursor(1, 1);
  const int status = Run([&] { door.EmitLine("lost"); });
  EXPECT_EQ(status, kExitErrorTrap);
  EXPECT_TRUE(ScreenShows(machine.screen, 1,
                          Stacked({{"lost", "Comm Port I/O Error", kTrapNotice,
                                    "Error  57 in line  31", "", kClosingDoor},
                                   BlankRows(17)})));
  EXPECT_EQ(machine.dir.Read("DPERR.LOG").substr(0, 28), "Korvanth ERROR 57 at line 31");
  EXPECT_EQ(machine.Line().events, (std::vector<std::string>{"open", "close"}));
  EXPECT_FALSE(door.LineOpen());
}

TEST_F(ExitsTest, TheTrapNeverStopsAtAPagePrompt) {
  // The trap's first message reaches the page limit (drop line 21 "24"); nobody may be
  // left to answer a page prompt, and the program must end.
  StartRemote();
  door.SetLinesOnPage(21);
  const double before = machine.clock.now;
  const int status = Run([&] { door.ErrorTrap(kFileNotFound, kAtLoadScoreFile); });
  EXPECT_EQ(status, kExitErrorTrap);
  // The fake clock moves when the door waits, so an unchanged time shows that the trap did not
  // stop for anything.
  EXPECT_EQ(machine.clock.now, before);
  EXPECT_EQ(machine.Line().sent.find("More:"), std::string::npos);
  // These words come after the first message, so the output went on beyond the page limit.
  EXPECT_NE(machine.Line().sent.find("Please Wait \xaf\r\n"), std::string::npos);
}

}  // namespace
}  // namespace zq::test
