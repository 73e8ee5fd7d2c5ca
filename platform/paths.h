// Paths of the machine as plain strings, with '/' between parts. The game names few
// files and builds their paths from a directory and a name; these few operations are all
// it needs, so it carries no path library of its own (that would cost every start of the
// door its loading).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

// `name` below `directory`: "dir/name", "/name" below "/", `name` alone below "". An empty
// `name` leaves a trailing separator, so that what follows is taken as a directory.
std::string JoinPath(std::string_view directory, std::string_view name);

// The directory part: "a/b" for "a/b/c" and for "a/b/", "/" for "/a", "" for "a".
std::string ParentPath(std::string_view path);

// The last part: "c" for "a/b/c", "" for "a/b/".
std::string_view FileName(std::string_view path);

// The names in `directory` ("." when empty), "." and ".." left out; none when it cannot be
// listed.
std::optional<std::vector<std::string>> DirectoryEntries(const std::string& directory);

// `path` from the root with every link and "." or ".." resolved; `path` itself when it
// cannot be resolved (a part of it does not exist).
std::string CanonicalPath(const std::string& path);

// `name` below the working directory; `name` itself when that cannot be known.
std::string AbsolutePath(const std::string& name);

}  // namespace zq
