// File locks on POSIX: the lock goes with its holder's process however it ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/basic/file_lock.h"
#include "support/fixtures.h"

namespace vz {
namespace {

TEST(FileLock, ALockDiesWithItsProcess) {
  test::TempDir dir;
  const std::string path = dir.File("lock");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    FileLock held;
    std::string note;
    const bool taken = held.TryLock(path, FileLock::File::kOwn, "hijo", note) == FileLock::Result::kTaken;
    const char c = taken ? 'y' : 'n';
    if (::write(ready[1], &c, 1) != 1) ::_exit(3);
    ::pause();  // killed while holding the lock
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  FileLock mine;
  std::string note;
  EXPECT_EQ(mine.TryLock(path, FileLock::File::kOwn, "padre", note), FileLock::Result::kHeld);
  EXPECT_EQ(note, "hijo");
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(mine.TryLock(path, FileLock::File::kOwn, "padre", note), FileLock::Result::kTaken);
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
}  // namespace vz
