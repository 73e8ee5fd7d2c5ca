// The league packets binkd leaves in its inbound, and what becomes of them.
#pragma once

#include <filesystem>
#include <vector>

namespace zq::league {

// The league packets binkd left in `inbound`: regular files named *.zql, or *.zql.N
// as binkd renames a second file of the same name, in name order.
std::vector<std::filesystem::path> InboundPackets(const std::filesystem::path& inbound);

// Moves a rejected packet into `bad` (created when missing) under its own name, or with
// .1, .2 ... added when that is taken; never overwrites. Returns the new path.
std::filesystem::path MoveToBad(const std::filesystem::path& packet,
                                const std::filesystem::path& bad);

// Removes a tossed packet; a file already gone is no failure.
void RemovePacket(const std::filesystem::path& packet);

}  // namespace zq::league
