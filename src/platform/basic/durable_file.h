// A file written under a temporary name beside its final one and put in place whole.
//
// Open(path) creates a new file of its own (new_file.h: exclusively, under a unique name,
// never through a link, owned by this process's user with mode 0666 less the umask) and
// renames it to "<path>.partial", replacing whatever an earlier, killed run or anybody
// else left there (a link there is replaced, never followed; a file of another user is
// never written into). Write() hands its bytes to the operating system at once, so a
// process killed at any moment leaves every completed Write() in the .partial. Commit()
// forces the bytes to disk and renames the file over `path`; should "<path>.partial" no
// longer be this file (another user swapped it meanwhile), the bytes written go to another
// new file first, so that what lands at `path` is always this run's own file. Until then
// `path` keeps its earlier content, whatever happens to the process; a DurableFile
// destroyed without a Commit() leaves the .partial beside it.
//
// Failures return false and leave the system's reason in Error(); after a failed Write()
// the file stays open and Commit() still puts what was written in place (the caller
// decides: CsvReport does not commit a report with a line missing).
#pragma once

#include <string>
#include <string_view>

#include "platform/basic/new_file.h"

namespace vz {

class DurableFile {
 public:
  DurableFile() = default;
  DurableFile(const DurableFile&) = delete;
  DurableFile& operator=(const DurableFile&) = delete;

  bool Open(const std::string& path);
  bool IsOpen() const { return file_.IsOpen(); }
  bool Write(std::string_view bytes);
  bool Commit();

  const std::string& Path() const { return path_; }
  std::string PartialPath() const { return path_ + ".partial"; }
  const std::string& Error() const { return error_; }

 private:
  bool Fail(const NewFile& file);

  NewFile file_;
  std::string path_;
  std::string error_;
};

// True when a file could be created in the folder of `path` (the folder exists and
// this process may write there); `why` gets the reason when not.
bool CanCreateFileBeside(const std::string& path, std::string& why);

}  // namespace vz
