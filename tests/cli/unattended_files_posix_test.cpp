// velk2zot-batch in a folder others may write: links and other users' files planted at
// every name it writes, a second local user trying the run lock, a link to the ZOT file,
// and a note of a run that has ended.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/run_lock.h"
#include "demo_db.h"
#include "platform/basic/file_lock.h"
#include "support/planted_files.h"
#include "unattended_fixture.h"

namespace vz::test {
namespace {

namespace fs = std::filesystem;

struct FileStat {
  uid_t uid = 0;
  gid_t gid = 0;
  mode_t mode = 0;
};
FileStat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return {st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777)};
}

// A process of its own holding `path`'s lock (FileLock, guarding `db`) without writing a
// note, until Stop().
class LockHolder {
 public:
  LockHolder(const std::string& path, const std::string& db) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      FileLock lock;
      std::string note;
      const char c = lock.TryLock(path, FileLock::File::kOwn, "", note, db) == FileLock::Result::kTaken ? 'y' : 'n';
      if (::write(ready[1], &c, 1) != 1) ::_exit(3);
      ::pause();
      ::_exit(0);
    }
    char c = 0;
    EXPECT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y') << "the holder could not take the lock";
    ::close(ready[0]);
    ::close(ready[1]);
  }
  ~LockHolder() { Stop(); }
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// The id of a process that has ended.
pid_t DeadPid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

class UnattendedFilesTest : public UnattendedFixture, public ::testing::WithParamInterface<Plant> {};

// A link, or a file of another user, at the report, the change file, their .partial, the
// lock file and the error log: the run goes through, the file outside is untouched, the
// other user's files are left as they were, and the report and change file are the run's own.
TEST_P(UnattendedFilesTest, NothingIsWrittenThroughWhatOthersPlanted) {
  // One client fails, so that the error log is written to.
  RunSqlite(zot_, "CREATE TRIGGER falla BEFORE INSERT ON MA_Clientes WHEN NEW.codigo = '000003' "
                  "BEGIN SELECT RAISE(ABORT, 'rechazado'); END;");
  Victim victim;
  const std::string log = dir_.File("QMERR.LOG");
  const std::string changes = dir_.File("cambios.csv");
  for (const std::string& at : {report_, report_ + ".partial", changes, changes + ".partial", lock_, log}) {
    if (!PlantAt(GetParam(), at, victim)) GTEST_SKIP() << "a file of another user needs root";
  }
  const BatchOutcome r = Run({"--report", report_, "--changes", changes});
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_TRUE(Has(r.out, "total: leídos 105, nuevos 104, actualizados 0, sin cambios 0, no encontrados 0, fallidos 1"))
      << r.out << r.err;
  victim.ExpectUntouched();
  ExpectOurs(report_);
  EXPECT_EQ(ReadFile(report_).rfind("tabla,codigo,codigo_destino,resultado,mensaje\r\n", 0), 0u);
  EXPECT_FALSE(fs::exists(report_ + ".partial"));
  ExpectOurs(changes);
  EXPECT_EQ(ReadFile(changes).rfind("tabla,codigo,codigo_destino,columna,antes,despues\r\nclientes,000001,000001,CODIGO,,000001\r\n", 0), 0u);
  EXPECT_FALSE(fs::exists(changes + ".partial"));
  for (const std::string& at : {lock_, log}) {
    if (GetParam() == Plant::kLink) {
      EXPECT_TRUE(fs::is_symlink(at)) << at;
    } else {
      ExpectStillForeign(at);
    }
  }
  EXPECT_EQ(Written(), kFilas - 1);
}

INSTANTIATE_TEST_SUITE_P(Planted, UnattendedFilesTest, ::testing::Values(Plant::kLink, Plant::kForeignFile),
                         [](const auto& info) { return std::string(PlantName(info.param)); });

// Only a user who may write the ZOT database holds its run lock: the lock file gives read
// and write to exactly those who may write the database, and another local user who may
// only read (even one that got hold of an old lock file open to all, as `flock -x` does)
// never blocks a run.
TEST_F(UnattendedFixture, OnlyTheZotsWritersHoldItsRunLock) {
  if (!RunningAsRoot()) GTEST_SKIP() << "another local user needs root";
  ::chmod(dir_.Path().c_str(), 0755);
  ::chmod(zot_.c_str(), 0644);
  ASSERT_EQ(Run().code, 0);
  EXPECT_EQ(StatOf(lock_).mode, 0600u);
  EXPECT_EQ(StatOf(lock_).uid, StatOf(zot_).uid);

  // A database its group writes: the lock file is that group's too.
  ASSERT_EQ(::chown(zot_.c_str(), 0, kNobody), 0);
  ::chmod(zot_.c_str(), 0664);
  ASSERT_EQ(Run().code, 0);
  EXPECT_EQ(StatOf(lock_).mode, 0660u);
  EXPECT_EQ(StatOf(lock_).gid, static_cast<gid_t>(kNobody));

  // A lock file as an earlier version left it (0644): "nobody", who may only read the
  // database, holds `flock -x` on it; the run goes through and takes it back.
  ASSERT_EQ(::chown(zot_.c_str(), 0, 0), 0);
  ::chmod(zot_.c_str(), 0644);
  ::chmod(lock_.c_str(), 0644);
  ASSERT_EQ(::chown(lock_.c_str(), 0, 0), 0);
  const pid_t nobody = ::fork();
  if (nobody == 0) {
    // A group of its own, killed whole at the end (flock's "sleep" too), with no hold on
    // the test's output.
    ::setpgid(0, 0);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 1);
    ::dup2(null, 2);
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(126);
    ::execlp("flock", "flock", "-x", lock_.c_str(), "sleep", "60", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  struct stat lockStat {};
  ASSERT_EQ(::stat(lock_.c_str(), &lockStat), 0);
  const std::string inode = ":" + std::to_string(lockStat.st_ino) + " ";
  const Clock::time_point start = Clock::now();
  bool flocked = false;
  while (!flocked && Seconds(start) < 20) {  // until the flock is in place
    std::istringstream locks(ReadFile("/proc/locks"));
    for (std::string line; std::getline(locks, line) && !flocked;) {
      flocked = Has(line, "FLOCK") && Has(line, inode);
    }
    if (!flocked) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(flocked) << "nobody's flock did not show in /proc/locks";
  const BatchOutcome r = Run();
  ::kill(-nobody, SIGKILL);
  ::waitpid(nobody, nullptr, 0);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "total: leídos 105, nuevos 0, actualizados 0, sin cambios 105,")) << r.out;
  EXPECT_EQ(StatOf(lock_).mode, 0600u);

  // Now "nobody" cannot even open it, nor take it as velk2zot-batch does.
  const pid_t again = ::fork();
  if (again == 0) {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(126);
    FileLock lock;
    std::string note;
    ::_exit(lock.TryLock(lock_, FileLock::File::kOwn, "velk2zot intruso", note, zot_) == FileLock::Result::kTaken ? 1
                                                                                                                  : 0);
  }
  int status = 0;
  ::waitpid(again, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a user who cannot write the ZOT took its lock";
}

// The holder named is the one holding the lock now: a note left by a run that has ended
// (killed before it could clear it) names nobody.
TEST_F(UnattendedFixture, ANoteOfARunThatEndedNamesNobody) {
  const std::string host = RunLock::Identity().substr(0, RunLock::Identity().find(' '));
  const pid_t dead = DeadPid();
  WriteFile(lock_, "velk2zot " + host + " " + std::to_string(dead) + " 2026-01-01 02:30:00");
  LockHolder holder(lock_, zot_);
  const BatchOutcome refused = Run();
  EXPECT_EQ(refused.code, 1);
  EXPECT_TRUE(Has(refused.err, "otra ejecución está sincronizando la misma base del ZOT")) << refused.err;
  EXPECT_FALSE(Has(refused.err, "proceso " + std::to_string(dead))) << refused.err;
  EXPECT_FALSE(Has(refused.err, "2026-01-01")) << refused.err;
  holder.Stop();
  EXPECT_EQ(Written(), 0);
}

// The ZOT named through a link to its file takes the same lock as the file itself.
TEST_F(UnattendedFixture, ALinkToTheZotTakesTheSameLock) {
  const std::string link = dir_.File("zot-actual.db");
  ASSERT_EQ(::symlink(zot_.c_str(), link.c_str()), 0);
  cli::PointVelkAtZot(velk_, link);
  LockHolder holder(lock_, zot_);
  const BatchOutcome refused = Run();
  EXPECT_EQ(refused.code, 1) << refused.out;
  EXPECT_TRUE(Has(refused.err, "otra ejecución está sincronizando la misma base del ZOT")) << refused.err;
  EXPECT_FALSE(fs::exists(link + ".velk2zot-lock"));
  EXPECT_EQ(Written(), 0);
  holder.Stop();
  const BatchOutcome done = Run();
  EXPECT_EQ(done.code, 0) << done.err;
  EXPECT_EQ(Written(), kFilas);
}

}  // namespace
}  // namespace vz::test
