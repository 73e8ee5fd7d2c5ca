// A door on the fake machine, with the files of a start written into its directory:
// the pieces the door's scenario tests share.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "game/game.h"
#include "tests/support/fakes.h"

namespace zq::test {

inline const std::string kEsc = "\x1b";

// A command line of one argument.
inline StartOptions Arg(std::string argument) {
  StartOptions options;
  options.argument = std::move(argument);
  return options;
}

// Lines joined with CR LF, each line ended.
inline std::string CrLfLines(const std::map<int, std::string>& lines, int count) {
  std::string text;
  for (int n = 1; n <= count; ++n) {
    const auto found = lines.find(n);
    text += (found == lines.end() ? std::string() : found->second) + "\r\n";
  }
  return text;
}

// What a session starts from.
struct StartFiles {
  std::string kind = "2";
  std::string bbsName = "Test BBS";
  std::string dropPath = "DOOR.SYS";
  std::string lockedRate = "NO";
  // DOOR.SYS lines by number; written as 21 lines.
  std::map<int, std::string> drop = {{1, "COM1:"}, {2, "2400"}, {3, "8"},  {10, "Joe Caller"},
                                     {19, "46"},   {20, "GR"},  {21, "24"}};
};

// Writes into `dir` a configuration file without the bulletins' lines, naming DOOR.SYS,
// and a DOOR.SYS of these lines: the start of a case on a machine of its own.
inline void WriteShortStart(const TempDir& dir,
                            const std::map<int, std::string>& drop = StartFiles{}.drop,
                            const std::string& bbsName = "Test BBS") {
  dir.Write("ZQ-3.CFG", "2\r\n" + bbsName + "\r\nAnn\r\nSysop\r\nDOOR.SYS\r\nNO\r\n");
  dir.Write("DOOR.SYS", CrLfLines(drop, 21));
}

// A remote start on COM2: of a machine whose port table holds 0 and 0, so that start-up
// patches both bytes.
inline void StartOnCom2(FakeMachine& machine, Door& door) {
  machine.portTable.bytes = {{2, 0}, {3, 0}};
  StartFiles files;
  files.drop[1] = "COM2:";
  WriteShortStart(machine.dir, files.drop);
  door.StartSession(Arg("ZQ-3.CFG"));
}

class DoorScenario : public ::testing::Test {
 protected:
  void WriteFiles(const StartFiles& files) {
    machine.dir.Write("ZQ-3.CFG", files.kind + "\r\n" + files.bbsName + "\r\nAnn\r\nSysop\r\n" +
                                      files.dropPath + "\r\n" + files.lockedRate +
                                      "\r\nC:\\BBS\\ZQ3.SCR\r\nC:\\BBS\\ZQ3.BBS\r\n\r\n");
    machine.dir.Write(files.dropPath, CrLfLines(files.drop, 21));
  }
  // A file-name start; what start-up sent is forgotten.
  void StartWith(const StartFiles& files) {
    WriteFiles(files);
    door.StartSession(Arg("ZQ-3.CFG"));
    machine.Line().sent.clear();
  }
  void StartRemote() { StartWith(StartFiles{}); }
  void StartLocal() { door.StartSession(Arg("LOCAL")); }

  // Runs `body` as the run loop does: a failure goes to the error trap. The exit status.
  int Run(const std::function<void()>& body) {
    return ExitStatusOf([&] {
      try {
        body();
      } catch (const RuntimeFailure& failure) {
        door.ErrorTrap(failure.number, failure.location);
      }
    });
  }

  // A screen row without its trailing blanks.
  std::string Row(int row) const {
    std::string text = machine.screen.RowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  std::string& Sent() { return machine.Line().sent; }
  DoorSession& S() { return door.Session(); }

  FakeMachine machine;
  Door door{machine.Machine()};
};

}  // namespace zq::test
