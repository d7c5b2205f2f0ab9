/*
 * Writes a file under "<path>.partial" and renames it over the path on Commit, keeping an error
 * text for the caller. Open must come first; Write and Commit fail when no file is open. Each
 * failure passes through Fail, which records the NewFile's failed step and reason and returns
 * false. CanCreateFileBeside checks beforehand that the target folder exists and is writable.
 */
#include "platform/basic/durable_file.h"

#include <filesystem>
#include <system_error>

#include "platform/basic/os.h"

namespace vz {

bool DurableFile::Fail(const NewFile& file) {
  error_ = "no se pudo " + file.Step() + ": " + file.Error();
  return false;
}

bool DurableFile::Open(const std::string& path) {
  // Reopening drops any file still open from an earlier Open without committing it.
  file_.Close();
  path_ = path;
  error_.clear();
  if (!file_.Create(PartialPath())) return Fail(file_);
  if (!file_.MoveTo(PartialPath())) {
    Fail(file_);
    // A file that could not take the .partial name is discarded, so no stray file is left behind.
    file_.Discard();
    return false;
  }
  return true;
}

bool DurableFile::Write(std::string_view bytes) {
  if (!file_.IsOpen()) {
    error_ = "el archivo no está abierto";
    return false;
  }
  // After a failed write the file stays open.
  return file_.Write(bytes) || Fail(file_);
}

bool DurableFile::Commit() {
  if (!file_.IsOpen()) {
    error_ = "el archivo no está abierto";
    return false;
  }
  // Syncing comes before the rename so that the bytes are on disk before the name points at them;
  // after a failure the file is closed, so a new Open is needed.
  if (!file_.Sync()) {
    Fail(file_);
    file_.Close();
    return false;
  }
  if (!file_.IsAt(PartialPath())) {
    // Another file stands at the .partial's name now: ours goes to a new name of its own.
    std::string bytes;
    NewFile copy;
    // The bytes are read back through our own open handle, since the .partial name no longer leads
    // to this file.
    if (!file_.ReadAll(bytes)) {
      Fail(file_);
      file_.Close();
      return false;
    }
    file_.Close();
    if (!copy.Create(PartialPath()) || !copy.Write(bytes) || !copy.Sync()) {
      Fail(copy);
      copy.Discard();
      return false;
    }
    if (!copy.MoveTo(path_)) {
      Fail(copy);
      copy.Discard();
      return false;
    }
    copy.Close();
  } else {
    if (!file_.MoveTo(path_)) {
      Fail(file_);
      file_.Close();
      return false;
    }
    if (!file_.Close()) return Fail(file_);
  }
  // The rename itself reaches the disk with the folder's entry.
  os::SyncFolder(std::filesystem::path(path_).parent_path().string());
  // SyncFolder's result is not checked: Commit succeeds once the rename is done.
  return true;
}

bool CanCreateFileBeside(const std::string& path, std::string& why) {
  const std::filesystem::path p(path);
  // A bare file name means the current folder.
  const std::string folder = p.has_parent_path() ? p.parent_path().string() : std::string(".");
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    why = "la carpeta \"" + folder + "\" no existe";
    return false;
  }
  if (const std::string problem = os::FolderWriteProblem(folder); !problem.empty()) {
    why = "no se puede escribir en la carpeta \"" + folder + "\": " + problem;
    return false;
  }
  return true;
}

}  // namespace vz
