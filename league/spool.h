// binkd's side of the league, all of it: files attached in a BinkleyTerm-style outbound
// under the nodes' busy flags, packets taken from the inbound and rejects moved aside,
// and what a killed run left there swept away.
#pragma once

#include "league/busy_flag.h"
#include "league/inbound.h"
#include "league/leftovers.h"
#include "league/outbound.h"
