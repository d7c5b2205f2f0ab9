// Every file the programs write in a folder others may write, with a link or another
// user's file planted at its name beforehand: nothing outside is touched, another user's
// file is never written into, and what ends at the name is this user's own file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/basic/durable_file.h"
#include "platform/basic/file_lock.h"
#include "platform/basic/file_replace.h"
#include "platform/basic/new_file.h"
#include "platform/basic/process.h"
#include "support/fixtures.h"
#include "support/planted_files.h"
#include "utility/velk_ini.h"

namespace vz {
namespace {

namespace fs = std::filesystem;
using test::ExpectOurs;
using test::ExpectStillForeign;
using test::Plant;
using test::PlantAt;
using test::Victim;

mode_t Mode(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class SharedFolderTest : public ::testing::TestWithParam<Plant> {
 protected:
  void SetUp() override { previousMask_ = ::umask(022); }
  void TearDown() override { ::umask(previousMask_); }
  // Plants at `at`, or skips the test when it cannot.
  void PlantOrSkip(const std::string& at) {
    if (!PlantAt(GetParam(), at, victim_)) GTEST_SKIP() << "a file of another user needs root";
  }
  // After the program's writes: the victim as it was; a foreign file at `at` as its owner
  // left it (when it is still there).
  void ExpectNothingOutsideTouched() { victim_.ExpectUntouched(); }

  test::TempDir dir_;
  Victim victim_;
  mode_t previousMask_ = 0;
};

std::string PlantParamName(const ::testing::TestParamInfo<Plant>& info) { return test::PlantName(info.param); }

// The report: planted at its .partial and at its final name.
TEST_P(SharedFolderTest, TheReportIsANewFileOfOurOwn) {
  const std::string report = dir_.File("informe.csv");
  for (const std::string& at : {report + ".partial", report}) {
    fs::remove(report);
    fs::remove(report + ".partial");
    PlantOrSkip(at);
    if (IsSkipped()) return;
    DurableFile f;
    ASSERT_TRUE(f.Open(report)) << f.Error();
    ExpectOurs(report + ".partial");
    ASSERT_TRUE(f.Write("tabla,codigo\r\nclientes,1\r\n"));
    ASSERT_TRUE(f.Commit()) << f.Error();
    EXPECT_EQ(test::ReadFile(report), "tabla,codigo\r\nclientes,1\r\n") << at;
    ExpectOurs(report);
    EXPECT_EQ(Mode(report), 0644u) << "the umask's mode, not the planted file's";
    EXPECT_FALSE(fs::exists(report + ".partial"));
    ExpectNothingOutsideTouched();
  }
}

// Files rewritten whole (lookup files, the INI file) through ReplaceFile: a link at the
// name is replaced, never written through, and the new file takes no mode from it.
TEST_P(SharedFolderTest, AReplacedFileIsANewFileOfOurOwn) {
  const std::string path = dir_.File("CONSULTASLEN.QMB");
  PlantOrSkip(path);
  if (IsSkipped()) return;
  ASSERT_FALSE(ReplaceFile(path, "\"TABLA\",\"1|2|\"\r\n", dir_.File("CONSULTASLEN.AUX")));
  EXPECT_EQ(test::ReadFile(path), "\"TABLA\",\"1|2|\"\r\n");
  ExpectOurs(path);
  EXPECT_EQ(Mode(path), 0644u);
  ExpectNothingOutsideTouched();
}

// A file rewritten from its old content never reads it through a link: the INI file keeps
// the victim out of its new content, and another user's file is replaced, not written.
TEST_P(SharedFolderTest, ARewrittenFileNeverReadsThroughALink) {
  const std::string ini = dir_.File("CN000pr.INI");
  PlantOrSkip(ini);
  if (IsSkipped()) return;
  VelkIni velkIni;
  const bool written = velkIni.EscribirIni(ini, "General", "FlatToolbars", "1");
  if (GetParam() == Plant::kLink) {
    EXPECT_FALSE(written) << "a link at the INI file's name is refused";
    EXPECT_TRUE(fs::is_symlink(ini));
  } else {
    EXPECT_TRUE(written);
    ExpectOurs(ini);
    EXPECT_EQ(test::ReadFile(ini), "ajeno\r\n\r\n[General]\r\nFlatToolbars=1\r\n");
  }
  std::string content, why;
  EXPECT_EQ(ReadOwnFile(ini, content, why), GetParam() != Plant::kLink) << why;
  ExpectNothingOutsideTouched();
}

// The error log is appended to only when it is a regular file of ours.
TEST_P(SharedFolderTest, TheErrorLogIsWrittenOnlyWhenItIsOurs) {
  const std::string log = dir_.File("QMERR.LOG");
  PlantOrSkip(log);
  if (IsSkipped()) return;
  EXPECT_FALSE(AppendLine(log, "05-06-2026 10:00:00 Rutina: Mensaje x"));
  std::string why;
  EXPECT_FALSE(AppendToOwnFile(log, "x\r\n", &why));
  EXPECT_NE(why.find(GetParam() == Plant::kLink ? "enlace" : "otro usuario"), std::string::npos) << why;
  if (GetParam() == Plant::kForeignFile) ExpectStillForeign(log);
  ExpectNothingOutsideTouched();
}

// The run lock's file is never opened through a link and never taken when another user
// who cannot write the database planted it; neither is written.
TEST_P(SharedFolderTest, ALockFileOfAnotherUserOrALinkIsNeverUsed) {
  const std::string db = dir_.File("zot.db");
  test::WriteFile(db, "base");
  ::chmod(db.c_str(), 0644);
  const std::string lockPath = db + ".velk2zot-lock";
  PlantOrSkip(lockPath);
  if (IsSkipped()) return;
  FileLock lock;
  std::string note;
  EXPECT_EQ(lock.TryLock(lockPath, FileLock::File::kOwn, "velk2zot equipo 1 2026-01-01", note, db),
            FileLock::Result::kFailed);
  EXPECT_FALSE(note.empty());
  if (GetParam() == Plant::kForeignFile) ExpectStillForeign(lockPath);
  ExpectNothingOutsideTouched();
  EXPECT_EQ(test::ReadFile(db), "base");
}

INSTANTIATE_TEST_SUITE_P(Planted, SharedFolderTest, ::testing::Values(Plant::kLink, Plant::kForeignFile),
                         PlantParamName);

// Another user swaps the report's .partial for a file of theirs while the run writes: what
// lands at the report's name is still the run's own file, with every line.
TEST(SharedFolder, AReportSwappedMidRunStillEndsAsOurOwnFile) {
  if (!test::RunningAsRoot()) GTEST_SKIP() << "a file of another user needs root";
  test::TempDir dir;
  const std::string report = dir.File("informe.csv");
  DurableFile f;
  ASSERT_TRUE(f.Open(report)) << f.Error();
  ASSERT_TRUE(f.Write("uno\r\n"));
  const std::string theirs = dir.File("suyo");
  test::WriteFile(theirs, "ajeno");
  ASSERT_EQ(::chown(theirs.c_str(), test::kNobody, test::kNobody), 0);
  ASSERT_EQ(std::rename(theirs.c_str(), (report + ".partial").c_str()), 0);
  ASSERT_TRUE(f.Write("dos\r\n"));
  ASSERT_TRUE(f.Commit()) << f.Error();
  EXPECT_EQ(test::ReadFile(report), "uno\r\ndos\r\n");
  ExpectOurs(report);
  ExpectStillForeign(report + ".partial");
}

// A new file never takes an existing name, however often the name is tried.
TEST(SharedFolder, NewFilesNeverShareAName) {
  test::TempDir dir;
  NewFile a, b;
  ASSERT_TRUE(a.Create(dir.File("t"))) << a.Error();
  ASSERT_TRUE(b.Create(dir.File("t"))) << b.Error();
  EXPECT_NE(a.Name(), b.Name());
  EXPECT_TRUE(a.IsAt(a.Name()));
  EXPECT_FALSE(a.IsAt(b.Name()));
  a.Discard();
  EXPECT_FALSE(fs::exists(a.Name()));
  EXPECT_TRUE(fs::exists(b.Name()));
}

}  // namespace
}  // namespace vz
