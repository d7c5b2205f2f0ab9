// What another local user can leave at a name the program writes in a shared folder: a
// symbolic link to a file elsewhere (the "victim", a private 0600 file that must stay as it
// is) or a file of their own (owned by "nobody", uid 65534, mode 0666; only when the tests
// run as root, as they do in CI). POSIX only.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/fixtures.h"

namespace vz::test {

constexpr uid_t kNobody = 65534;

inline bool RunningAsRoot() { return ::geteuid() == 0; }

enum class Plant { kLink, kForeignFile };

inline const char* PlantName(Plant p) { return p == Plant::kLink ? "Link" : "ForeignFile"; }

// A private file outside the shared folder, and checks that nothing touched it.
class Victim {
 public:
  Victim() : path_(dir_.File("privado")) {
    WriteFile(path_, kContent);
    ::chmod(path_.c_str(), 0600);
  }
  const std::string& Path() const { return path_; }
  void ExpectUntouched() const {
    EXPECT_EQ(ReadFile(path_), kContent) << path_ << " was written through a link";
    struct stat st {};
    ASSERT_EQ(::lstat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, ::geteuid());
  }

 private:
  static constexpr const char* kContent = "secreto de otro\n";
  TempDir dir_;
  std::string path_;
};

// Leaves `plant` at `at`: a link to `victim`, or a 0666 file of "nobody" holding "ajeno".
// False (the caller skips) when a foreign file cannot be made (not root).
inline bool PlantAt(Plant plant, const std::string& at, const Victim& victim) {
  if (plant == Plant::kLink) return ::symlink(victim.Path().c_str(), at.c_str()) == 0;
  if (!RunningAsRoot()) return false;
  WriteFile(at, "ajeno");
  return ::chown(at.c_str(), kNobody, kNobody) == 0 && ::chmod(at.c_str(), 0666) == 0;
}

// `path` is a regular file (not a link) of the user running the tests, with no right for
// others to write it.
inline void ExpectOurs(const std::string& path) {
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
  EXPECT_TRUE(S_ISREG(st.st_mode)) << path << " is not a regular file";
  EXPECT_EQ(st.st_uid, ::geteuid()) << path << " belongs to another user";
  EXPECT_EQ(st.st_mode & S_IWOTH, 0u) << path << " can be written by anyone";
  EXPECT_EQ(st.st_nlink, 1u) << path;
}

// A foreign file left at `path` is still the other user's, with what they put there.
inline void ExpectStillForeign(const std::string& path) {
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
  EXPECT_EQ(st.st_uid, kNobody) << path;
  EXPECT_EQ(ReadFile(path), "ajeno") << path;
}

}  // namespace vz::test
