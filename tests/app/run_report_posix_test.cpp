// A report whose writing fails partway, as on a disk that fills up: the file size limit
// (RLIMIT_FSIZE, writes beyond it fail with EFBIG) stands for the full disk.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "app/run_report.h"
#include "support/fixtures.h"

namespace vz {
namespace {

// The process may write files up to `bytes` while the scope lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    ::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  sighandler_t previousHandler_ = SIG_DFL;
};

// A line lost in the middle (the disk full for a moment): Close() says so and the
// previous report stays in place, even though the lines after it were written.
TEST(CsvReportTest, AWriteThatFailsPartwayNeverReplacesTheReport) {
  test::TempDir dir;
  const std::string path = dir.File("informe.csv");
  test::WriteFile(path, "informe de ayer\r\n");
  CsvReport report;
  ASSERT_TRUE(report.Open(path)) << report.Error();
  TransferResult nuevo;
  nuevo.outcome = TransferOutcome::Inserted;
  nuevo.codigoDestino = "000001";
  report.Row("clientes", "000001", nuevo);
  const auto size = std::filesystem::file_size(path + ".partial");
  {
    FileSizeLimit full(static_cast<rlim_t>(size));
    report.Row("clientes", "000002", nuevo);
  }
  report.Row("clientes", "000003", nuevo);
  EXPECT_FALSE(report.Close());
  EXPECT_NE(report.Error().find("no se pudo escribir el informe \"" + path + ".partial\""), std::string::npos)
      << report.Error();
  EXPECT_NE(report.Error().find("File too large"), std::string::npos) << report.Error();
  EXPECT_EQ(test::ReadFile(path), "informe de ayer\r\n");
  EXPECT_TRUE(std::filesystem::exists(path + ".partial"));
}

}  // namespace
}  // namespace vz
