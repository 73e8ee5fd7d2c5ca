// A command line as getopt_long takes it. getopt_long permutes the words it is given and
// keeps its place in the C library, so each parse gets a copy of the words and a fresh
// start of the scan, which leaves the caller's vector and any later parse unaffected.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zq {

class OptionWords {
 public:
  // `arguments` without the program's name, which comes first in the copy. Starts the
  // scan afresh, with getopt's own messages off: the parsers say what is wrong.
  OptionWords(std::string_view program, const std::vector<std::string>& arguments);
  OptionWords(const OptionWords&) = delete;
  OptionWords& operator=(const OptionWords&) = delete;

  int Count() const { return static_cast<int>(words_.size()); }
  char** Vector() { return pointers_.data(); }
  // Word `i`, the program's name being word 0.
  const std::string& operator[](int i) const { return words_[static_cast<std::size_t>(i)]; }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

}  // namespace zq
