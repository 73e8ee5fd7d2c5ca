// The user this process acts as (its effective user), by name where the system has one:
// "bbs", or "uid 1234".
#pragma once

#include <string>

namespace zq {

std::string EffectiveUserName();

}  // namespace zq
