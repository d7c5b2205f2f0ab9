#include "platform/basic/durable_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/basic/os.h"

namespace vz {

DurableFile::~DurableFile() {
  if (file_) std::fclose(file_);
}

bool DurableFile::Fail(const char* what) {
  error_ = std::string(what) + ": " + std::strerror(errno);
  return false;
}

bool DurableFile::Open(const std::string& path) {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  path_ = path;
  error_.clear();
  file_ = std::fopen(PartialPath().c_str(), "wb");
  if (!file_) return Fail("no se pudo crear");
  return true;
}

bool DurableFile::Write(std::string_view bytes) {
  if (!file_) {
    error_ = "el archivo no está abierto";
    return false;
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) return Fail("no se pudo escribir");
  if (std::fflush(file_) != 0) return Fail("no se pudo escribir");
  return true;
}

bool DurableFile::Commit() {
  if (!file_) {
    error_ = "el archivo no está abierto";
    return false;
  }
  const bool flushed = std::fflush(file_) == 0 && os::SyncFile(file_);
  const int flushError = errno;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!flushed) {
    errno = flushError;
    return Fail("no se pudo escribir");
  }
  if (!closed) return Fail("no se pudo cerrar");
  std::string why;
  if (!os::RenameReplacing(PartialPath(), path_, &why)) {
    error_ = "no se pudo reemplazar: " + why;
    return false;
  }
  // The rename itself reaches the disk with the folder's entry.
  os::SyncFolder(std::filesystem::path(path_).parent_path().string());
  return true;
}

bool CanCreateFileBeside(const std::string& path, std::string& why) {
  const std::filesystem::path p(path);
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
