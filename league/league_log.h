// zqleague's log.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace zq::league {

// Each line with its time appended in one write, and shown on standard error.
class Log {
 public:
  Log(std::filesystem::path file, std::string command, std::FILE* echo);
  void Line(const std::string& text);

 private:
  std::filesystem::path file_;
  std::string command_;
  std::FILE* echo_;
  bool failed_ = false;
};

}  // namespace zq::league
