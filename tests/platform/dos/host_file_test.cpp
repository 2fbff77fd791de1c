#include "platform/dos/host_file.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <thread>

#include "tests/platform/dos/dos_fixture.h"
#include "tests/support/planted.h"

namespace zipnav::dos::test {

// While a test arms them, the positional calls of this program are interrupted every other
// time and otherwise move one byte: a regular file never does that by itself.
std::atomic<bool> g_flaky_calls{false};
// Calls made while armed. The parity picks the calls that fail, and the total lets a test check
// how many calls a transfer took.
std::atomic<int> g_positional_calls{0};

// -1 with EINTR for an interrupted call, else how much of size one call may move.
ssize_t FlakyPortion(size_t size) {
  // Unarmed calls keep their full size and are not counted, so the other tests see ordinary file
  // behaviour.
  if (!g_flaky_calls) return static_cast<ssize_t>(size);
  // The old value is tested: calls 0, 2 and 4 are interrupted, calls 1, 3 and 5 go through.
  if (g_positional_calls++ % 2 == 0) {
    errno = EINTR;
    return -1;
  }
  // The minimum keeps a request for zero bytes at zero.
  return std::min<ssize_t>(static_cast<ssize_t>(size), 1);
}

namespace {

using zipnav::test::ReadHostFile;

// Descriptor numbers are reused, so the answer is about the old file only if nothing has been
// opened since it was closed.
bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

// Sorted because a directory iterator promises no order. Hidden names are listed too, so a
// leftover temporary shows up in the comparison.
std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(HostFile, OneOwnerClosesOnce) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[1]);
  {
    HostFile first(fds[0]);
    HostFile second(std::move(first));
    // The moved-from object must be empty, or two destructors would close the same number.
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), fds[0]);
    HostFile third;
    third = std::move(second);
    EXPECT_TRUE(IsOpen(fds[0]));
    // Taking another descriptor closes the one held.
    int other[2];
    // fds[0] is still open here, so the new pipe cannot get its number and confuse the IsOpen
    // check below.
    ASSERT_EQ(pipe(other), 0);
    third = HostFile(other[0]);
    EXPECT_FALSE(IsOpen(fds[0]));
    EXPECT_TRUE(IsOpen(other[0]));
    EXPECT_TRUE(third.Close());
    EXPECT_FALSE(third);
    EXPECT_FALSE(IsOpen(other[0]));
    close(other[1]);
  }
}

// A real handler is needed: SIG_IGN would drop the signal without interrupting the write, and the
// default action would end the process.
void Ignore(int) {}

// A reader that takes a little at a time while a signal without SA_RESTART keeps breaking
// into the writer: the writes come back short or interrupted, and every byte still arrives
// once, in order.
TEST(HostFile, WriteAllThroughShortAndInterruptedWrites) {
  struct sigaction action {}, old {};
  action.sa_handler = Ignore;
  ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // 4 MiB is far more than a pipe holds by default, so the writer has to block again and again.
  std::string data(1 << 22, '\0');
  // 7 * 4096 is a multiple of 256, so without the second term every 4096-byte block would be alike
  // and swapped blocks would go unnoticed. With it, byte 4096 is 1 where byte 0 is 0.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 4096);
  std::atomic<bool> done{false}, ok{false};
  std::thread writer([&] {
    ok = WriteAll(fds[1], data);
    done = true;
    // Closing the write end gives the reader its end of file; otherwise the loop below would wait
    // forever.
    close(fds[1]);
  });
  std::string got;
  char buffer[3000];
  for (;;) {
    // Aimed at the writer's thread, since a signal sent to the whole process could be delivered to
    // the reader instead.
    if (!done) pthread_kill(writer.native_handle(), SIGUSR1);
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  writer.join();
  close(fds[0]);
  sigaction(SIGUSR1, &old, nullptr);
  EXPECT_TRUE(ok);
  EXPECT_EQ(got.size(), data.size());
  EXPECT_TRUE(got == data);
}

TEST(HostFile, WriteAllWaitsOnAFullNonBlockingPipe) {
  int fds[2];
  // Both ends are non-blocking: the writer meets EAGAIN when the pipe is full, and the reader
  // meets it when the pipe is empty, so the loop below sleeps and tries again.
  ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
  const std::string data(1 << 20, 'x');
  std::atomic<bool> ok{false};
  std::thread writer([&] {
    ok = WriteAll(fds[1], data);
    close(fds[1]);
  });
  std::string got;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EAGAIN) {
      usleep(100);
      continue;
    }
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  writer.join();
  close(fds[0]);
  EXPECT_TRUE(ok);
  EXPECT_EQ(got.size(), data.size());
}

TEST(HostFile, WriteAllSaysWhenTheReaderIsGone) {
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  // By default SIGPIPE would end the test program at the write; ignored, it lets the write fail
  // with EPIPE.
  ASSERT_EQ(sigaction(SIGPIPE, &ignore, &old), 0);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  // Cleared so that an EPIPE left from earlier cannot satisfy the check.
  errno = 0;
  EXPECT_FALSE(WriteAll(fds[1], "lost"));
  EXPECT_EQ(errno, EPIPE);
  close(fds[1]);
  sigaction(SIGPIPE, &old, nullptr);
}

TEST(HostFile, CopyAllCopiesEveryByte) {
  TempDir dir;
  std::string data(200'000, '\0');
  // A period of 251 does not line up with power-of-two block sizes, so a block copied twice or out
  // of place changes the contents.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 251);
  HostFile in(open(dir.Write("FROM", data).c_str(), O_RDONLY));
  HostFile out(open((dir.path() / "TO").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644));
  ASSERT_TRUE(in && out);
  EXPECT_TRUE(CopyAll(in.get(), out.get()));
  EXPECT_EQ(ReadHostFile(dir.path() / "TO"), data);
}

// Permission, setuid, setgid and sticky bits without the file type. lstat reports on a link
// itself, and a failure gives 0, which matches no mode expected here.
mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(HostFile, ReplaceFileKeepsTheModeOfWhatItReplaces) {
  TempDir dir;
  const fs::path target = dir.Write("NOTES.TXT", "old");
  // 0640 differs from the 0644 that a new file gets under the common umask 022, so a lost mode
  // would be noticed.
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  const Result<void> replaced = ReplaceFile(target, "new contents");
  ASSERT_TRUE(replaced) << replaced.message();
  EXPECT_EQ(ReadHostFile(target), "new contents");
  EXPECT_EQ(ModeOf(target), 0640u);
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"NOTES.TXT"});
}

TEST(HostFile, ReplaceFileGivesANewFileWhatTheUmaskLeaves) {
  TempDir dir;
  // The umask belongs to the whole process, so it is restored before an assertion can leave the
  // test. 0666 without the bits of 027 is 0640.
  const mode_t old_mask = umask(027);
  const Result<void> made = ReplaceFile(dir.path() / "NEW.TXT", "fresh");
  umask(old_mask);
  ASSERT_TRUE(made) << made.message();
  EXPECT_EQ(ReadHostFile(dir.path() / "NEW.TXT"), "fresh");
  EXPECT_EQ(ModeOf(dir.path() / "NEW.TXT"), 0640u);
}

TEST(HostFile, ReplaceFileReplacesALinkAndNeverWritesThroughIt) {
  TempDir dir;
  const fs::path victim = dir.Write("elsewhere/KEEP.TXT", "not yours");
  const fs::path target = dir.path() / "LINK.TXT";
  fs::create_symlink(victim, target);
  const Result<void> replaced = ReplaceFile(target, "written");
  ASSERT_TRUE(replaced) << replaced.message();
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(ReadHostFile(target), "written");
  EXPECT_EQ(ReadHostFile(victim), "not yours");
}

TEST(HostFile, ReplaceFileFailingLeavesTheTargetAndNoTemporary) {
  TempDir dir;
  const fs::path target = dir.Write("KEEP.TXT", "whole");
  const Result<void> failed = ReplaceFile(target, [](int fd) {
    if (!WriteAll(fd, "half")) return false;
    // Set last, because the code of the result is expected to be the errno the callback leaves
    // behind.
    errno = EIO;
    return false;
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.code(), EIO);
  EXPECT_NE(failed.message().find(target.string()), std::string::npos) << failed.message();
  EXPECT_EQ(ReadHostFile(target), "whole");
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"KEEP.TXT"});
}

TEST(HostFile, ReplaceFileOverADirectoryFailsCleanly) {
  TempDir dir;
  fs::create_directories(dir.path() / "BUSY" / "INSIDE");
  const Result<void> failed = ReplaceFile(dir.path() / "BUSY", "text");
  EXPECT_FALSE(failed);
  EXPECT_TRUE(fs::is_directory(dir.path() / "BUSY" / "INSIDE"));
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"BUSY"});
  // A missing parent directory is an error too; the call is not expected to create it.
  EXPECT_FALSE(ReplaceFile(dir.path() / "MISSING" / "FILE.TXT", "text"));
}

// Arms the flaky calls for one scope, so they are disarmed even when an assertion returns early.
class FlakyCalls {
 public:
  FlakyCalls() {
    // Reset before arming, so the first call in the scope is an interrupted one.
    g_positional_calls = 0;
    g_flaky_calls = true;
  }
  ~FlakyCalls() { g_flaky_calls = false; }
};

off_t Position(int fd) { return lseek(fd, 0, SEEK_CUR); }

TEST(HostFile, PositionalReadsAndWritesGoOnThroughShortAndInterruptedCalls) {
  TempDir dir;
  const fs::path path = dir.Write("DATA", "0123456789");
  HostFile file(open(path.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(file);
  char got[6] = {};
  {
    FlakyCalls flaky;
    // Writing at 6 turns 0123456789 into 012345abcd, and six bytes read from 4 are then 45abcd.
    ASSERT_TRUE(WriteAllAt(file.get(), "abcd", 6));
    ASSERT_TRUE(ReadAllAt(file.get(), got, sizeof got, 4));
    // Every byte took an interrupted call and a call of its own.
    EXPECT_EQ(g_positional_calls, 2 * (4 + 6));
  }
  EXPECT_EQ(std::string(got, sizeof got), "45abcd");
  EXPECT_EQ(ReadHostFile(path), "012345abcd");
  // Positional calls leave the file offset alone; seeking and then reading or writing would have
  // moved it.
  EXPECT_EQ(Position(file.get()), 0);
}

TEST(HostFile, ReadAllAtFailsWhenTheFileEndsFirst) {
  TempDir dir;
  HostFile file(open(dir.Write("DATA", "0123456789").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(file);
  char got[8];
  struct Case {
    size_t size;
    uint64_t at;
    bool whole;
  };
  // The file has 10 bytes: 8 at 2 ends exactly at its end, 8 at 3 lacks one byte, and nothing at
  // 10 is still whole. An offset of 1 << 40 cut to 32 bits would be 0, and the read would wrongly
  // succeed.
  for (const Case c : {Case{8, 2, true}, Case{8, 3, false}, Case{1, 10, false}, Case{0, 10, true},
                       Case{4, uint64_t{1} << 40, false}}) {
    SCOPED_TRACE(testing::Message() << c.size << " at " << c.at);
    errno = 0;
    EXPECT_EQ(ReadAllAt(file.get(), got, c.size, c.at), c.whole);
    if (!c.whole) {
      // A read at end of file returns 0 and sets no errno, so ReadAllAt has to supply EIO itself.
      EXPECT_EQ(errno, EIO);
    }
  }
}

TEST(HostFile, WriteAllAtSaysWhyAfterAShortWrite) {
  TempDir dir;
  const fs::path path = dir.Write("DATA", "");
  // The file size limit cuts the first write short and refuses the next; only a child may
  // take that limit.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The default action of SIGXFSZ would kill the child; ignored, the refused write fails with
    // EFBIG.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    HostFile file(open(path.c_str(), O_WRONLY | O_CLOEXEC));
    const bool written = setrlimit(RLIMIT_FSIZE, &limit) == 0 &&
                         WriteAllAt(file.get(), std::string(50, 'x'), 80);
    // _exit keeps the child from running the exit handlers it inherited from the test program.
    // Status 0 means the expected EFBIG, 1 that the write claimed success, 2 a different failure.
    _exit(written ? 1 : errno == EFBIG ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Of the 50 bytes at 80, the first 20 fit below the limit of 100 and stay in the file.
  EXPECT_EQ(fs::file_size(path), 100u);
}


// Whatever is planted at a name goes, and nothing it leads to; a plain file of one name is the
// only thing opened for the program's own writing.
TEST(HostFile, RemoveEntryTakesThePlantedEntryItselfAndOpenPlainFileOnlyAFileOfItsOwn) {
  using zipnav::test::kPlantedKinds;
  using zipnav::test::Outside;
  TempDir drive;
  for (const auto& planted : kPlantedKinds) {
    Outside outside;
    const auto before = outside.Tree();
    const fs::path at = drive.path() / "FILE_ID.DIZ";
    outside.Plant(planted.kind, at);
    EXPECT_FALSE(OpenPlainFile(at, O_WRONLY | O_APPEND)) << planted.what;
    EXPECT_TRUE(RemoveEntry(at)) << planted.what << ": " << std::strerror(errno);
    EXPECT_FALSE(fs::exists(fs::symlink_status(at))) << planted.what;
    EXPECT_EQ(outside.Tree(), before) << planted.what;
    EXPECT_TRUE(RemoveEntry(at)) << "nothing there is no failure";
  }
  drive.Write("PLAIN.TXT", "mine");
  HostFile plain = OpenPlainFile(drive.path() / "PLAIN.TXT", O_WRONLY | O_APPEND);
  ASSERT_TRUE(plain);
  ASSERT_TRUE(WriteAll(plain.get(), " too"));
  EXPECT_EQ(ReadHostFile(drive.path() / "PLAIN.TXT"), "mine too");
}

}  // namespace
}  // namespace zipnav::dos::test

// The C library's positional calls, made flaky while a test arms them.
extern "C" ssize_t pread(int fd, void* data, size_t size, off_t at) {
  // The kernel is called directly below, since calling pread by name would come straight back
  // here.
  const ssize_t portion = zipnav::dos::test::FlakyPortion(size);
  return portion < 0 ? -1 : syscall(SYS_pread64, fd, data, static_cast<size_t>(portion), at);
}
extern "C" ssize_t pwrite(int fd, const void* data, size_t size, off_t at) {
  const ssize_t portion = zipnav::dos::test::FlakyPortion(size);
  return portion < 0 ? -1 : syscall(SYS_pwrite64, fd, data, static_cast<size_t>(portion), at);
}
