// velk2zot-batch stopped where no row is in hand yet: while it waits for another run's
// lock, after it took the lock and before the first row, and at the operator's password
// prompt (--ask, on a terminal); and what a crash of it could leave (no core file).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/basic/file_lock.h"
#include "support/planted_files.h"
#include "unattended_fixture.h"

namespace vz::test {
namespace {

namespace fs = std::filesystem;

// A run waiting (--wait-lock) for another run's lock ends on SIGINT within a second,
// told as interrupted, with nothing written.
TEST_F(UnattendedFixture, AStopWhileWaitingForTheLockEndsAtOnce) {
  FileLock other;
  std::string note;
  ASSERT_EQ(other.TryLock(lock_, FileLock::File::kOwn, "velk2zot otra 1 2026-01-01 02:30:00", note, zot_),
            FileLock::Result::kTaken)
      << note;
  BatchProcess p = Start({"--wait-lock", "120", "--report", report_});
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // well into its wait
  const Clock::time_point signalled = Clock::now();
  ::kill(p.pid, SIGINT);
  const BatchOutcome r = WaitBatchProgram(p);
  EXPECT_LT(Seconds(signalled), 5) << "the stop must not wait for the lock";
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(Has(r.err, "interrumpida mientras esperaba el bloqueo de ejecución: no se sincronizó nada")) << r.err;
  EXPECT_EQ(Written(), 0);
  EXPECT_FALSE(fs::exists(report_));
  EXPECT_FALSE(fs::exists(report_ + ".partial"));
}

// A stop that arrives during the start-up, before the lock is taken: the run takes the
// free lock and then reads nothing. The start-up is held at its reading of the INI file,
// a FIFO here, until the signal is in.
TEST_F(UnattendedFixture, AStopBeforeTheFirstRowReadsNothing) {
  const std::string ini = dir_.File("CN000pr.INI");
  ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
  BatchProcess p = Start({"--report", report_});
  int writer = -1;
  const Clock::time_point start = Clock::now();
  while (writer < 0 && Seconds(start) < 60) {  // opens once the run has the FIFO open
    writer = ::open(ini.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (writer < 0) {
    ::kill(p.pid, SIGKILL);
    WaitBatchProgram(p);
    FAIL() << "the run never read its INI file";
  }
  ::kill(p.pid, SIGINT);
  // Later readers find an empty INI file; this one gets the end of its input.
  const std::string plain = dir_.File("plain.ini");
  WriteFile(plain, "");
  ASSERT_EQ(std::rename(plain.c_str(), ini.c_str()), 0);
  ::close(writer);
  const BatchOutcome r = WaitBatchProgram(p);
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_TRUE(Has(r.err, "interrumpida (SIGINT) antes de la primera fila: no se sincronizó nada")) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Written(), 0);
  EXPECT_FALSE(fs::exists(report_));
  EXPECT_FALSE(fs::exists(report_ + ".partial"));
}

// The process holds both passwords: it is not dumpable (no core file; its /proc entries
// are root's even when another user runs it).
TEST_F(UnattendedFixture, TheRunIsNotDumpable) {
  if (!RunningAsRoot()) GTEST_SKIP() << "another local user needs root";
  ::chmod(dir_.Path().c_str(), 0755);
  const std::string ini = dir_.File("CN000pr.INI");
  ASSERT_EQ(::mkfifo(ini.c_str(), 0666), 0);
  ::chmod(ini.c_str(), 0666);
  BatchProcess p = StartBatchProgram(Args({}), {}, true);
  int writer = -1;
  const Clock::time_point start = Clock::now();
  while (writer < 0 && Seconds(start) < 60) {
    writer = ::open(ini.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (writer < 0) {
    ::kill(p.pid, SIGKILL);
    WaitBatchProgram(p);
    FAIL() << "the run never read its INI file";
  }
  struct stat st {};
  ASSERT_EQ(::stat(("/proc/" + std::to_string(p.pid) + "/environ").c_str(), &st), 0);
  const std::string limits = ReadFile("/proc/" + std::to_string(p.pid) + "/limits");
  ::kill(p.pid, SIGKILL);
  ::close(writer);
  WaitBatchProgram(p);
  EXPECT_EQ(st.st_uid, 0u) << "the run is dumpable";
  EXPECT_NE(limits.find("Max core file size        0                    0"), std::string::npos) << limits;
}

// --ask on a terminal: Ctrl+C at the password prompt ends the program at once, told as
// interrupted, and the terminal's echo is back; so it is when a second Ctrl+C ends it.
class AskTest : public UnattendedFixture, public ::testing::WithParamInterface<int> {};

TEST_P(AskTest, CtrlCAtThePasswordPromptEndsWithTheEchoBack) {
  const int interrupts = GetParam();
  int master = -1;
  const std::vector<std::string> args = {VZ_BATCH_BINARY, "--ask", "--app-dir", dir_.Path(),
                                         "@DbName=" + velk_ + "; @Usuario=admin;"};
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::unsetenv("VELK2ZOT_PASSWORD");
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  struct Reap {  // a child left by a failed assertion
    pid_t pid;
    ~Reap() {
      if (pid <= 0) return;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  } reap{pid};
  std::string seen;
  // Reads what the program shows until `what` appears or `seconds` pass.
  auto waitFor = [&](const std::string& what, double seconds = 30) {
    const Clock::time_point start = Clock::now();
    while (seen.find(what) == std::string::npos && Seconds(start) < seconds) {
      pollfd in{master, POLLIN, 0};
      if (::poll(&in, 1, 100) > 0) {
        char buf[4096];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, static_cast<std::size_t>(n));
      }
    }
    return seen.find(what) != std::string::npos;
  };
  ASSERT_TRUE(waitFor("[O] > ")) << seen;  // the start-up message
  ASSERT_EQ(::write(master, "\r", 1), 1);
  ASSERT_TRUE(waitFor("Usuario [admin]: ")) << seen;
  ASSERT_EQ(::write(master, "\r", 1), 1);
  ASSERT_TRUE(waitFor("Contraseña: ")) << seen;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the echo is off by now
  termios during{};
  ASSERT_EQ(::tcgetattr(master, &during), 0);
  EXPECT_EQ(during.c_lflag & ECHO, 0u) << "the password prompt must not echo";
  const Clock::time_point interrupted = Clock::now();
  for (int i = 0; i < interrupts; ++i) {
    ASSERT_EQ(::write(master, "\x03", 1), 1);  // Ctrl+C: SIGINT from the terminal
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  int status = 0;
  pid_t ended = 0;
  while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && Seconds(interrupted) < 10) {
    waitFor("\x01", 0.2);  // drains the output meanwhile
  }
  if (ended == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  reap.pid = 0;
  waitFor("\x01", 0.5);  // what it wrote last
  termios after{};
  ASSERT_EQ(::tcgetattr(master, &after), 0);
  ::close(master);
  EXPECT_NE(ended, 0) << "still running 10 s after Ctrl+C:\n" << seen;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_NE(after.c_lflag & ECHO, 0u) << "the terminal's echo stayed off";
  if (interrupts == 1) {
    EXPECT_TRUE(Has(seen, "interrumpida (SIGINT) durante el inicio: no se sincronizó nada")) << seen;
  }
}

INSTANTIATE_TEST_SUITE_P(Interrupts, AskTest, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? std::string("Once") : std::string("Twice"); });

}  // namespace
}  // namespace vz::test
