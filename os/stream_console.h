// Keys from a byte stream, such as answers piped or redirected into standard input.
// Every byte is a key as typed, except that an LF straight after a CR is dropped, so a
// line ended with CR LF ends one answer. The end of the stream is a read past the end
// (62): whoever waits for a key then learns that none will come.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/console.h"

namespace zq {

class StreamConsole : public Console {
 public:
  // Reads keys from `descriptor` (not owned); shows the screen through `view` when given.
  StreamConsole(int descriptor, std::unique_ptr<Console> view);

  void Show(const TextScreen& screen) override;
  void Present() override;
  std::optional<Key> PollKey() override;
  int WaitDescriptor() const override { return descriptor_; }

 private:
  // Reads what is waiting, without blocking; false when nothing is.
  bool Fill();

  int descriptor_;
  std::unique_ptr<Console> view_;
  std::string buffer_;
  std::size_t next_ = 0;
  bool afterCarriageReturn_ = false;
  bool ended_ = false;
};

}  // namespace zq
