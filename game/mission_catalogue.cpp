/*
 * Looks up targets in the fixed catalogue by key or by name and keeps the flags of those still
 * open. The flags share the order of kTargets, so one index serves both. ResetTargets must run
 * before a selection, since the flags start false; StrikeTarget then closes targets one by one,
 * ignoring unknown names.
 */
#include "game/mission_catalogue.h"

#include "game/screens.h"

namespace zq {

namespace {

// The list position of a target key "1" to "5", or -1.
int TargetIndexOfKey(std::string_view key) {
  for (std::size_t i = 0; i < kTargets.size(); ++i) {
    if (kTargets[i].key == key) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

float TargetValue(std::string_view targetName) {
  for (const TargetEntry& target : kTargets) {
    if (target.name == targetName) return target.value;
  }
  return 0;
}

void ResetTargets(Game& game) {
  game.targets.available.fill(true);
}

bool IsTargetAvailable(const Game& game, std::string_view targetKey) {
  const int index = TargetIndexOfKey(targetKey);
  return index >= 0 && game.targets.available[static_cast<std::size_t>(index)];
}

void StrikeTarget(Game& game, std::string_view targetName) {
  for (std::size_t i = 0; i < kTargets.size(); ++i) {
    if (kTargets[i].name == targetName) game.targets.available[i] = false;
  }
}

bool AllTargetsStruck(const Game& game) {
  for (bool available : game.targets.available) {
    if (available) return false;
  }
  return true;
}

}  // namespace zq
