#include "tests/support/failing_files.h"

#include "platform/failures.h"

namespace zq::test {

bool FailingFiles::Due(std::string_view name) {
  writes.emplace_back(name);
  return static_cast<int>(writes.size()) == failingWrite_;
}

void FailingFiles::Fail(std::string_view name, std::string_view bytes, int location) {
  // What a write cut short leaves when nothing cleans up after it.
  inner_.Replace(std::string(name) + ".PARTIAL", bytes.substr(0, bytes.size() / 2), location);
  throw RuntimeFailure{kDiskFull, location};
}

void FailingFiles::Replace(std::string_view name, std::string_view bytes, int location,
                           NewFileReaders readers) {
  if (Due(name)) Fail(name, bytes, location);
  inner_.Replace(name, bytes, location, readers);
}

void FailingFiles::Update(std::string_view name,
                          const std::function<std::string(const std::string&)>& change,
                          int location) {
  if (!Due(name)) return inner_.Update(name, change, location);
  // The change is worked out on the file as it stands; only its writing fails.
  Fail(name, change(inner_.ReadAll(name, location, kWholeFile)), location);
}

void FailingFiles::UpdateWithPending(
    std::string_view name, std::string_view pendingName,
    const std::function<std::string(const std::string&, const std::string&)>& change,
    int location) {
  if (!Due(name)) return inner_.UpdateWithPending(name, pendingName, change, location);
  // The pending lines stay where they are: the failing write takes none of them.
  Fail(name, change(inner_.ReadAll(name, location, kWholeFile), ""), location);
}

}  // namespace zq::test
