/*
 * Replaces a file through a NewFile: create a temporary with the mode OwnFileMode gives for the
 * target, write and sync it, move it over the path, close it, then sync the folder. Each failure
 * reports its step, and the temporary is discarded when writing or moving fails.
 */
#include "platform/basic/file_replace.h"

#include "platform/basic/new_file.h"
#include "platform/basic/os.h"

// <windows.h> names its own ReplaceFile (ReplaceFileW) by a macro.
#undef ReplaceFile

namespace vz {
namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of(os::PathSeparator() == '/' ? "/" : "\\/");
  if (slash == std::string::npos) return ".";
  // A bare name gives "." and a file right under the root gives the root itself, e.g. "/a" has its
  // slash at 0 and yields "/".
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

}  // namespace

std::optional<FileReplaceFailure> ReplaceFile(const std::string& path, const std::string& content,
                                              const std::string& tempPrefix) {
  NewFile file;
  if (!file.Create(tempPrefix, OwnFileMode(path))) return FileReplaceFailure{"crear", file.Error()};
  if (!file.Write(content) || !file.Sync()) {
    FileReplaceFailure failure{"escribir", file.Error()};
    file.Discard();
    return failure;
  }
  if (!file.MoveTo(path)) {
    FileReplaceFailure failure{"reemplazar", file.Error()};
    file.Discard();
    return failure;
  }
  if (!file.Close()) return FileReplaceFailure{"escribir", file.Error()};
  // The rename itself reaches the disk with the folder.
  os::SyncFolder(FolderOf(path));
  return std::nullopt;
}

}  // namespace vz
