// A file written under a temporary name beside its final one and put in place whole.
//
// Open(path) creates "<path>.partial" (replacing one an earlier, killed run left). Write()
// hands its bytes to the operating system at once, so a process killed at any moment
// leaves every completed Write() in the .partial. Commit() forces the bytes to disk,
// closes the file and renames the .partial over `path`. Until then `path` keeps its
// earlier content, whatever happens to the process; a DurableFile destroyed without a
// Commit() leaves the .partial beside it.
//
// Failures return false and leave the system's reason in Error().
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace vz {

class DurableFile {
 public:
  DurableFile() = default;
  ~DurableFile();
  DurableFile(const DurableFile&) = delete;
  DurableFile& operator=(const DurableFile&) = delete;

  bool Open(const std::string& path);
  bool IsOpen() const { return file_ != nullptr; }
  bool Write(std::string_view bytes);
  bool Commit();

  const std::string& Path() const { return path_; }
  std::string PartialPath() const { return path_ + ".partial"; }
  const std::string& Error() const { return error_; }

 private:
  bool Fail(const char* what);

  std::FILE* file_ = nullptr;
  std::string path_;
  std::string error_;
};

// True when a file could be created in the folder of `path` (the folder exists and
// this process may write there); `why` gets the reason when not.
bool CanCreateFileBeside(const std::string& path, std::string& why);

}  // namespace vz
