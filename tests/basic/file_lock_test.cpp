// File locks: one holder at a time, the next one reads the holder's note, and the lock
// goes with the holder's process however it ends (file_lock_posix_test).
#include "platform/basic/file_lock.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/fixtures.h"

namespace vz {
namespace {

TEST(FileLock, OneHolderAtATimeAndTheOthersReadItsNote) {
  test::TempDir dir;
  const std::string path = dir.File("zot.db.velk2zot-lock");
  test::WriteFile(path, "velk2zot viejo 1 2020-01-01 00:00:00");
  FileLock first, second;
  std::string note;
  ASSERT_EQ(first.TryLock(path, FileLock::File::kOwn, "velk2zot equipo 42 2026-01-02 03:04:05", note), FileLock::Result::kTaken);
  EXPECT_TRUE(first.Held());
  EXPECT_EQ(second.TryLock(path, FileLock::File::kOwn, "otro", note), FileLock::Result::kHeld);
  EXPECT_EQ(note, "velk2zot equipo 42 2026-01-02 03:04:05");
  EXPECT_FALSE(second.Held());
  first.Unlock();
  EXPECT_EQ(second.TryLock(path, FileLock::File::kOwn, "otro", note), FileLock::Result::kTaken);
  EXPECT_EQ(test::ReadFile(path), "otro");
}

// A foreign file (a database) is locked as it is: never created, never written.
TEST(FileLock, AForeignFileIsNeitherCreatedNorWritten) {
  test::TempDir dir;
  FileLock lock, other;
  std::string note;
  EXPECT_EQ(lock.TryLock(dir.File("falta"), FileLock::File::kForeign, "nota", note), FileLock::Result::kFailed);
  EXPECT_FALSE(note.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.File("falta")));
  const std::string db = dir.File("zot.db");
  test::WriteFile(db, "contenido");
  EXPECT_EQ(lock.TryLock(db, FileLock::File::kForeign, "nota", note), FileLock::Result::kTaken);
  EXPECT_EQ(other.TryLock(db, FileLock::File::kForeign, "", note), FileLock::Result::kHeld);
  EXPECT_EQ(note, "");
  lock.Unlock();
  EXPECT_EQ(other.TryLock(db, FileLock::File::kForeign, "", note), FileLock::Result::kTaken);
  EXPECT_EQ(test::ReadFile(db), "contenido");
}

}  // namespace
}  // namespace vz
