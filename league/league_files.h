// The league's own file calls: every file it reads is opened without blocking (a FIFO or
// a device in the place of a key, a store or a packet is refused, never waited on) and
// must be a regular file; a file is replaced whole (written beside it, flushed, renamed,
// the directory flushed), keeping the mode and, where the process may set them, the owner
// and group of the file it replaces; a call that a signal interrupts is made again.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "os/unique_fd.h"

namespace zq::league {

// Said about a file that was written all the same (the directory could not be flushed
// after the rename): the caller logs it as a warning.
using FileWarning = std::function<void(const std::string&)>;

// "PATH: DOING: " and the error number's words, for a failure of a call about `path`.
std::string ErrnoText(const std::filesystem::path& path, const char* doing, int number = errno);

// Creates `directory` and the directories above it that are missing.
void MakeDirectories(const std::filesystem::path& directory);

// Opens an existing regular file with `flags` (O_RDONLY, O_RDWR, ...; O_NONBLOCK is added
// for the open and taken off after it). Throws LeagueFailure for anything else there.
UniqueFd OpenRegular(const std::filesystem::path& path, int flags, mode_t createMode = 0644);

// The whole file, at most `limit` bytes: a longer one is refused as too large.
std::string ReadFileBytes(const std::filesystem::path& path, std::size_t limit);

// The whole file under a shared record lock (F_RDLCK, as the game reads its score file),
// waiting up to `wait` for a writer to let go; a file renamed over the name meanwhile
// is read in its place.
std::string ReadSharedLocked(const std::filesystem::path& path, std::chrono::milliseconds wait);

// Replaces (or creates) `path` with `bytes`. A new file is 0644 whatever the umask, and
// 0664 in a set-group-ID directory its group may write to; a replaced one keeps its mode,
// and its owner and group where the process may give them (root), or its group where this
// user belongs to it, as TakeOverOwnership (os/file_owner.h) gives them. Throws
// LeagueFailure when the file could not be written; the old file is then untouched.
void ReplaceFile(const std::filesystem::path& path, std::string_view bytes,
                 const FileWarning& warn = {});

// Gives `target` the bytes of `source` (a file just written by ReplaceFile) as a second
// name of the same file, or as a copy where the two are on different file systems.
void LinkFile(const std::filesystem::path& source, const std::filesystem::path& target);

// Flushes a directory's entries to the disk.
bool SyncDirectory(const std::filesystem::path& directory);

// Appends `bytes` in one write, creating the file (0644, or 0664 as above) if missing.
void AppendToFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace zq::league
