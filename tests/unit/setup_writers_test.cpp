/*
 * Checks the exact bytes of the two files the set-up program produces, the door's configuration
 * and the batch file that starts it. Each case takes a fresh copy of one complete set of answers,
 * changes a few of them and compares the whole text, so a changed line end or letter case shows up
 * too.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "setup/file_writers.h"

namespace zq {
namespace {

// A Wildcat 3 set-up as a sysop might type it, in mixed case.
SetupAnswers Wildcat3Answers() {
  SetupAnswers a;
  a.bbsKind = kWildcat3;
  a.dropFileKind = "2";
  a.bbsName = "The Dark Tower";
  a.sysopFirstName = "Jan";
  a.sysopLastName = "de Vries";
  a.dropFileDir = "d:\\wildcat";
  a.lockedBaud = "NO";
  a.bulletinDir = "d:\\bulletin";
  a.bulletinName = "bull12";
  a.batchPrefix = "DOOR";
  a.doorNumber = "5";
  a.gameDrive = "c";
  a.gameDir = "wildcat\\doors\\zq-3";
  a.bbsDrive = "c";
  a.bbsDir = "wildcat";
  a.bbsCommand = "";
  return a;
}

// The last line gets its CR LF as well, so a final "" adds one more bare line end to the bytes.
std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string bytes;
  for (std::string_view line : lines) {
    bytes += line;
    bytes += "\r\n";
  }
  return bytes;
}

struct ConfigCase {
  const char* name;
  // Edits the case's own copy of the answers, so no change carries over to the next case.
  std::function<void(SetupAnswers&)> change;
  std::string bytes;
};

TEST(ConfigFileBytes, EightLinesAndAnEmptyNinthByteForByte) {
  // Paths are the typed directory, a backslash and the file name, put in capitals; the BBS name,
  // the sysop's names and the locked rate stay as typed. Since the backslash is added regardless,
  // an empty directory gives "\DOOR.SYS" and "e:\bulls\" gives two in a row. The byte 81 stays as
  // it is while the letters around it become capitals.
  const ConfigCase cases[] = {
      {"wildcat3 as typed, bulletin path and name in capitals", [](SetupAnswers&) {},
       Lines({"2", "The Dark Tower", "Jan", "de Vries", "D:\\WILDCAT\\DOOR.SYS", "NO",
              "D:\\BULLETIN\\BULL12.SCR", "D:\\BULLETIN\\BULL12.BBS", ""})},
      {"other with c:\\pcb",
       [](SetupAnswers& a) {
         a.bbsKind = kOtherBbs;
         a.dropFileDir = "c:\\pcb";
       },
       Lines({"2", "The Dark Tower", "Jan", "de Vries", "C:\\PCB\\DOOR.SYS", "NO",
              "D:\\BULLETIN\\BULL12.SCR", "D:\\BULLETIN\\BULL12.BBS", ""})},
      {"wildcat1 reads CALLINFO.BBS; locked rate kept as typed; small-letter name kept",
       [](SetupAnswers& a) {
         a.bbsKind = kWildcat1;
         a.dropFileKind = "1";
         a.bbsName = "the dark tower";
         a.lockedBaud = "19200";
       },
       Lines({"1", "the dark tower", "Jan", "de Vries", "D:\\WILDCAT\\CALLINFO.BBS", "19200",
              "D:\\BULLETIN\\BULL12.SCR", "D:\\BULLETIN\\BULL12.BBS", ""})},
      {"nothing is checked: empty path, trailing backslash, odd rate, cp437 bytes",
       [](SetupAnswers& a) {
         a.dropFileDir = "";
         a.bulletinDir = "e:\\bulls\\";
         a.bulletinName = "b\x81lle";
         a.lockedBaud = "fast";
       },
       Lines({"2", "The Dark Tower", "Jan", "de Vries", "\\DOOR.SYS", "fast",
              "E:\\BULLS\\\\B\x81LLE.SCR", "E:\\BULLS\\\\B\x81LLE.BBS", ""})},
  };
  for (const ConfigCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetupAnswers answers = Wildcat3Answers();
    c.change(answers);
    EXPECT_EQ(ConfigFileBytes(answers), c.bytes);
  }
}

struct BatchCase {
  const char* name;
  std::function<void(SetupAnswers&)> change;
  std::string fileName;
  std::string bytes;
};

TEST(BatchFile, NameAndSevenLinesByteForByte) {
  // The file name is prefix, door number and ".BAT", with the prefix's case kept: "x" and "12"
  // give "x12.BAT". Inside the file, drives, directories and the typed command become capitals. A
  // colon is added to whatever drive was typed, so "c" gives "C:" and "d:" gives "D::".
  const BatchCase cases[] = {
      {"wildcat3 ends with an empty seventh line and nothing after it", [](SetupAnswers&) {},
       "DOOR5.BAT",
       "ECHO OFF\r\nC:\r\nCD\\WILDCAT\\DOORS\\ZQ-3\r\nZQ-3 ZQ-3.CFG\r\nC:\r\nCD\\WILDCAT\r\n\r\n"},
      {"wildcat1 restarts with CAT; LIVE and 3 name LIVE3.BAT",
       [](SetupAnswers& a) {
         a.bbsKind = kWildcat1;
         a.bbsCommand = "CAT";
         a.batchPrefix = "LIVE";
         a.doorNumber = "3";
       },
       "LIVE3.BAT",
       Lines({"ECHO OFF", "C:", "CD\\WILDCAT\\DOORS\\ZQ-3", "ZQ-3 ZQ-3.CFG", "C:", "CD\\WILDCAT",
              "CAT"})},
      {"other: the typed command, drives and paths in capitals; a typed prefix kept as typed",
       [](SetupAnswers& a) {
         a.bbsKind = kOtherBbs;
         a.bbsCommand = "board /n1";
         a.batchPrefix = "x";
         a.doorNumber = "12";
         a.gameDrive = "d:";
         a.gameDir = "doors\\zq";
         a.bbsDrive = "e";
         a.bbsDir = "pcb";
       },
       "x12.BAT",
       Lines({"ECHO OFF", "D::", "CD\\DOORS\\ZQ", "ZQ-3 ZQ-3.CFG", "E:", "CD\\PCB", "BOARD /N1"})},
  };
  for (const BatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetupAnswers answers = Wildcat3Answers();
    c.change(answers);
    // The name is compared apart from the contents because it does not appear in them.
    EXPECT_EQ(BatchFileName(answers), c.fileName);
    EXPECT_EQ(BatchFileBytes(answers), c.bytes);
  }
}

}  // namespace
}  // namespace zq
