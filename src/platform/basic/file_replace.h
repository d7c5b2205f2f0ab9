// Replacing a whole file safely.
//
// ReplaceFile(path, content, tempPrefix) writes `content` to a new file of unique name in
// the folder of `path` (`tempPrefix` and six random characters, created exclusively: an
// existing file or symbolic link of that name is never opened; new_file.h), flushes it to
// disk, then renames it over `path` and flushes the folder. Readers see the old file or
// the new one, never a half-written one; two writers never share a temporary file, a
// symbolic link planted at a temporary name is never followed, and a link at `path` is
// replaced, never written through. The new file keeps the mode of the file it replaces
// when that one is this user's own regular file; otherwise (no file, a link, another
// user's file) it gets the process's default. `tempPrefix` is a path in the same folder
// as `path` ("<folder>/CONSULTASLEN.AUX"). A caller that keeps part of the old content
// reads it with ReadOwnFile (new_file.h), never through a link.
//
// Returns nullopt on success; otherwise what failed ("crear", "escribir", "reemplazar")
// with the system's reason, and nothing is left behind.
#pragma once

#include <optional>
#include <string>

namespace vz {

struct FileReplaceFailure {
  std::string step;    // "crear", "escribir" or "reemplazar"
  std::string reason;  // the system's message
};

std::optional<FileReplaceFailure> ReplaceFile(const std::string& path, const std::string& content,
                                              const std::string& tempPrefix);

}  // namespace vz
