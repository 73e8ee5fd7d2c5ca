// What stops a zqleague command: one sentence for the sysop and the log. Never holds
// a secret.
#pragma once

#include <stdexcept>
#include <string>

namespace zq::league {

class LeagueFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The files layer's error numbers in words, for a failure about `what`.
std::string FileFailureText(const std::string& what, int number);

}  // namespace zq::league
