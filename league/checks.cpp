/*
 * Tests a parsed packet and stops at the first test it fails, so the signature is checked last,
 * and with the configured key rather than one the packet brings along. An empty verdict lets it
 * through.
 */
#include "league/checks.h"

#include "league/signing.h"
#include "text/text_helpers.h"

namespace zq::league {

Verdict JudgePacket(const LeagueConfig& config, const ReadPacket& read) {
  const Packet& packet = *read.packet;
  const std::string from = FtnAddressText(packet.from);
  if (packet.league != config.league) {
    return {Rejection::kOtherLeague, "league \"" + BlankControlBytes(packet.league) + "\""};
  }
  const PacketKind expected = config.IsHub() ? PacketKind::kScores : PacketKind::kTable;
  if (packet.kind != expected) {
    return {
        Rejection::kWrongKind,
        std::string(packet.kind == PacketKind::kScores ? "scores" : "a table") + " from " + from};
  }
  PublicKey key{};
  if (config.IsHub()) {
    const MemberConfig* member = config.Member(packet.from);
    if (member == nullptr) return {Rejection::kNotMember, from};
    key = member->key;
  } else {
    if (packet.from != config.hub) return {Rejection::kNotMember, from + " is not the hub"};
    // TossCommand turns away a member without hub_key before it judges a packet, so the optional
    // holds a key here.
    key = *config.hubKey;
  }
  if (packet.key != key) return {Rejection::kUnknownKey, from + " key " + HexText(packet.key)};
  if (!VerifySignature(read.body, read.signature, key)) return {Rejection::kBadSignature, from};
  return {};
}

}  // namespace zq::league
