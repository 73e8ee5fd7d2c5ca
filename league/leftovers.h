// What a zqleague killed in the middle of its work leaves behind, cleared by the next.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>

namespace zq::league {

// What a zqleague killed in the middle of its work left in `directory`: files written
// beside their final names (NAME.zqXXXXXXXX.tmp), busy flags not yet linked to their
// names (NAME.bsy.PID.new, of a PID that is gone), dead flags moved aside
// (NAME.bsy.XXXXXXXXXXXX.dead) and tables not yet linked (zqleague-tableXXXXXXXX), once
// they are older than `age` (so that another zqleague's work in progress stays).
// Returns how many went.
std::size_t SweepLeftovers(const std::filesystem::path& directory, std::chrono::seconds age);

}  // namespace zq::league
