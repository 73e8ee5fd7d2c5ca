// Files that fail as a disk filling up does: the N-th whole-file write (Replace, Update
// or UpdateWithPending, counted from 1) puts part of its new bytes into a file beside the target
// and then fails with 61, disk full, leaving the target as it was. Every other call goes to the
// files underneath.
#pragma once

#include <string>
#include <vector>

#include "platform/files.h"

namespace zq::test {

class FailingFiles : public Files {
 public:
  FailingFiles(Files& inner, int failingWrite) : inner_(inner), failingWrite_(failingWrite) {}

  void Read(std::string_view name, int location,
            const std::function<bool(std::string_view)>& take) override {
    inner_.Read(name, location, take);
  }
  void Replace(std::string_view name, std::string_view bytes, int location,
               NewFileReaders readers = NewFileReaders::kAsCreated) override;
  void Update(std::string_view name, const std::function<std::string(const std::string&)>& change,
              int location) override;
  void UpdateWithPending(
      std::string_view name, std::string_view pendingName,
      const std::function<std::string(const std::string&, const std::string&)>& change,
      int location) override;
  WithPending ReadWithPending(std::string_view name, std::string_view pendingName,
                              int location) override {
    return inner_.ReadWithPending(name, pendingName, location);
  }
  void Append(std::string_view name, std::string_view bytes, int location) override {
    inner_.Append(name, bytes, location);
  }
  bool SameFile(std::string_view first, std::string_view second) override {
    return inner_.SameFile(first, second);
  }
  std::optional<Unwritable> CheckWritable(std::string_view name, bool replace) override {
    return inner_.CheckWritable(name, replace);
  }

  // The names of the whole-file writes asked for, in order, the failing one included.
  std::vector<std::string> writes;

 private:
  bool Due(std::string_view name);
  [[noreturn]] void Fail(std::string_view name, std::string_view bytes, int location);

  Files& inner_;
  int failingWrite_;
};

}  // namespace zq::test
