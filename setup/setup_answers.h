// The sysop's answers to the set-up questions, exactly as typed. Capitals, colons and
// backslashes are added only where the answers are shown for review or written out.
#pragma once

#include <string>

namespace zq {

inline constexpr const char* kWildcat1 = "Wildcat1";
inline constexpr const char* kWildcat3 = "Wildcat3";
inline constexpr const char* kOtherBbs = "Other";

struct SetupAnswers {
  std::string bbsKind;       // kWildcat1, kWildcat3 or kOtherBbs
  std::string dropFileKind;  // "1" for Wildcat1, "2" otherwise
  std::string bbsName;
  std::string sysopFirstName;
  std::string sysopLastName;
  std::string dropFileDir;
  std::string lockedBaud;  // the rate typed, or "NO"
  std::string bulletinDir;
  std::string bulletinName;
  std::string batchPrefix;  // "DOOR", "LIVE" or whatever else was typed
  std::string doorNumber;
  std::string gameDrive;
  std::string gameDir;
  std::string bbsDrive;
  std::string bbsDir;
  std::string bbsCommand;  // "CAT" for Wildcat1, empty for Wildcat3, typed for Other

  bool UsesCallInfo() const { return bbsKind == kWildcat1; }
  // Answered for a BBS on Linux: the game's directory begins with "/" and both drives are
  // empty. The node script then takes the batch file's place.
  bool LinuxAnswers() const {
    return gameDir.starts_with('/') && gameDrive.empty() && bbsDrive.empty();
  }
  // A Linux game directory with a DOS drive: neither kind of answers, so asked again.
  bool MixedAnswers() const {
    return gameDir.starts_with('/') && (!gameDrive.empty() || !bbsDrive.empty());
  }
};

}  // namespace zq
