// zqleague's configuration: an INI file (read with libinih) naming the league, this
// BBS, the hub, the game's and binkd's directories, the keys and the bulletins.
// Relative paths are taken from the configuration file's directory. Session passwords
// are binkd's business and have no place here.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "league/ftn_address.h"
#include "league/packet.h"

namespace zq::league {

struct MemberConfig {
  FtnAddress address;
  std::string name;
  PublicKey key{};
};

struct LeagueConfig {
  std::string league;
  FtnAddress address;
  std::string bbsName;
  FtnAddress hub;
  std::optional<PublicKey> hubKey;  // a member's toss needs it
  std::filesystem::path keyFile;

  std::filesystem::path gameDirectory;
  std::filesystem::path outbound;
  std::filesystem::path inbound;
  std::filesystem::path bad;  // default: "bad" beside the inbound
  std::filesystem::path store;
  std::filesystem::path log;             // default: zqleague.log in the store
  std::filesystem::path colourBulletin;  // empty: not written
  std::filesystem::path plainBulletin;

  std::vector<MemberConfig> members;  // the hub's list; members may leave it out

  bool IsHub() const { return address == hub; }
  const MemberConfig* Member(const FtnAddress& member) const;
};

// Every failure names the line and says what is wrong.
LeagueConfig ParseLeagueConfig(std::string_view text, const std::filesystem::path& directory);
LeagueConfig LoadLeagueConfig(const std::filesystem::path& path);

}  // namespace zq::league
