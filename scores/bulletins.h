// The two score bulletins the BBS shows its callers: one with colour sequences, one plain.
#pragma once

#include <array>
#include <string>

#include "scores/score_table.h"

namespace zq {

// The five colour entries the coloured bulletin is written with; they replace those of
// the session's table and stay in force for the rest of the visit.
void ReplaceBulletinColours(std::array<std::string, 33>& colourTable);

// The bulletins' bytes, each line ended CR LF. `colourTable` holds the replaced entries.
std::string ColourBulletin(const ScoreTable& table, const std::array<std::string, 33>& colourTable);
std::string PlainBulletin(const ScoreTable& table);

}  // namespace zq
