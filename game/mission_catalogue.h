// The fixed mission catalogue, the run's target list and the caller's choice.
#pragma once

#include <array>
#include <string>

namespace zq {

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
