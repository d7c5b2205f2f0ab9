// Files put in place whole: the final name keeps its content until Commit, the .partial
// holds every completed write, a failure leaves the final name alone.
#include "platform/basic/durable_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/fixtures.h"

namespace vz {
namespace {

// A stale .partial from an earlier run is planted beside the old file. The check at the first
// write shows that Open starts the .partial empty instead of appending to the leftover text.
TEST(DurableFile, TheFinalNameChangesOnlyAtCommit) {
  test::TempDir dir;
  const std::string path = dir.File("informe.csv");
  test::WriteFile(path, "anterior\r\n");
  test::WriteFile(path + ".partial", "resto de una ejecución cortada");
  {
    DurableFile f;
    ASSERT_TRUE(f.Open(path)) << f.Error();
    ASSERT_TRUE(f.Write("uno\r\n"));
    EXPECT_EQ(test::ReadFile(path + ".partial"), "uno\r\n");  // handed over at once
    ASSERT_TRUE(f.Write("dos\r\n"));
    // Even after two writes the final name still holds only the old content. Nothing reaches it
    // before Commit.
    EXPECT_EQ(test::ReadFile(path), "anterior\r\n");
    ASSERT_TRUE(f.Commit()) << f.Error();
  }
  // After Commit and the end of the scope, the final name holds both lines. The .partial is gone,
  // because Commit moved it over the final name.
  EXPECT_EQ(test::ReadFile(path), "uno\r\ndos\r\n");
  EXPECT_FALSE(std::filesystem::exists(path + ".partial"));
}

TEST(DurableFile, WithoutCommitThePartialStaysBesideTheOldFile) {
  test::TempDir dir;
  const std::string path = dir.File("informe.csv");
  test::WriteFile(path, "anterior\r\n");
  {
    DurableFile f;
    ASSERT_TRUE(f.Open(path));
    ASSERT_TRUE(f.Write("uno\r\n"));
  }
  EXPECT_EQ(test::ReadFile(path), "anterior\r\n");
  EXPECT_EQ(test::ReadFile(path + ".partial"), "uno\r\n");
}

TEST(DurableFile, AMissingFolderIsToldBeforeAndAtOpen) {
  test::TempDir dir;
  const std::string path = dir.File("no/informe.csv");
  std::string why;
  // The folder "no" does not exist, so CanCreateFileBeside fails before any open and puts a reason
  // containing "no existe" in `why`. A file placed directly in the temp folder passes.
  EXPECT_FALSE(CanCreateFileBeside(path, why));
  EXPECT_NE(why.find("no existe"), std::string::npos) << why;
  EXPECT_TRUE(CanCreateFileBeside(dir.File("informe.csv"), why));
  DurableFile f;
  EXPECT_FALSE(f.Open(path));
  EXPECT_FALSE(f.Error().empty());
  // Once Open has failed, Write and Commit also return false instead of acting on a file that was
  // never opened.
  EXPECT_FALSE(f.Write("x"));
  EXPECT_FALSE(f.Commit());
}

}  // namespace
}  // namespace vz
