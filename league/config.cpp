/*
 * Turns INI text into a checked LeagueConfig in two passes. In the first, inih hands each key to
 * Take, which refuses unknown sections, unknown keys and repeats, and gathers the rest as plain
 * strings in a Collected. In the second, a Reader looks values up there and converts them to
 * addresses, keys, names and paths. The hub's address is read before the member sections, because
 * those are checked against it. A problem in either pass ends as a LeagueFailure, so no
 * half-filled configuration is returned.
 */
#include "league/config.h"

#include <ini.h>

#include <map>
#include <set>

#include "league/failure.h"
#include "league/league_files.h"
#include "text/text_helpers.h"

namespace zq::league {

namespace {

namespace fs = std::filesystem;

// The trailing space is part of the prefix, so [member] alone is an unknown section.
constexpr std::string_view kMemberSection = "member ";
// Room for kMaxMembers sections with comments.
constexpr std::size_t kMaxConfigBytes = 16 * 1024 * 1024;

// What the first pass leaves for the second: unconverted strings, plus the first complaint, since
// a callback called from C reports failure only by its return value.
struct Collected {
  // section -> key -> value, and the order in which member sections came.
  std::map<std::string, std::map<std::string, std::string>> values;
  std::vector<std::string> memberSections;
  std::string firstError;
};

// KeysOf picks these by index and Take recognises a member section by the address of the last one,
// so order matters: league, bbs, paths, member.
const std::set<std::string> kKeys[] = {
    {"name", "hub", "hub_key"},
    {"address", "name", "key_file"},
    {"game", "outbound", "inbound", "bad", "store", "log", "colour_bulletin", "plain_bulletin"},
    {"name", "key"},
};

const std::set<std::string>* KeysOf(std::string_view section) {
  if (section == "league") return &kKeys[0];
  if (section == "bbs") return &kKeys[1];
  if (section == "paths") return &kKeys[2];
  if (section.substr(0, kMemberSection.size()) == kMemberSection) return &kKeys[3];
  return nullptr;
}

// The inih callback, run once per key; 0 marks the line as bad and 1 accepts it.
int Take(void* user, const char* section, const char* name, const char* value) {
  auto& collected = *static_cast<Collected*>(user);
  const auto fail = [&](const std::string& what) {
    // Parsing may go on after a bad line, so a later complaint must not replace the first.
    if (collected.firstError.empty()) collected.firstError = what;
    return 0;
  };
  const std::set<std::string>* keys = KeysOf(section);
  if (keys == nullptr) return fail("unknown section [" + std::string(section) + "]");
  if (keys->count(name) == 0) {
    return fail("unknown key " + std::string(name) + " in [" + std::string(section) + "]");
  }
  auto& values = collected.values[section];
  // Unknown keys were refused above, so an empty map means this is the section's first key. That
  // lists each member section once, even if its header is repeated further down.
  if (values.empty() && KeysOf(section) == &kKeys[3]) {
    collected.memberSections.push_back(section);
  }
  if (!values.emplace(name, value).second) {
    return fail(std::string(name) + " twice in [" + std::string(section) + "]");
  }
  return 1;
}

// Typed lookups over the collected strings. Each failure names the key and its section, as in "hub
// in [league] is missing".
class Reader {
 public:
  Reader(const Collected& collected, fs::path directory)
      : collected_(collected), directory_(std::move(directory)) {}

  std::optional<std::string> Optional(const std::string& section, const std::string& key) const {
    const auto found = collected_.values.find(section);
    if (found == collected_.values.end()) return std::nullopt;
    const auto value = found->second.find(key);
    // A key with nothing after the equals sign counts as absent, so "log =" gives the default and
    // "game =" is reported missing.
    if (value == found->second.end() || value->second.empty()) return std::nullopt;
    return value->second;
  }
  std::string Required(const std::string& section, const std::string& key) const {
    auto value = Optional(section, key);
    if (!value) throw LeagueFailure(Where(section, key) + " is missing");
    return *value;
  }
  FtnAddress Address(const std::string& section, const std::string& key) const {
    const auto address = ParseFtnAddress(Required(section, key));
    if (!address) {
      throw LeagueFailure(Where(section, key) +
                          " is not an address of the form zone:net/node[.point]");
    }
    return *address;
  }
  PublicKey Key(const std::string& section, const std::string& key) const {
    const auto parsed = ParseHex<32>(Required(section, key));
    if (!parsed) {
      throw LeagueFailure(Where(section, key) + " is not a public key (64 hex digits from keygen)");
    }
    return *parsed;
  }
  std::string Name(const std::string& section, const std::string& key) const {
    std::string name = Required(section, key);
    // Required has already ruled out the empty name. A name that blanking would alter contains
    // control bytes and is refused, not silently changed.
    if (name.size() > kMaxNameBytes || BlankControlBytes(name) != name) {
      throw LeagueFailure(Where(section, key) + " must be 1 to " + std::to_string(kMaxNameBytes) +
                          " bytes without control characters");
    }
    return name;
  }
  fs::path Path(const std::string& section, const std::string& key) const {
    return Resolved(Required(section, key));
  }
  fs::path OptionalPath(const std::string& section, const std::string& key) const {
    const auto value = Optional(section, key);
    return value ? Resolved(*value) : fs::path();
  }

  static std::string Where(const std::string& section, const std::string& key) {
    return key + " in [" + section + "]";
  }

 private:
  fs::path Resolved(const std::string& value) const {
    fs::path path = fs::path(value).lexically_normal();
    // With the directory /etc/zq, "../in/" becomes /etc/in/ here and /etc/in below. An absolute
    // value keeps its own root.
    if (path.is_relative()) path = (directory_ / path).lexically_normal();
    // "dir/" and "dir" are one directory.
    if (!path.has_filename() && path.has_parent_path() && path != path.root_path()) {
      path = path.parent_path();
    }
    return path;
  }

  // Held by reference, so the Collected must outlive the Reader.
  const Collected& collected_;
  fs::path directory_;
};

}  // namespace

// Null when the address is not listed. The pointer goes into the members vector, so adding a
// member may invalidate it.
const MemberConfig* LeagueConfig::Member(const FtnAddress& member) const {
  for (const MemberConfig& candidate : members) {
    if (candidate.address == member) return &candidate;
  }
  return nullptr;
}

LeagueConfig ParseLeagueConfig(std::string_view text, const fs::path& directory) {
  Collected collected;
  // A string_view need not end in a NUL, which ini_parse_string relies on.
  const std::string terminated(text);
  const int status = ini_parse_string(terminated.c_str(), Take, &collected);
  if (status != 0) {
    std::string what = collected.firstError.empty()
                           ? "not a line of the form key = value or [section]"
                           : collected.firstError;
    throw LeagueFailure("line " + std::to_string(status) + ": " + what);
  }
  const Reader reader(collected, directory);
  LeagueConfig config;
  config.league = reader.Required("league", "name");
  if (!IsLeagueName(config.league)) {
    throw LeagueFailure("name in [league] must be 1 to " + std::to_string(kMaxLeagueNameBytes) +
                        " printable ASCII characters");
  }
  config.hub = reader.Address("league", "hub");
  config.address = reader.Address("bbs", "address");
  config.bbsName = reader.Name("bbs", "name");
  config.keyFile = reader.Path("bbs", "key_file");
  // A member makes its own key before it learns the hub's, so only toss needs this.
  if (!config.IsHub() && reader.Optional("league", "hub_key")) {
    // A hub_key in the hub's own file is left unread, so it is not checked either.
    config.hubKey = reader.Key("league", "hub_key");
  }

  config.gameDirectory = reader.Path("paths", "game");
  config.outbound = reader.Path("paths", "outbound");
  config.inbound = reader.Path("paths", "inbound");
  config.store = reader.Path("paths", "store");
  config.bad = reader.OptionalPath("paths", "bad");
  // An inbound of /bbs/in gives /bbs/bad. This relies on Resolved having dropped a trailing slash,
  // or parent_path would give the inbound itself.
  if (config.bad.empty()) config.bad = config.inbound.parent_path() / "bad";
  config.log = reader.OptionalPath("paths", "log");
  if (config.log.empty()) config.log = config.store / "zqleague.log";
  config.colourBulletin = reader.OptionalPath("paths", "colour_bulletin");
  config.plainBulletin = reader.OptionalPath("paths", "plain_bulletin");
  // Checked after the default is filled in, because an inbound that is itself named "bad" would
  // make the two equal.
  if (config.bad == config.inbound) throw LeagueFailure("bad in [paths] must not be the inbound");

  for (const std::string& section : collected.memberSections) {
    const std::string addressText = section.substr(kMemberSection.size());
    const auto address = ParseFtnAddress(addressText);
    if (!address) {
      throw LeagueFailure("[" + section + "]: " + addressText +
                          " is not an address of the form zone:net/node[.point]");
    }
    if (*address == config.hub) throw LeagueFailure("[" + section + "]: that is the hub");
    // Headers with identical text were already merged by Take, so this catches different texts
    // that parse to the same address.
    if (config.Member(*address) != nullptr) {
      throw LeagueFailure("[" + section + "] comes twice");
    }
    // Tested before adding, so exactly kMaxMembers are accepted.
    if (config.members.size() == kMaxMembers) {
      throw LeagueFailure("[" + section + "]: a league has at most " + std::to_string(kMaxMembers) +
                          " members");
    }
    config.members.push_back({*address, reader.Name(section, "name"), reader.Key(section, "key")});
  }
  return config;
}

LeagueConfig LoadLeagueConfig(const fs::path& path) {
  std::string text;
  try {
    text = ReadFileBytes(path, kMaxConfigBytes);
  } catch (const LeagueFailure& failure) {
    throw LeagueFailure(std::string(failure.what()) + " (the configuration file)");
  }
  // Made absolute first, since a bare file name has an empty parent and relative paths in the file
  // would then stay relative.
  const fs::path directory = fs::absolute(path).parent_path();
  try {
    return ParseLeagueConfig(text, directory);
  } catch (const LeagueFailure& failure) {
    throw LeagueFailure(path.string() + ": " + failure.what());
  }
}

}  // namespace zq::league
