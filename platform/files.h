// Files as the game and the set-up program use them. Names arrive DOS-style and are
// resolved against the working directory given at construction. Only regular files are
// read or written: a FIFO, a device or a directory is refused at once, never waited on.
// Every failure is a RuntimeFailure: a missing file 53, an empty or unusable name (one
// that names no regular file included) 64, access refused or a lock held elsewhere 70.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

class Files {
 public:
  virtual ~Files() = default;

  // Reads the file from its start while writers are locked out and hands its bytes to
  // `take` in pieces of at most kPieceBytes, until the end of the file or until `take`
  // returns false.
  virtual void Read(std::string_view name, int location,
                    const std::function<bool(std::string_view)>& take) = 0;
  // Read for a file that every writer replaces whole (as Replace does: a new file renamed
  // over the name) or writes without taking a lock (a BBS writing its drop file): the
  // file is read as it stands when it is opened, with no lock taken, since a lock would
  // keep out no writer that changes it in place. A file replaced meanwhile is read whole
  // as it was.
  virtual void ReadAsItStands(std::string_view name, int location,
                              const std::function<bool(std::string_view)>& take) {
    Read(name, location, take);
  }
  // Replaces the file whole while nobody else may read or write it: the new bytes go
  // into a file beside it, reach the disk, and are renamed over the old one, so a crash
  // at any moment leaves the old file or the new one. A name that is a symbolic link is
  // replaced where the link leads, and the link stays. A file that is replaced keeps its
  // mode; one that is new is made as the umask says, or readable by everyone (0644 at
  // least) for a file that other programs show, as the bulletins.
  enum class NewFileReaders { kAsCreated, kEveryone };
  virtual void Replace(std::string_view name, std::string_view bytes, int location,
                       NewFileReaders readers = NewFileReaders::kAsCreated) = 0;
  // Reads the file and replaces it with what `change` makes of its bytes, all under one
  // exclusive lock, so that no other writer comes in between.
  virtual void Update(std::string_view name,
                      const std::function<std::string(const std::string&)>& change,
                      int location) = 0;
  // Update for a file whose changes may be left pending: lines that could not be applied
  // when they were due, appended (by Append) to the file `pendingName`. `change` gets the
  // file's bytes and every pending line, and the pending lines are taken out in the same
  // step as the file is replaced, so that a crash at any moment leaves each of them
  // either still pending or in the new file, never both and never neither. This is the
  // one wait that a slow writer elsewhere is given long to finish.
  virtual void UpdateWithPending(
      std::string_view name, std::string_view pendingName,
      const std::function<std::string(const std::string& bytes, const std::string& pending)>&
          change,
      int location) = 0;
  // The whole file and, for a file whose changes may be left pending (UpdateWithPending),
  // every pending line that no save has taken in yet, read under the file's read lock so
  // that no save takes lines in meanwhile.
  struct WithPending {
    std::string bytes;
    std::string pending;
  };
  virtual WithPending ReadWithPending(std::string_view name, std::string_view pendingName,
                                      int location) = 0;
  // Appends the bytes, creating the file when it is missing. A failed append leaves the
  // file as it was, so what is appended is there whole or not at all.
  virtual void Append(std::string_view name, std::string_view bytes, int location) = 0;
  // Whether the two names lead to one file, symbolic links followed: the same file on
  // disk or, where none exists yet, the same name (ASCII case aside, as the names would
  // be matched once one is created) in the same directory. False when either names
  // nothing.
  virtual bool SameFile(std::string_view first, std::string_view second) = 0;

  // What keeps this process, with its effective user and groups as they are now, from
  // writing the file as a change would; nothing changes on disk. Where the file is there,
  // it must open for writing and take its write lock (released at once; so this must not
  // be asked of a file the program holds open). A file to be replaced, or one not there
  // yet, needs its directory (where a symbolic link leads) writable and searchable, and
  // in a sticky directory owned by the user, as is the file. A name that names nothing, or
  // names no regular file, is left to the change itself.
  struct Unwritable {
    std::string path;  // the file or directory that stands in the way, from the root
    bool directory = false;
    std::string missing;  // "is not writable", "cannot be searched", ...
    std::string user;     // the effective user, by name where it has one
    // "the game directory /srv/zq3 is not writable for user bbs", where `role` is "game".
    std::string Text(std::string_view role) const {
      std::string what = directory ? std::string(role) + " directory " : "file ";
      if (what.starts_with(' ')) what.erase(0, 1);
      return "the " + what + path + " " + missing + " for user " + user;
    }
  };
  virtual std::optional<Unwritable> CheckWritable(std::string_view name, bool replace) = 0;
  // The first of `names` that CheckWritable refuses, asked in their order, as one look:
  // a directory that several of them share is looked at once.
  virtual std::optional<Unwritable> CheckAllWritable(std::initializer_list<std::string_view> names,
                                                     bool replace);

  // The file's bytes, as far as `limit`.
  std::string ReadAll(std::string_view name, int location, std::size_t limit = kDefaultLimit);
  // The file's first `mostLines` lines, split as SplitLines splits them, each cut to
  // `mostLineBytes`. The file is read piece by piece only as far as those lines reach,
  // so memory stays bounded however long the file or one of its lines is.
  // `lock` says whether it is read under its read lock (Read) or as it stands
  // (ReadAsItStands).
  enum class ReadLock { kTaken, kNone };
  std::vector<std::string> ReadLines(std::string_view name, int location, std::size_t mostLines,
                                     std::size_t mostLineBytes, ReadLock lock = ReadLock::kTaken);

  static constexpr std::size_t kDefaultLimit = 16 * 1024 * 1024;
  static constexpr std::size_t kWholeFile = SIZE_MAX;
  static constexpr std::size_t kPieceBytes = 64 * 1024;
};

// A DOS-style name as a path of this machine: backslashes are separators (slashes too),
// a leading drive letter "X:" is dropped, and each part of the path that does not exist
// as written is matched against its directory's entries without regard to ASCII case
// (the first in byte order when several match; kept as written when none does, so a new
// file gets the name as given). A name that starts with a separator after the drive is
// absolute: "C:\HOME\BBS\NODE1\DOOR.SYS" is /home/bbs/node1/DOOR.SYS when those
// directories exist in lower case. Any other name, "C:DOOR.SYS" included, is taken from
// `base`. An empty path comes back for a name that names nothing (empty, a drive alone,
// or holding a NUL byte); callers treat it as a bad file name.
std::string ResolveDosPath(std::string_view name, const std::string& base);
// The same path with every part kept as written, as ResolveDosPath gives it when each part
// is there as written: the one to try first, so that no directory is looked at for a
// name that is right as it stands.
std::string DosPathAsWritten(std::string_view name, const std::string& base);
// ResolveDosPath for a name whose path as written (DosPathAsWritten) was just found not to
// be there: the same path, with one look fewer.
std::string ResolveMissingDosPath(std::string_view name, const std::string& base);

}  // namespace zq
