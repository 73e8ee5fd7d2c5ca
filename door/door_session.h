// The session record: everything the door knows about this run, under the names the
// rest of the game uses.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "door/start_info.h"
#include "door/start_options.h"

namespace zq {

struct DoorSession {
  std::string gameTitle = "Korvanth";
  std::string versionText = "Version 2.0";
  // The command line as the session started with it.
  StartOptions options;
  // Its argument in capitals, without the blanks before it: LOCAL or the configuration file.
  std::string commandArgument;
  bool localMode = false;

  // From the configuration file.
  DropKind dropKind = DropKind::kOther;
  std::string bbsName;
  std::string sysopFirstName;
  std::string sysopLastName;
  std::string dropFilePath;
  std::string lockedRate;

  // What the drop file says, whichever its layout.
  StartInfo start;

  // The caller's name as the game shows and keeps it: the drop file's with its control
  // bytes blanked, or SysOp for LOCAL.
  std::string callerName;
};

}  // namespace zq
