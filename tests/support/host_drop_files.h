// The drop files as the BBS programs of today write them for a caller with ANSI, for the
// tests of how the game runs under each.
#pragma once

#include <string>

#include "tests/support/start_files.h"

namespace zq::test {

// The DOOR.SYS lines ENiGMA writes for every caller, whatever the terminal (CR LF, 52 lines).
inline DoorSys EnigmaDoorSys() {
  return {.port = "COM1:",
          .rate = "57600",
          .name = "Erika Tester",
          .minutes = "256",
          .graphics = "GR",
          .screenLength = "25",
          .other = {{4, "1"}, {5, "57600"}, {18, "15360"}, {52, "0"}},
          .lineCount = 52};
}

// ENiGMA's DOOR32.SYS, as seen: handle -1 (the door is started on standard I/O or given
// --connect), the board's name in line 4.
inline Door32Sys EnigmaDoor32Sys() {
  return {.handle = "-1",
          .rate = "115200",
          .software = "Loopback BBS",
          .minutes = "546",
          .node = "1",
          .end = "\r\n"};
}

// Synchronet's extended DOOR.SYS for a native door: LF line ends; line 20 GR for a caller
// with ANSI, NG without.
inline DoorSys SynchronetDoorSys(const std::string& graphics) {
  return {.port = "COM1:",
          .rate = "38400",
          .name = "Erika Tester",
          .minutes = "59",
          .graphics = graphics,
          .screenLength = "24",
          .other = {{4, "1"}, {52, "0"}},
          .lineCount = 52,
          .end = "\n"};
}

inline const std::string kSynchronetSoftware = "Synchronet BBS for Linux Version 3.22a";

// Synchronet's DOOR32.SYS for a socket door: its loopback socket's descriptor in line 2.
inline Door32Sys SynchronetDoor32Sys(const std::string& handle) {
  return {.handle = handle,
          .software = kSynchronetSoftware,
          .userNumber = "1",
          .name = "Erika Tester",
          .alias = "erika",
          .minutes = "59",
          .node = "1"};
}

// WWIV's DOOR.SYS: the port without its colon.
inline DoorSys WwivDoorSys() {
  return {.port = "COM1", .rate = "38400", .name = "ALICE", .minutes = "58", .graphics = "GR"};
}

}  // namespace zq::test
