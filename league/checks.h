// Whether a well-formed packet may be taken at all: its league, its kind, its sender,
// the key it names and its signature. What the store must say (sequence, month) comes
// after, in store.h.
#pragma once

#include <optional>
#include <string>

#include "league/config.h"
#include "league/packet.h"

namespace zq::league {

struct Verdict {
  std::optional<Rejection> rejection;
  std::string detail;
};

// `read` is a packet whose fields passed (read.packet is set).
Verdict JudgePacket(const LeagueConfig& config, const ReadPacket& read);

}  // namespace zq::league
