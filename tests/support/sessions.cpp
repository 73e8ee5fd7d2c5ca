#include "tests/support/sessions.h"

namespace zq::test {

namespace {

std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

void Start(Door& door, const std::string& argument) {
  StartOptions options;
  options.argument = argument;
  door.StartSession(options);
}

}  // namespace

std::vector<std::string> DoorSysLines(const std::map<int, std::string>& changes) {
  std::vector<std::string> lines(21);
  lines[0] = "COM1:";
  lines[1] = "2400";
  lines[2] = "8";
  lines[9] = "John Doe";
  lines[18] = "60";
  lines[19] = "GR";
  for (const auto& [number, text] : changes) {
    if (static_cast<std::size_t>(number) > lines.size()) lines.resize(number);
    lines[static_cast<std::size_t>(number - 1)] = text;
  }
  return lines;
}

void WriteRemoteSetup(const TempDir& dir, const std::vector<std::string>& dropLines) {
  dir.Write("ZQ-3.CFG", CrLfLines({"2", "Test BBS", "Sam", "Sysop", "DOOR.SYS", "NO", "ZQ3BULL.SCR",
                                   "ZQ3BULL.BBS", ""}));
  dir.Write("DOOR.SYS", CrLfLines(dropLines));
}

void StartLocal(Door& door) {
  Start(door, "LOCAL");
}

void StartRemote(FakeMachine& machine, Door& door, const std::vector<std::string>& dropLines) {
  WriteRemoteSetup(machine.dir, dropLines);
  Start(door, "ZQ-3.CFG");
}

}  // namespace zq::test
