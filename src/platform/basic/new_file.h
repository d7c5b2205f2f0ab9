// Files the program writes in folders that others may write too (the report, the lookup
// files, the INI file, the error log): never an existing file, never through a link.
//
// NewFile::Create(prefix) makes "<prefix>.XXXXXX" (six random characters) exclusively:
// an existing file or symbolic link of that name is never opened (O_CREAT | O_EXCL |
// O_NOFOLLOW; CREATE_NEW on Windows, which never follows a reparse point at a new name).
// The file is this process's user's, with mode 0666 less the umask unless `mode` says
// otherwise (POSIX; on Windows it gets its folder's access list). Write() hands the bytes
// to the system at once. MoveTo(path) renames the file over `path` whatever is there: a
// link at `path` is itself replaced, never followed, and a file of another user there is
// replaced, never written into. The descriptor stays open through a MoveTo, so the file
// is still written after it; IsAt(path) tells whether `path` still names this very file
// (another user may have put their own in its place meanwhile). The destructor closes the
// file and leaves it where it is; Discard() removes it.
//
// ReadOwnFile(path) reads a file the program is about to rewrite: not through a link and
// only a regular file, so that a link planted at its name never makes the program copy
// another file's content into its own.
//
// AppendToOwnFile(path, bytes) adds `bytes` to the end of a log in one write: opened
// without following a link (O_NOFOLLOW | O_APPEND; FILE_FLAG_OPEN_REPARSE_POINT), created
// when missing, and written only when it is a regular file with one name that belongs to
// the user running the program (on Windows: not a link or a folder, one name).
//
// Failures return false. NewFile leaves what failed in Step() ("crear", "escribir",
// "leer", "reemplazar", "cerrar") and the system's reason in Error(); the functions leave
// an operator text with the reason in `why`. No function raises.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vz {

class NewFile {
 public:
  NewFile() = default;
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // `mode` (POSIX permission bits): set exactly, whatever the umask.
  bool Create(const std::string& prefix, std::optional<unsigned> mode = std::nullopt);
  bool IsOpen() const;
  bool Write(std::string_view bytes);
  // Reads the whole file from its start into `out` (to copy it into another file).
  bool ReadAll(std::string& out);
  // Forces the bytes to disk.
  bool Sync();
  bool MoveTo(const std::string& path);
  bool IsAt(const std::string& path) const;
  // Closes the file (false when the system reports an earlier write failed).
  bool Close();
  // Closes the file and removes it when its name is still its own.
  void Discard();

  // The file's name now: its temporary name, or the last MoveTo's path.
  const std::string& Name() const { return name_; }
  const std::string& Step() const { return step_; }
  const std::string& Error() const { return error_; }

 private:
  bool Fail(const char* step);

  std::intptr_t handle_ = -1;  // a descriptor on POSIX, a HANDLE on Windows
  std::string name_;
  std::string step_;
  std::string error_;
};

// True with the file's bytes in `content` ("" when there is no file at `path`); false,
// with the reason in `why`, when `path` is a link, not a regular file or cannot be read.
bool ReadOwnFile(const std::string& path, std::string& content, std::string& why);

bool AppendToOwnFile(const std::string& path, std::string_view bytes, std::string* why = nullptr);

// The permission bits of the file at `path` when it is a regular file of this process's
// user (not a link): the mode a file that replaces it keeps. nullopt otherwise, and always
// on Windows.
std::optional<unsigned> OwnFileMode(const std::string& path);

// "." and six random letters and digits: the end of a temporary file's name.
std::string RandomNameSuffix();

}  // namespace vz
