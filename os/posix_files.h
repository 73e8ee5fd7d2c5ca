// Files on this machine. Sharing is done with fcntl record locks on the files themselves
// (they hold on NFS too), so nothing is left beside them. A replace keeps the old file
// locked until the new one has been renamed over it; whoever waited on the old file then
// finds that the name leads elsewhere and starts again with the new one.
// A lock held by another program is waited for a while before it counts as 70; the wait
// ends at once, as 70, when the program is asked to stop.
// A replaced file keeps the mode, owner and group of the file it replaces where this
// process may give them, and a new file is settled for the users who come after
// (os/file_owner.h).
// A change must not open its file a second time, nor may an update's `change` open it
// through these calls: a process's fcntl locks on a file end with the first close of any
// of its descriptors there.
//
// Pending lines (UpdateWithPending) live in the pending file, appended under its own lock.
// The save that takes them, under the file's exclusive lock: creates the new file beside
// the old one; renames the pending file, and any claimed ones a save before it left, to
// "<pending>.<inode of the new file>.<n>" (claims them); reads them; writes and syncs the
// new file; renames it over the old one; and deletes the claimed files. A claimed file
// named for the inode of the file as it stands was taken in by the save that made it and
// is deleted unread; any other claimed file is taken in by the next save. So a process
// killed at any moment leaves each pending line counted exactly once.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/files.h"

namespace zq {

struct LockWaits {
  // How long a lock held by another program is waited for before it counts as 70.
  std::chrono::milliseconds lock{3000};
  // The same for the file of UpdateWithPending: another node's save of a large table on a
  // slow disk must not cost this visit its result.
  std::chrono::milliseconds pendingUpdate{30000};
};

class PosixFiles : public Files {
 public:
  // `stopDescriptor` becomes readable when the program is asked to stop (the signal
  // watch's descriptor; -1 for none): a lock wait polls it in place of sleeping, never
  // reads it, and gives up as soon as it is readable.
  explicit PosixFiles(std::string workingDirectory, int stopDescriptor = -1,
                      LockWaits waits = LockWaits());

  void Read(std::string_view name, int location,
            const std::function<bool(std::string_view)>& take) override;
  void ReadAsItStands(std::string_view name, int location,
                      const std::function<bool(std::string_view)>& take) override;
  void Replace(std::string_view name, std::string_view bytes, int location,
               NewFileReaders readers = NewFileReaders::kAsCreated) override;
  void Update(std::string_view name, const std::function<std::string(const std::string&)>& change,
              int location) override;
  void UpdateWithPending(
      std::string_view name, std::string_view pendingName,
      const std::function<std::string(const std::string&, const std::string&)>& change,
      int location) override;
  WithPending ReadWithPending(std::string_view name, std::string_view pendingName,
                              int location) override;
  // The append's lock is held by others only for one write, so its wait is the short one
  // and does not end at a stop: what is appended (a pending line) must not be lost to it.
  void Append(std::string_view name, std::string_view bytes, int location) override;
  bool SameFile(std::string_view first, std::string_view second) override;
  // In posix_files_check.cpp.
  std::optional<Unwritable> CheckWritable(std::string_view name, bool replace) override;
  std::optional<Unwritable> CheckAllWritable(std::initializer_list<std::string_view> names,
                                             bool replace) override;

  const std::string& WorkingDirectory() const { return base_; }

  // What failed once a file was written and stood (its directory's sync, a close after
  // the data reached the disk): the work is done, so these are no failures, only lines
  // for the sysop, oldest first.
  const std::vector<std::string>& Warnings() const { return warnings_; }

 private:
  // What one look has found of the directories it looked at (posix_files_check.cpp).
  struct DirectoryLooks;
  std::optional<Unwritable> CheckWritable(std::string_view name, bool replace,
                                          DirectoryLooks& looks);
  void WarnAfter(const std::string& path, int number);

  std::string base_;
  int stop_;
  LockWaits waits_;
  std::vector<std::string> warnings_;
};

}  // namespace zq
