// The fixed mission catalogue, the run's target list and the caller's choice.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace zq {

// The keys of a country's three cities, in the order of `CountryEntry::cities`.
inline constexpr std::array<std::string_view, 3> kCityKeys{"1", "2", "3"};

// A country and its three cities. Names are mixed case; the selection screens list them
// in capitals.
struct CountryEntry {
  std::string_view key;
  std::string_view name;
  std::array<std::string_view, 3> cities;
};

inline constexpr std::array<CountryEntry, 3> kCountries{{
    {"1", "Iran", {"Bakhtaran", "Tabriz", "Tehran"}},
    {"2", "Iraq", {"Baghdad", "Basra", "Mosul"}},
    {"3", "Jordan", {"Amman", "Irbid", "Madaba"}},
}};

// The same five targets near every city; the value belongs to the target alone.
struct TargetEntry {
  std::string_view key;
  std::string_view name;
  // What the target list shows (in capitals); only the boss wears quotes, and only there.
  std::string_view listText;
  float value;
};

inline constexpr std::array<TargetEntry, 5> kTargets{{
    {"1", "Airbase", "Airbase", 10000.0f},
    {"2", "Bunker", "Bunker", 500.0f},
    {"3", "Da Boss Man", "\"Da Boss Man\"", 1000000.0f},
    {"4", "Depot", "Depot", 1000.0f},
    {"5", "SAM Launcher", "SAM Launcher", 100.0f},
}};

// The value of the target of that name; 0 for a name that is not in the catalogue.
float TargetValue(std::string_view targetName);

struct TargetList {
  // available[0] is target "1"; nothing is available before ResetTargets.
  std::array<bool, 5> available{};
};

struct MissionChoice {
  std::string countryName;
  std::string cityName;
  std::string targetName;
  float targetValue = 0;
};

}  // namespace zq
