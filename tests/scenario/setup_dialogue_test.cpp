/*
 * Runs the set-up dialogue from title to farewell on a scripted keyboard, a fake clock and a
 * temporary directory, and compares the screen, the bells, the outcome and the files written. A
 * test queues keys and may add checkpoints; the clock fires them one after another as the dialogue
 * waits for input, and each checkpoint inspects the screen before it types the keys that carry the
 * dialogue on. Checkpoints have to be added before the run starts, because the run places its own
 * stop behind the last of them. The shared key strings are pieces of one complete session, so a
 * test can swap a single piece and keep the rest.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "setup/setup_dialogue.h"
#include "tests/support/fakes.h"
#include "tests/support/screen_picture.h"

namespace zq::test {
namespace {

// Thrown by the clock when the dialogue waits for a key the script does not have.
struct ScriptRanOut {};

// The set-up program on a scripted keyboard, with its files in a temporary directory.
struct SetupRig {
  TextScreen screen;
  ScriptedConsole console;
  FakeClock clock;
  TempDir dir;
  // Built from the directory's path, so dir has to be declared above it: members are initialised
  // in the order of their declaration.
  PosixFiles files{dir.Path()};
  int bells = 0;
  // Declared after everything it is given, for the same reason. The bell callback holds this rig's
  // address, so a rig must stay where it was made and not be copied or moved.
  SetupMachine machine{screen, console, clock, files, [this] { ++bells; }};

  // The checkpoints are placed relative to this moment: the first at start + 1, the second at
  // start + 2 and so on.
  double start = clock.now;
  int checkpoints = 0;
  // Compared with checkpoints at the end of Run, so that a check the dialogue never reached fails
  // the test instead of passing unseen.
  int checksRun = 0;

  // Queues keys at once, ahead of those that the checkpoints type later.
  void Type(std::string_view keys) { console.Type(keys); }
  // When the dialogue has taken every key typed so far and waits for the next one, the
  // check runs on the screen as it stands, and then the keys are typed.
  void WhenWaiting(std::function<void()> check, std::string keys = "") {
    // Counted before it is used, so the first check falls at start + 1 and no two share a moment.
    // The order of the calls is the order of the checks.
    ++checkpoints;
    // The check and its keys are copied into the callback because they run long after this call
    // has returned. What the check itself captured by reference still has to live until Run is
    // over.
    clock.At(start + checkpoints, [this, check, keys] {
      ++checksRun;
      // Comes before the typing, so the check sees the screen as the earlier keys left it. The
      // dialogue may be in the middle of an answer here, not only at the start of a question.
      check();
      console.Type(keys);
    });
  }
  // Runs the dialogue. When it waits for a key after the last check, it stops there, the
  // screen as it was, and nothing comes back.
  std::optional<SetupOutcome> Run(std::string_view keys = "") {
    // Queued before the dialogue starts, so these keys come before those of any checkpoint, even
    // though Run is called last.
    console.Type(keys);
    // One step behind the last checkpoint: with three checks at start + 1 to start + 3 the stop
    // falls at start + 4. A checkpoint added after this call would share that moment or come too
    // late.
    clock.At(start + checkpoints + 1, [] { throw ScriptRanOut{}; });
    // Stays empty when the exception leaves the dialogue before it returns, which is how a test
    // tells a stopped run from a finished one.
    std::optional<SetupOutcome> outcome;
    try {
      outcome = SetupDialogue(machine);
    } catch (const ScriptRanOut&) {
    }
    EXPECT_EQ(checksRun, checkpoints) << "the dialogue ended before every check ran";
    return outcome;
  }

  // Rows and columns count from 1. A prompt of 25 characters followed by a space leaves the cursor
  // in column 27.
  void ExpectCursor(int row, int column) const {
    EXPECT_EQ(screen.CursorRow(), row);
    EXPECT_EQ(screen.CursorColumn(), column);
  }
  // Names in a set, so the order in which the directory is listed does not matter. Subdirectories
  // are listed too, and a stray file makes an exact comparison fail.
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
};

// Any key is one byte; answers end with CR.
const std::string kAnyKey = " ";
// In the order asked: BBS name, the sysop's first and last names, path of the drop file, locked
// DTE, path of the bulletins and name of the bulletin. N at the locked DTE skips the question
// about the rate, so a Y there needs one answer more.
const std::string kBbsInfo = "My bbs\rJohn\rSmith\rd:\\wildcat\rN\rd:\\bulletin\rbull12\r";
// DOORxx question, its number, drive and path of ZQ-3.EXE, then drive and path of the BBS. Y and 5
// give DOOR5.BAT.
const std::string kBatch = "Y\r5\rc\rwildcat\\doors\\zq-3\rc\rwildcat\r";
// Title key, menu choice 2, the BBS answers, Y at the first review and a key for the screen that
// announces ZQ-3.CFG. It is built from the strings above during start-up, so it has to stay below
// them.
const std::string kToBatchQuestions = kAnyKey + "2\r" + kBbsInfo + "Y\r" + kAnyKey;
// One key each for the screen that announces the batch file, the closing instructions and the
// farewell.
const std::string kAfterBatchReview = kAnyKey + kAnyKey + kAnyKey;

const std::string kWildcat3Config =
    "2\r\nMy bbs\r\nJohn\r\nSmith\r\nD:\\WILDCAT\\DOOR.SYS\r\nNO\r\n"
    "D:\\BULLETIN\\BULL12.SCR\r\nD:\\BULLETIN\\BULL12.BBS\r\n\r\n";
// What kBatch gives: to the door's drive and directory, run the door, then back to the BBS. The
// empty seventh line is where the command that restarts the BBS stands for the other menu choices.
const std::string kWildcat3Batch =
    "ECHO OFF\r\nC:\r\nCD\\WILDCAT\\DOORS\\ZQ-3\r\nZQ-3 ZQ-3.CFG\r\nC:\r\nCD\\WILDCAT\r\n\r\n";

// The BBS type menu on rows 8 to 18: its box in colour 1, its numbers in 12, its choices in
// 11, and the answer typed so far, echoed in 12.
std::vector<std::string> MenuRows(const std::string& answer) {
  return {
      Cp437("                     ╔══════════════════════════════════╗"),
      Cp437("                     ║         BBS CONFIGURATION        ║"),
      Cp437("                     ╠═══╤══════════════════════════════╣"),
      Cp437("                     ║ 1 │ Wildcat Version 1.xx or 2.xx ║"),
      Cp437("                     ╟───┼──────────────────────────────╢"),
      Cp437("                     ║ 2 │ Wildcat Version 3.xx         ║"),
      Cp437("                     ╟───┼──────────────────────────────╢"),
      Cp437("                     ║ 3 │ Other BBS Than Wildcat       ║"),
      Cp437("                     ╚═══╧══════════════════════════════╝"),
      "",
      "                             Enter Your Choice: " + answer,
  };
}
// One character for each column, read as a hexadecimal colour: C is 12 and B is 11. The dots stand
// under blanks, and the answer adds one C for each character typed.
std::vector<std::string> MenuColours(const std::string& answer) {
  return {".....................111111111111111111111111111111111111",
          ".....................1.........AAAAAAAAAAAAAAAAA........1",
          ".....................111111111111111111111111111111111111",
          ".....................1.C.1.BBBBBBBBBBBBBBBBBBBBBBBBBBBB.1",
          ".....................111111111111111111111111111111111111",
          ".....................1.C.1.BBBBBBBBBBBBBBBBBBBB.........1",
          ".....................111111111111111111111111111111111111",
          ".....................1.C.1.BBBBBBBBBBBBBBBBBBBBBB.......1",
          ".....................111111111111111111111111111111111111",
          "",
          ".............................FFFFFFFFFFFFFFFFFF." + std::string(answer.size(), 'C')};
}

// The shortest way through: every question is answered once and accepted, so no bell may ring and
// the report stays empty.
TEST(SetupDialogue, WholeSetUpWritesBothFilesAndEndsOnAClearedScreen) {
  SetupRig rig;
  const auto outcome = rig.Run(kToBatchQuestions + kBatch + "Y\r" + kAfterBatchReview);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->exitStatus, kSetupDone);
  EXPECT_EQ(outcome->report, "");
  EXPECT_EQ(rig.dir.Read("ZQ-3.CFG"), kWildcat3Config);
  EXPECT_EQ(rig.dir.Read("DOOR5.BAT"), kWildcat3Batch);
  // The exact set also shows that no temporary or half-written file is left beside the two.
  EXPECT_EQ(rig.Files(), (std::set<std::string>{"ZQ-3.CFG", "DOOR5.BAT"}));
  EXPECT_EQ(rig.bells, 0);
  // An empty string stands for a blank row, so one for each row of the screen compares all of it.
  EXPECT_TRUE(ScreenShows(rig.screen, 1, std::vector<std::string>(TextScreen::kRows, "")));
  EXPECT_EQ(rig.screen.Foreground(), 3);
  EXPECT_GT(rig.console.shows, 0);
}

// Calls the dialogue directly instead of through Run, because the exception has to come out and
// the test places its own events on the clock.
TEST(SetupDialogue, WaitingForAKeySleepsUntilOneArrives) {
  SetupRig rig;
  // Nothing is queued at the start, so the dialogue already waits at the title when these keys
  // arrive 30 later.
  rig.clock.At(rig.clock.now + 30, [&rig] { rig.console.Type(kAnyKey + "2\r"); });
  // Ends the test at the first BBS question, for which no keys are left. The screen stays as it
  // was then and can be compared below.
  rig.clock.At(rig.clock.now + 100, [] { throw ScriptRanOut{}; });
  EXPECT_THROW(SetupDialogue(rig.machine), ScriptRanOut);
  // A wait for the title's key and one or two at the first BBS question: no spinning.
  EXPECT_GE(rig.clock.waits, 2);
  EXPECT_LE(rig.clock.waits, 3);
  EXPECT_TRUE(ScreenShows(
      rig.screen, 2,
      {"                                   BBS INFO",
       Cp437("                                   ════════"), "", "", "    BBS NAME ===>"},
      {"...................................99999999", "...................................FFFFFFFF",
       "", "", "....AAAAAAAA.FFFF"}));
}

TEST(SetupDialogue, Menu3IsTheSameKindAs2WithAnotherExampleAndABbsCommandQuestion) {
  struct Case {
    std::string menu;
    std::string exampleRow;  // row 13, under the drop file's label
    // Left empty for choice 2, so the Y that follows goes straight to the review. For choice 3
    // these keys answer the command question first.
    std::string commandKeys;
    // Empty for choice 2, which leaves a blank line. The typed pcboard /n1 is expected in
    // capitals.
    std::string batchLine7;
    // After the BBS's directory, from row nextRow on: the command question for Other, the
    // review otherwise.
    int nextRow;
    std::vector<std::string> next, nextColours;
    // Where the next answer starts: column 30 after the 28 characters of the review's question and
    // a space, column 32 after the 30 of the command's example row.
    int cursorRow, cursorColumn;
  };
  const Case cases[] = {
      {.menu = "2",
       .exampleRow = "    (Ex: D:\\WILDCAT) ===>",
       .nextRow = 2,
       .next = {"                          INFORMATION FOR DOOR5.BAT",
                Cp437("                          ══════════════════════════")},
       .nextColours = {"..........................9999999999999999999999999",
                       "..........................FFFFFFFFFFFFFFFFFFFFFFFFFF"},
       .cursorRow = 12,
       .cursorColumn = 30},
      {.menu = "3",
       .exampleRow = "    (Ex: D:\\PCBOARD) ===>",
       .commandKeys = "pcboard /n1\r",
       .batchLine7 = "PCBOARD /N1",
       .nextRow = 20,
       .next = {"    ENTER THE COMMAND TO CALL BBS", "    (EX: CAT for Wildcat) ===>"},
       .nextColours = {"....AAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "....AAAAAAAAAAAAAAAAAAAAA.FFFF"},
       .cursorRow = 21,
       .cursorColumn = 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("menu " + c.menu);
    SetupRig rig;
    rig.Type(kAnyKey + c.menu + "\rMy bbs\rJohn\rSmith\r");
    rig.WhenWaiting(
        [&] {
          EXPECT_TRUE(ScreenShows(rig.screen, 12, {"    PATH TO DOOR.SYS", c.exampleRow},
                                  {"....AAAAAAAAAAAAAAAA", "....AAAAAAAAAAAAAAAA.FFFF"}));
          // Both example paths have the same length, so one column serves both cases: 25
          // characters and a space put the answer in column 27.
          rig.ExpectCursor(13, 27);
        },
        "d:\\wildcat\rN\rd:\\bulletin\rbull12\rY\r" + kAnyKey + kBatch);
    rig.WhenWaiting(
        [&] {
          EXPECT_TRUE(ScreenShows(rig.screen, c.nextRow, c.next, c.nextColours));
          rig.ExpectCursor(c.cursorRow, c.cursorColumn);
        },
        c.commandKeys + "Y\r" + kAfterBatchReview);
    const auto outcome = rig.Run();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(rig.dir.Read("ZQ-3.CFG"), kWildcat3Config);
    // Written out here instead of using kWildcat3Batch, because the last line depends on the case.
    EXPECT_EQ(
        rig.dir.Read("DOOR5.BAT"),
        "ECHO OFF\r\nC:\r\nCD\\WILDCAT\\DOORS\\ZQ-3\r\nZQ-3 ZQ-3.CFG\r\nC:\r\nCD\\WILDCAT\r\n" +
            c.batchLine7 + "\r\n");
  }
}

TEST(SetupDialogue, MenuTakesOnlyExactlyOneTwoOrThreeAndRedrawsOnACleanScreen) {
  SetupRig rig;
  // After the title's key come five refused answers: 4, 1 with a space before it, 01, an empty
  // one, and 1 with a space after it. Blanks are not trimmed and numbers are not worked out, so
  // each one rings the bell once.
  rig.Type(kAnyKey + "4\r 1\r01\r\r1 \r");
  rig.WhenWaiting(
      [&] {
        EXPECT_EQ(rig.bells, 5);
        // The menu stands again, its answer field empty.
        EXPECT_TRUE(ScreenShows(rig.screen, 8, MenuRows(""), MenuColours("")));
        // The prompt takes 48 columns, 29 of them blank, so an empty field has the cursor in
        // column 49.
        rig.ExpectCursor(18, 49);
      },
      "1\rMy bbs\rJohn\rSmith\r");
  // The keys end at the question for the drop file's path, so Run gives nothing back and leaves
  // that question on the screen. Its label names CALLINFO.BBS, which shows that the 1 was taken.
  EXPECT_FALSE(rig.Run());
  EXPECT_EQ(rig.bells, 5);
  EXPECT_TRUE(ScreenShows(rig.screen, 12,
                          {"    PATH TO CALLINFO.BBS", "    (Ex: D:\\WILDCAT) ===>"},
                          {"....AAAAAAAAAAAAAAAAAAAA", "....AAAAAAAAAAAAAAAA.FFFF"}));
}

// Two sessions: the first takes y after one refusal and goes through the rate question, the second
// takes n after three refusals and skips it.
TEST(SetupDialogue, LockedDteTakesExactlyYyNnAndAsksAgainInPlace) {
  const std::string toLocked = kAnyKey + "2\rMy bbs\rJohn\rSmith\rd:\\wildcat\r";
  {
    SetupRig rig;
    rig.Type(toLocked + "yes\r");
    rig.WhenWaiting(
        [&] {
          EXPECT_EQ(rig.bells, 1);
          // Asked again at the same place; the refused answer is typed over, not erased.
          EXPECT_TRUE(ScreenShows(rig.screen, 15, {"    LOCKED DTE (Y/N) ===> yes", "", ""},
                                  {"....AAAAAAAAAAAAAAAA.FFFF.999"}));
          // Back at the start of the field, on the first letter of the refused answer.
          rig.ExpectCursor(15, 27);
        },
        "y\r");
    rig.WhenWaiting(
        [&] {
          EXPECT_EQ(rig.bells, 1);
          EXPECT_TRUE(ScreenShows(rig.screen, 17, {"    BAUD RATE TO LOCK AT ===>"},
                                  {"....AAAAAAAAAAAAAAAAAAAA.FFFF"}));
          rig.ExpectCursor(17, 31);
        },
        "19200\r");
    rig.WhenWaiting(
        [&] {
          // The bulletin label takes the baud question's row, blanked first; this example
          // fills the columns up to the arrow.
          EXPECT_TRUE(ScreenShows(rig.screen, 17,
                                  {"    PATH TO BULLETINS", "    (Ex: D:\\BULLETIN)===>"},
                                  {"....AAAAAAAAAAAAAAAAA", "....AAAAAAAAAAAAAAAAAFFFF"}));
          rig.ExpectCursor(18, 27);
        },
        "d:\\bulletin\rbull12\rY\r" + kAnyKey + kBatch + "Y\r" + kAfterBatchReview);
    ASSERT_TRUE(rig.Run());
    // The rate stands in the line that holds NO when the DTE is not locked.
    EXPECT_EQ(rig.dir.Read("ZQ-3.CFG"),
              "2\r\nMy bbs\r\nJohn\r\nSmith\r\nD:\\WILDCAT\\DOOR.SYS\r\n19200\r\n"
              "D:\\BULLETIN\\BULL12.SCR\r\nD:\\BULLETIN\\BULL12.BBS\r\n\r\n");
  }
  {
    SetupRig rig;
    // The refused answers are no, Yes and Y with a space before it; n is then taken. That makes
    // three bells, and the capital or small letter makes no difference to the NO in the file.
    const auto outcome = rig.Run(toLocked + "no\rYes\r Y\rn\r" + "d:\\bulletin\rbull12\rY\r" +
                                 kAnyKey + kBatch + "Y\r" + kAfterBatchReview);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(rig.bells, 3);
    EXPECT_EQ(rig.dir.Read("ZQ-3.CFG"),
              "2\r\nMy bbs\r\nJohn\r\nSmith\r\nD:\\WILDCAT\\DOOR.SYS\r\nNO\r\n"
              "D:\\BULLETIN\\BULL12.SCR\r\nD:\\BULLETIN\\BULL12.BBS\r\n\r\n");
  }
}

// Each refused rate fails in its own way: too large a number, one beside the accepted 2400, a
// negative one, a word, and a good rate with a space after it.
TEST(SetupDialogue, ALockedRateTheLineCannotOpenAtIsAskedAgain) {
  // Ends with Y at the locked DTE, so the next answer is the rate.
  const std::string toRate = kAnyKey + "2\rMy bbs\rJohn\rSmith\rd:\\wildcat\rY\r";
  for (const std::string refused : {"99999999999", "2401", "-300", "fast", "2400 "}) {
    SCOPED_TRACE(refused);
    SetupRig rig;
    rig.Type(toRate + refused + "\r");
    rig.WhenWaiting(
        [&] {
          EXPECT_EQ(rig.bells, 1);
          // Asked again with the refused rate still shown.
          EXPECT_TRUE(
              ScreenShows(rig.screen, 17, {"    BAUD RATE TO LOCK AT ===> " + refused},
                          {"....AAAAAAAAAAAAAAAAAAAA.FFFF." + std::string(refused.size(), '9')}));
          // The cursor waits on the first character of the refused rate, not behind it.
          rig.ExpectCursor(17, 31);
        },
        "38400\rd:\\bulletin\rbull12\rY\r" + kAnyKey + kBatch + "Y\r" + kAfterBatchReview);
    // The good rate that follows has to be taken without any trace of the refused one: 38400
    // stands alone in its line.
    ASSERT_TRUE(rig.Run());
    EXPECT_EQ(rig.dir.Read("ZQ-3.CFG"),
              "2\r\nMy bbs\r\nJohn\r\nSmith\r\nD:\\WILDCAT\\DOOR.SYS\r\n38400\r\n"
              "D:\\BULLETIN\\BULL12.SCR\r\nD:\\BULLETIN\\BULL12.BBS\r\n\r\n");
  }
}

// A refused locked rate stays where it was typed while the question waits again, so that
// the sysop can read what was not taken, and goes with the first key of the next answer:
// the next one is never read into its digits.
TEST(SetupDialogue, ARefusedLockedRateStaysShownUntilTheNextOneIsTyped) {
  SetupRig rig;
  rig.Type(kAnyKey + "2\rMy bbs\rJohn\rSmith\rd:\\wildcat\rY\r99999999999\r");
  rig.WhenWaiting(
      [&] {
        EXPECT_EQ(rig.bells, 1);
        EXPECT_TRUE(ScreenShows(rig.screen, 17, {"    BAUD RATE TO LOCK AT ===> 99999999999"},
                                {"....AAAAAAAAAAAAAAAAAAAA.FFFF.99999999999"}));
        rig.ExpectCursor(17, 31);
      },
      "3");
  rig.WhenWaiting(
      [&] {
        // The refused rate had eleven digits. The 3 takes the place of the first, and the other
        // ten have to be blank already.
        EXPECT_TRUE(ScreenShows(rig.screen, 17, {"    BAUD RATE TO LOCK AT ===> 3"},
                                {"....AAAAAAAAAAAAAAAAAAAA.FFFF.9.........."}));
      },
      "8400\rd:\\bulletin\rbull12\rY\r" + kAnyKey + kBatch + "Y\r" + kAfterBatchReview);
  const auto outcome = rig.Run();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->exitStatus, kSetupDone);
  EXPECT_EQ(rig.bells, 1);
}

TEST(SetupDialogue, NoAtTheFirstReviewAsksAllBbsInformationAgainButNotTheType) {
  SetupRig rig;
  // Menu choice 1, a full set of answers, and then an x at the review, which is neither yes nor
  // no.
  rig.Type(kAnyKey + "1\r" + kBbsInfo + "x\r");
  rig.WhenWaiting(
      [&] {
        EXPECT_EQ(rig.bells, 1);
        // The refused answer is blanked away and the question asked again.
        EXPECT_TRUE(ScreenShows(rig.screen, 20, {"    ARE THESE CORRECT (Y/N)?"},
                                {"....FFFFFFFFFFFFFFFFFFFFFFFF"}));
        rig.ExpectCursor(20, 30);
      },
      "n\r");
  rig.WhenWaiting(
      [&] {
        // The questions start again on a clean screen.
        EXPECT_TRUE(ScreenShows(
            rig.screen, 2,
            {"                                   BBS INFO",
             Cp437("                                   ════════"), "", "", "    BBS NAME ===>", "",
             "", "", "", "", "", "", "", "", "", "", "", "", ""},
            {"...................................99999999",
             "...................................FFFFFFFF", "", "", "....AAAAAAAA.FFFF"}));
        rig.ExpectCursor(6, 19);
      },
      "Other bbs\rAnn\rLee\re:\\cat\ry\r2400\re:\\bulls\rb1\r");
  // The second set of answers is at its review. It differs from the first in every field, so an
  // old answer that survived would show here or in the file.
  rig.WhenWaiting(
      [&] {
        // Still Wildcat 1: the drop file is CALLINFO.BBS.
        EXPECT_TRUE(ScreenShows(
            rig.screen, 12,
            {"    PATH TO CALLINFO.BBS ===> E:\\CAT\\CALLINFO.BBS", "", "    LOCKED DTE ===> 2400",
             "", "    PATH TO BULLETINS ===> E:\\BULLS", "", "    NAME OF BULLETINS ===> B1"},
            {"....AAAAAAAAAAAAAAAAAAAA.FFFF.9999999999999999999", "", "....AAAAAAAAAA.FFFF.9999",
             "", "....AAAAAAAAAAAAAAAAA.FFFF.99999999", "", "....AAAAAAAAAAAAAAAAA.FFFF.99"}));
      },
      "y\r" + kAnyKey + kBatch + "Y\r" + kAfterBatchReview);
  ASSERT_TRUE(rig.Run());
  EXPECT_EQ(rig.bells, 1);
  EXPECT_EQ(rig.dir.Read("ZQ-3.CFG"),
            "1\r\nOther bbs\r\nAnn\r\nLee\r\nE:\\CAT\\CALLINFO.BBS\r\n2400\r\n"
            "E:\\BULLS\\B1.SCR\r\nE:\\BULLS\\B1.BBS\r\n\r\n");
  // Wildcat 1 restarts with CAT without being asked.
  EXPECT_EQ(rig.dir.Read("DOOR5.BAT"),
            "ECHO OFF\r\nC:\r\nCD\\WILDCAT\\DOORS\\ZQ-3\r\nZQ-3 ZQ-3.CFG\r\nC:\r\nCD\\WILDCAT\r\n"
            "CAT\r\n");
}

// Y and N in either case choose DOOR and LIVE. Any other answer is itself the start of the file's
// name, kept as typed: yes with the number 5 gives yes5.BAT, and no bell rings.
TEST(SetupDialogue, DoorxxAnswerChoosesTheBatchFileName) {
  struct Case {
    std::string answer;
    std::string fileName;
    std::string heading;  // row 2 of the review, in colour 9
  };
  const Case cases[] = {
      {"Y", "DOOR5.BAT", "                          INFORMATION FOR DOOR5.BAT"},
      {"y", "DOOR5.BAT", "                          INFORMATION FOR DOOR5.BAT"},
      {"N", "LIVE5.BAT", "                          INFORMATION FOR LIVE5.BAT"},
      {"n", "LIVE5.BAT", "                          INFORMATION FOR LIVE5.BAT"},
      {"X", "X5.BAT", "                          INFORMATION FOR X5.BAT"},
      {"yes", "yes5.BAT", "                          INFORMATION FOR yes5.BAT"},
  };
  // The check below captures these names, which a lambda may do with structured bindings from
  // C++20 on.
  for (const auto& [answer, fileName, heading] : cases) {
    SCOPED_TRACE(answer);
    SetupRig rig;
    rig.Type(kToBatchQuestions + answer + "\r5\rc\rwildcat\\doors\\zq-3\rc\rwildcat\r");
    rig.WhenWaiting(
        [&] {
          // The heading starts after 26 blanks; the rest of it, however long the file name, has to
          // be in colour 9.
          EXPECT_TRUE(ScreenShows(rig.screen, 2, {heading},
                                  {std::string(26, '.') + std::string(heading.size() - 26, '9')}));
        },
        "Y\r" + kAfterBatchReview);
    ASSERT_TRUE(rig.Run());
    EXPECT_EQ(rig.bells, 0);
    // The name is all that changes: the contents are the same in every case.
    EXPECT_EQ(rig.dir.Read(fileName), kWildcat3Batch);
    EXPECT_EQ(rig.Files(), (std::set<std::string>{"ZQ-3.CFG", fileName}));
  }
}

TEST(SetupDialogue, NoAtTheSecondReviewAsksEveryBatchQuestionAgain) {
  SetupRig rig;
  // A question mark at the second review is refused with a bell, like the x at the first.
  rig.Type(kToBatchQuestions + kBatch + "?\r");
  rig.WhenWaiting(
      [&] {
        EXPECT_EQ(rig.bells, 1);
        EXPECT_TRUE(ScreenShows(rig.screen, 12, {"    ARE THESE CORRECT (Y/N)?"},
                                {"....FFFFFFFFFFFFFFFFFFFFFFFF"}));
      },
      "N\r");
  rig.WhenWaiting(
      [&] {
        // The first batch question on a clean screen, where the review stood.
        EXPECT_TRUE(
            ScreenShows(rig.screen, 2,
                        {"", "", "", "", "    DOES YOUR SYSTEM USE DOORxx.BAT (Y/N) ===>", "", "",
                         "", "", "", ""},
                        {"", "", "", "", "....AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA.FFFF"}));
        rig.ExpectCursor(6, 48);
      },
      "n\r7\rd\rgames\\zq\re\rbbs\rY\r" + kAfterBatchReview);
  ASSERT_TRUE(rig.Run());
  EXPECT_EQ(rig.dir.Read("LIVE7.BAT"),
            "ECHO OFF\r\nD:\r\nCD\\GAMES\\ZQ\r\nZQ-3 ZQ-3.CFG\r\nE:\r\nCD\\BBS\r\n\r\n");
  // No DOOR5.BAT from the first round: the batch file is written only once its review is accepted.
  EXPECT_EQ(rig.Files(), (std::set<std::string>{"ZQ-3.CFG", "LIVE7.BAT"}));
}

// One session with menu choice 3, stopped at screen after screen. The prompt for any key stands on
// row 22 each time, which is why the lists hold so many empty rows before it.
TEST(SetupDialogue, ScreensStandAtTheirRowsColumnsAndColours) {
  SetupRig rig;
  // No key has been typed yet, so the first check sees the title.
  rig.WhenWaiting(
      [&] {
        EXPECT_TRUE(
            ScreenShows(rig.screen, 11,
                        {"                     Set-up Program for Korvanth door game.", "",
                         "             Used to create ZQ-3.CFG and DOORxx or LIVExx.BAT files", "",
                         "", "", "", "", "", "", "", "Press any key to continue..."},
                        {"99999999999999999999999999999999999999999999999999999999999", "",
                         "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", "",
                         "", "", "", "", "", "", "", "FFFFFFAAAAAAAAFFFFFFFFFFF999"}));
      },
      kAnyKey + "3");
  // The 3 was typed without CR, so the menu still stands with the answer echoed. The CR that
  // follows completes it, and A is the BBS name.
  rig.WhenWaiting([&] { EXPECT_TRUE(ScreenShows(rig.screen, 8, MenuRows("3"), MenuColours("3"))); },
                  "\rA\r");
  rig.WhenWaiting(
      [&] {
        EXPECT_TRUE(
            ScreenShows(rig.screen, 3,
                        {"                                   \xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD", "",
                         "", "    BBS NAME ===> A", "", "    SYSOP'S FIRST NAME ===>"},
                        {"...................................FFFFFFFF", "", "",
                         "....AAAAAAAA.FFFF.9", "", "....AAAAAAAAAAAAAAAAAA.FFFF"}));
        rig.ExpectCursor(8, 29);
      },
      "B\rC\rc:\\pcb\rn\rd:\\bulletin\rbull12\r");
  rig.WhenWaiting(
      [&] {
        EXPECT_TRUE(ScreenShows(
            rig.screen, 10,
            {"    SYSOP'S LAST NAME ===> C", "", "    PATH TO DOOR.SYS ===> C:\\PCB\\DOOR.SYS", "",
             "    LOCKED DTE ===> NO", "", "    PATH TO BULLETINS ===> D:\\BULLETIN", "",
             "    NAME OF BULLETINS ===> BULL12"},
            {"....AAAAAAA.AAAA.AAAA.FFFF.9", "", "....AAAAAAAAAAAAAAAA.FFFF.999999999999999", "",
             "....AAAAAA.AAA.FFFF.99", "", "....AAAAAAAAAAAAAAAAA.FFFF.99999999999", "",
             "....AAAA.AA.AAAAAAAAA.FFFF.999999"}));
      },
      "Y\r");
  rig.WhenWaiting(
      [&] {
        EXPECT_TRUE(ScreenShows(rig.screen, 10,
                                {"                               CREATING ZQ-3.CFG", "",
                                 "                               One moment please", "", "", "", "",
                                 "", "", "", "", "", "Press any key to continue..."},
                                {"...............................FFFFFFFF.99999999", "",
                                 "...............................AAAAAAAAAAAAAAAAA", "", "", "", "",
                                 "", "", "", "", "", "FFFFFFAAA.AAA.FF.FFFFFFFF999"}));
      },
      kAnyKey + "n\r12\rc\rzq\rd\rpcb\r");
  rig.WhenWaiting(
      [&] {
        // Answers are echoed as typed, here c, zq, d and pcb. The capitals appear only in the
        // review, as C:\ZQ and D:\PCB.
        EXPECT_TRUE(ScreenShows(
            rig.screen, 10,
            {"    ENTER THE DRIVE FOR ZQ-3.EXE     ===> c", "", "    ENTER THE PATH TO ZQ-3.EXE",
             "    (Ex: WILDCAT\\DOORS\\ZQ-3)   ===> zq", "",
             "    ENTER THE DRIVE FOR THE BBS PROGRAM ===> d", "",
             "    ENTER PATH TO THE BBS PROGRAM", "    (Ex: WILDCAT) ===> pcb"},
            {"....AAAAA.AAA.AAAAA.AAA.AAAAAAAA.....FFFF.9", "", "....AAAAAAAAAAAAAAAAAAAAAAAAAA",
             "....AAAAAAAAAAAAAAAAAAAAAAAA...FFFF.99", "",
             "....AAAAA.AAA.AAAAA.AAA.AAA.AAA.AAAAAAA.FFFF.9", "",
             "....AAAAA.AAAA.AA.AAA.AAA.AAAAAAA", "....AAAAAAAAAAAAA.FFFF.999"}));
      },
      "board\r");
  rig.WhenWaiting(
      [&] {
        EXPECT_TRUE(ScreenShows(
            rig.screen, 2,
            {"                          INFORMATION FOR LIVE12.BAT",
             "                          "
             "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
             "\xCD\xCD\xCD\xCD\xCD",
             "", "", "    PATH TO ZQ-3.EXE     ===> C:\\ZQ", "",
             "    PATH TO THE BBS PROGRAM ===> D:\\PCB", "",
             "    COMMAND TO CALL THE BBS PROGRAM ===> BOARD", "", "    ARE THESE CORRECT (Y/N)?"},
            {"..........................99999999999999999999999999",
             "..........................FFFFFFFFFFFFFFFFFFFFFFFFFF", "", "",
             "....AAAAAAAAAAAAAAAA.....FFFF.99999", "", "....AAAA.AA.AAA.AAA.AAAAAAA.FFFF.999999",
             "", "....AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA.FFFF.99999", "",
             "....FFFFFFFFFFFFFFFFFFFFFFFF"}));
        rig.ExpectCursor(12, 30);
      },
      "Y\r");
  rig.WhenWaiting(
      [&] {
        EXPECT_TRUE(ScreenShows(rig.screen, 10,
                                {"                              CREATING LIVE12.BAT", "",
                                 "                               One moment please"},
                                {"..............................FFFFFFFF.9999999999", "",
                                 "...............................AAAAAAAAAAAAAAAAA"}));
      },
      kAnyKey);
  rig.WhenWaiting(
      [&] {
        EXPECT_TRUE(ScreenShows(
            rig.screen, 6,
            {"    Set up of ZQ-3.CFG and LIVE12.BAT files is complete.  You must",
             "    now move the file LIVE12.BAT to the same directory as Wildcat and",
             "    move the file ZQ-3.CFG into the same directory as ZQ-3.EXE.", "",
             "    Please note that if you are using a BBS OTHER THAN Wildcat, you may have",
             "    to make some minor, cosmetic changes to LIVE12.BAT, in order for",
             "    it to work properly with your BBS.", "", "", "", "", "", "", "", "", "",
             "Press any key to continue..."},
            {"....AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
             "....AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
             "....AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "",
             "....FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
             "....FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
             "....FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", "", "", "", "", "", "", "", "", "",
             "FFFFF.AAA.AAA.FF.FFFFFFFF999"}));
      },
      kAnyKey);
  rig.WhenWaiting(
      [&] {
        EXPECT_TRUE(ScreenShows(
            rig.screen, 3,
            {"            Thank you for choosing a Quillmere Systems door product!",
             "",
             "                                \xDB             \xDB",
             "                                \xDB             \xDB",
             "                                 \xDB           \xDB",
             "                                  \xDB         \xDB",
             "                                   \xDB       \xDB",
             "                                    \xDB\xDC\xDC \xDC\xDC\xDB",
             "                                      \xDB \xDB",
             "                                      \xDB \xDB",
             "                                      \xDB \xDB",
             "                                    \xDC\xDF   \xDF\xDC",
             "                                  \xDC\xDF       \xDF\xDC",
             "                                 "
             "\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF",
             "",
             "    Once you've compared us to the competition...",
             "    The choice becomes QUILLMERE clear!  Quillmere Systems International!",
             "",
             "",
             "Press any key to continue..."},
            {"............FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
             "",
             "................................999999999999999",
             "................................999999999999999",
             ".................................9...........9",
             "..................................9.........9",
             "...................................999999999",
             "....................................9999999",
             "......................................9.9",
             "......................................9.9",
             "......................................999",
             "....................................9999999",
             "..................................99999999999",
             ".................................9999999999999",
             "",
             "....FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
             "....FFFFFFFFFFFFFFFFFFF999999999.FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
             "",
             "",
             ""}));
        // The last prompt blinks in bright white on blue.
        EXPECT_TRUE(CellsColoured(rig.screen, 22, 1, 28, 31, 1));
        // The colours are already back to 3 on 0 while the prompt still waits for its key.
        EXPECT_EQ(rig.screen.Foreground(), 3);
        EXPECT_EQ(rig.screen.Background(), 0);
      },
      kAnyKey);
  ASSERT_TRUE(rig.Run());
  EXPECT_EQ(rig.bells, 0);
}

TEST(SetupDialogue, LineEditorEchoesErasesAndStopsAt255) {
  SetupRig rig;
  // Backspace on an empty answer, DEL and BS taking back, control bytes and special keys
  // ignored, a code page 437 byte kept.
  rig.Type(kAnyKey + "2\r\x08" + "abX\x7f" + "c\x1b\t");
  // These keys have no byte that Type could send, so they are put on the queue directly.
  rig.console.keys.push_back(Key::F7());
  rig.console.keys.push_back(Key::Other());
  // The Z is taken back by BS, which leaves abc and the byte 0x82.
  rig.Type("Z\x08\x82\r");
  // 300 bytes typed: 255 kept, each one past them refused with the bell; the echo runs
  // on at column 1 of the next rows (row 10 is the next question's).
  rig.WhenWaiting(
      [&] {
        EXPECT_TRUE(
            ScreenShows(rig.screen, 6, {"    BBS NAME ===> abc\x82"}, {"....AAAAAAAA.FFFF.9999"}));
        EXPECT_EQ(rig.bells, 0);
      },
      std::string(300, 'n') + "\x08\r");
  rig.WhenWaiting(
      [&] {
        EXPECT_EQ(rig.bells, 45);
        // The label takes 28 of the 80 columns, so 52 bytes fit on row 8 and 80 on row 9. With the
        // 80 on row 10, where the next question now stands, 42 of the 254 are left for row 11.
        EXPECT_TRUE(ScreenShows(
            rig.screen, 8,
            {"    SYSOP'S FIRST NAME ===> " + std::string(52, 'n'), std::string(80, 'n')},
            {"....AAAAAAAAAAAAAAAAAA.FFFF." + std::string(52, '9'), std::string(80, '9')}));
        EXPECT_TRUE(ScreenShows(rig.screen, 11, {std::string(42, 'n')}, {std::string(42, '9')}));
      },
      "Smith\rd:\\wildcat\rN\rd:\\bulletin\rbull12\rY\r" + kAnyKey + kBatch + "Y\r" +
          kAfterBatchReview);
  ASSERT_TRUE(rig.Run());
  EXPECT_EQ(rig.dir.Read("ZQ-3.CFG"), "2\r\nabc\x82\r\n" + std::string(254, 'n') +
                                          "\r\nSmith\r\nD:\\WILDCAT\\DOOR.SYS\r\nNO\r\n"
                                          "D:\\BULLETIN\\BULL12.SCR\r\nD:\\BULLETIN\\BULL12.BBS\r\n"
                                          "\r\n");
}

TEST(SetupDialogue, AConfigurationFileThatCannotBeWrittenStopsTheSetUp) {
  SetupRig rig;
  // A directory of that name stands in the way, so the file cannot be created.
  std::filesystem::create_directory(rig.dir.Path() / "ZQ-3.CFG");
  // The keys end before the batch questions. A set-up that went on in spite of the failure would
  // run out of script and give no outcome.
  const auto outcome = rig.Run(kToBatchQuestions);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->exitStatus, kSetupWriteFailed);
  EXPECT_EQ(outcome->report,
            "ZQ-3.CFG could not be written: Bad file name specified (error 64). Set-up stopped. "
            "Any earlier ZQ-3.CFG is left as it was.");
  // The same sentences as in the report, set on two rows without the report's line of thought
  // being broken: the reason in colour 12, what became of the files in 15.
  EXPECT_TRUE(ScreenShows(rig.screen, 10,
                          {"    ZQ-3.CFG could not be written: Bad file name specified (error 64).",
                           "", "    Set-up stopped. Any earlier ZQ-3.CFG is left as it was."},
                          {"....CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC",
                           "", "....FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"}));
  EXPECT_TRUE(std::filesystem::is_directory(rig.dir.Path() / "ZQ-3.CFG"));
  EXPECT_EQ(rig.Files(), (std::set<std::string>{"ZQ-3.CFG"}));
}

// By the time the batch file fails, ZQ-3.CFG has already been written, so it has to be there in
// full and the report has to say so.
TEST(SetupDialogue, ABatchFileThatCannotBeWrittenLeavesTheConfigurationFile) {
  struct Case {
    std::string prefixKeys;
    std::string report;
  };
  const Case cases[] = {
      // The set-up writes into the current directory only.
      {"..\\up\r", "..\\up5.BAT could not be written: Bad file name specified (error 64)."},
      {"sub/\r", "sub/5.BAT could not be written: Bad file name specified (error 64)."},
      {"c:\r", "c:5.BAT could not be written: Bad file name specified (error 64)."},
      // A directory in the way of the batch file.
      {"Y\r", "DOOR5.BAT could not be written: Bad file name specified (error 64)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefixKeys);
    SetupRig rig;
    // Made in every case, though it is in the way only of the last one, so that the same set of
    // names can be expected below.
    std::filesystem::create_directory(rig.dir.Path() / "DOOR5.BAT");
    const auto outcome = rig.Run(kToBatchQuestions + c.prefixKeys +
                                 "5\rc\rwildcat\\doors\\zq-3\rc\rwildcat\rY\r" + kAnyKey);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->exitStatus, kSetupWriteFailed);
    EXPECT_EQ(outcome->report, c.report + " Set-up stopped. ZQ-3.CFG stays as it was written.");
    EXPECT_TRUE(ScreenShows(
        rig.screen, 10,
        {"    " + c.report, "", "    Set-up stopped. ZQ-3.CFG stays as it was written."},
        {"...." + std::string(c.report.size(), 'C'), "",
         "....FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"}));
    EXPECT_EQ(rig.dir.Read("ZQ-3.CFG"), kWildcat3Config);
    EXPECT_EQ(rig.Files(), (std::set<std::string>{"ZQ-3.CFG", "DOOR5.BAT"}));
    // The first case names a file one directory up, so the parent directory is looked at as well.
    EXPECT_FALSE(std::filesystem::exists(rig.dir.Path().parent_path() / "up5.BAT"));
  }
}

TEST(SetupDialogue, CtrlCGivesUpWithoutWritingFurther) {
  SetupRig rig;
  // Ctrl-C is byte 3 and comes in the middle of the BBS name, without a CR. It ends the dialogue
  // at once instead of being ignored like ESC and tab.
  const auto outcome = rig.Run(kAnyKey + "2\rMy b\x03");
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->exitStatus, kSetupCancelled);
  EXPECT_EQ(outcome->report, "Set-up cancelled. Nothing was written.");
  EXPECT_TRUE(ScreenShows(rig.screen, 10, {"    Set-up cancelled.", "", "    Nothing was written."},
                          {"....CCCCCCCCCCCCCCCCC", "", "....FFFFFFFFFFFFFFFFFFFF"}));
  // Nothing reaches the disk before the first review is accepted, so a set-up given up at the name
  // leaves the directory empty.
  EXPECT_TRUE(rig.Files().empty());
}

}  // namespace
}  // namespace zq::test
