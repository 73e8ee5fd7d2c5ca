/*
 * Builds the null-terminated argument array that getopt_long scans.
 */
#include "platform/option_words.h"

#include <getopt.h>

namespace zq {

OptionWords::OptionWords(std::string_view program, const std::vector<std::string>& arguments)
    : words_{std::string(program)} {
  words_.insert(words_.end(), arguments.begin(), arguments.end());
  // Taken once words_ is complete, since a later insertion could move the strings.
  for (std::string& word : words_) pointers_.push_back(word.data());
  pointers_.push_back(nullptr);
  optind = 0;
  opterr = 0;
}

}  // namespace zq
