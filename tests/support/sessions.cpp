/*
 * Puts a door into a session, either from the LOCAL argument alone or from a configuration and
 * drop file written before StartSession runs.
 */
#include "tests/support/sessions.h"

namespace zq::test {

namespace {

void Start(Door& door, const std::string& argument) {
  StartOptions options;
  options.argument = argument;
  door.StartSession(options);
}

}  // namespace

void WriteRemoteSetup(const TempDir& dir, const DoorSys& drop) {
  // DOOR.SYS lands at ConfigFile's default dropPath, as VisitConfig sets only the sysop's first
  // name and the bulletins.
  StartFiles{.config = VisitConfig(), .drop = drop}.WriteInto(dir);
}

void StartLocal(Door& door) {
  Start(door, "LOCAL");
}

void StartRemote(FakeMachine& machine, Door& door, const DoorSys& drop) {
  WriteRemoteSetup(machine.dir, drop);
  Start(door, "ZQ-3.CFG");
}

void StartFrom(FakeMachine& machine, Door& door, const StartFiles& files,
               const StartOptions& options) {
  files.WriteInto(machine.dir);
  door.StartSession(options);
  machine.Line().sent.clear();
}

}  // namespace zq::test
