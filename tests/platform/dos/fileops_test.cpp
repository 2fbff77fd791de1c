/*
 * Exercises the machine's directory, rename, erase, attribute and free space calls on real host
 * files. Each test starts from a fresh tree on drive C with \FILES as the current directory, makes
 * calls with DOS paths, and checks both the returned status and, where files change, what is left
 * on the host. Much of it concerns refusals: the status must tell a missing file from a missing
 * path and from denied access, and a refused call must leave the files as they were.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/platform/dos/dos_fixture.h"

namespace zipnav::dos::test {
namespace {

// The host names are mixed on purpose: upper case, lower case, and one that DOS can reach only by
// its alias.
class DosFileOpsTest : public ::testing::Test {
 protected:
  DosFileOpsTest() : machine_(DrivesConfig({{'C', c_.path()}, {'D', d_.path()}})) {
    c_.Write("FILES/ARC.ZIP", "arc");
    c_.Write("FILES/other.zip", "other");
    c_.Write("FILES/Long Name.zip", "long");
    c_.Write("FILES/OLD/INSIDE.TXT", "inside");
    // Writing a file creates the directories above it; removing the file again leaves EMPTY as an
    // empty directory.
    c_.Write("FILES/EMPTY/.keep", "");
    fs::remove(c_.path() / "FILES/EMPTY/.keep");
    // The tests use relative names, which depend on this. EXPECT is used because ASSERT returns
    // from the function, which a constructor does not permit.
    EXPECT_EQ(machine_.ChangeDir("C:\\FILES"), Status::kOk);
  }
  TempDir c_, d_;
  Machine machine_;
};

TEST_F(DosFileOpsTest, MakeDir) {
  EXPECT_EQ(machine_.MakeDir("newdir"), Status::kOk);
  // The name was given in lower case, but the host directory is made in upper case.
  EXPECT_TRUE(fs::is_directory(c_.path() / "FILES/NEWDIR"));
  struct Case {
    const char* path;
    Status status;
  } refused[] = {
      {"NEWDIR", Status::kAccessDenied},      // exists
      {"arc.zip", Status::kAccessDenied},     // a file answers to the name
      {"LONGNA~1.ZIP", Status::kAccessDenied},  // so does an alias
      {"\\NOWHERE\\NEW", Status::kPathNotFound},
      {"BAD NAME", Status::kPathNotFound},
      {"TOOLONGNAME", Status::kPathNotFound},
      {"NUL", Status::kAccessDenied},
      {"C:\\", Status::kAccessDenied},
  };
  for (const auto& c : refused) EXPECT_EQ(machine_.MakeDir(c.path), c.status) << c.path;
  // The new directory path itself must fit DOS's 64 characters.
  ASSERT_EQ(machine_.ChangeDir("\\"), Status::kOk);
  std::string path;
  // Each part is 13 characters with its backslash, so four make 52. Adding \ABCDEFGH.XY, 12 more,
  // gives exactly 64 and is accepted; one more letter gives 65 and is refused. The drive letter
  // and colon are not counted.
  for (const char* part : {"\\DIRNAME1.EXT", "\\DIRNAME2.EXT", "\\DIRNAME3.EXT", "\\DIRNAME4.EXT"}) {
    path += part;
    ASSERT_EQ(machine_.MakeDir(path), Status::kOk) << path;
  }
  EXPECT_EQ(machine_.MakeDir(path + "\\ABCDEFGH.XY"), Status::kOk);   // 64
  EXPECT_EQ(machine_.MakeDir(path + "\\ABCDEFGH.XYZ"), Status::kPathNotFound);  // 65
}

TEST_F(DosFileOpsTest, RenameFilesAndDirectories) {
  EXPECT_EQ(machine_.Rename("arc.zip", "renamed.zip"), Status::kOk);
  EXPECT_EQ(ReadHostFile(c_.path() / "FILES/RENAMED.ZIP"), "arc");
  EXPECT_FALSE(fs::exists(c_.path() / "FILES/ARC.ZIP"));
  // The alias leads to the host file "Long Name.zip", which takes on the new name itself.
  EXPECT_EQ(machine_.Rename("LONGNA~1.ZIP", "SHORT.ZIP"), Status::kOk);
  EXPECT_EQ(ReadHostFile(c_.path() / "FILES/SHORT.ZIP"), "long");
  EXPECT_EQ(machine_.Rename("OLD", "NEW"), Status::kOk);
  EXPECT_EQ(ReadHostFile(c_.path() / "FILES/NEW/INSIDE.TXT"), "inside");
  // A rename may also move a file to another directory, as long as the drive stays the same.
  EXPECT_EQ(machine_.Rename("C:\\FILES\\SHORT.ZIP", "\\MOVED.ZIP"), Status::kOk);  // within the drive
  EXPECT_EQ(ReadHostFile(c_.path() / "MOVED.ZIP"), "long");
}

TEST_F(DosFileOpsTest, RenameNeverReplaces) {
  struct Case {
    const char* from;
    const char* to;
    Status status;
  } cases[] = {
      {"arc.zip", "other.zip", Status::kAccessDenied},    // onto an existing file
      {"arc.zip", "OTHER.ZIP", Status::kAccessDenied},    // whatever the case of its host name
      {"arc.zip", "arc.zip", Status::kAccessDenied},      // onto itself
      {"arc.zip", "OLD", Status::kAccessDenied},          // onto a directory
      {"arc.zip", "D:\\ARC.ZIP", Status::kNotSameDevice},
      {"missing.zip", "x.zip", Status::kFileNotFound},
      {"\\NOWHERE\\A.ZIP", "x.zip", Status::kPathNotFound},
      {"arc.zip", "\\NOWHERE\\A.ZIP", Status::kPathNotFound},
      {"arc.zip", "BAD NAME", Status::kPathNotFound},
      {"arc.zip", "NUL", Status::kAccessDenied},
  };
  for (const auto& c : cases) EXPECT_EQ(machine_.Rename(c.from, c.to), c.status) << c.from << " -> " << c.to;
  // Checked after all the refusals, so a single one that moved or overwrote either file would show
  // here.
  EXPECT_EQ(ReadHostFile(c_.path() / "FILES/ARC.ZIP"), "arc");
  EXPECT_EQ(ReadHostFile(c_.path() / "FILES/other.zip"), "other");
}

TEST_F(DosFileOpsTest, EraseAndRemoveDir) {
  c_.Write("FILES/ro.txt", "ro");
  // On the host, deleting a file depends on the rights of its directory, so the system would allow
  // this one to go. The refusal below has to come from the machine, which treats a file without
  // write permission as read-only.
  chmod((c_.path() / "FILES/ro.txt").c_str(), 0444);
  // Points to a directory with a file in it, so removing the link can succeed only if the link
  // itself is taken and not what it leads to.
  fs::create_symlink(c_.path() / "FILES/OLD", c_.path() / "FILES/DIRLINK");
  fs::create_symlink(c_.path() / "FILES/other.zip", c_.path() / "FILES/LINK.ZIP");

  EXPECT_EQ(machine_.Erase("arc.zip"), Status::kOk);
  EXPECT_FALSE(fs::exists(c_.path() / "FILES/ARC.ZIP"));
  EXPECT_EQ(machine_.Erase("ro.txt"), Status::kAccessDenied);
  EXPECT_EQ(machine_.Erase("OLD"), Status::kAccessDenied);
  EXPECT_EQ(machine_.Erase("arc.zip"), Status::kFileNotFound);
  EXPECT_EQ(machine_.Erase("\\NOWHERE\\X"), Status::kPathNotFound);
  EXPECT_EQ(machine_.Erase("LINK.ZIP"), Status::kOk);  // the link goes, its target stays
  EXPECT_EQ(ReadHostFile(c_.path() / "FILES/other.zip"), "other");

  EXPECT_EQ(machine_.RemoveDir("OLD"), Status::kAccessDenied);  // not empty
  // Succeeds although OLD was just refused as not empty; the next check shows that its contents
  // were not touched.
  EXPECT_EQ(machine_.RemoveDir("DIRLINK"), Status::kOk);
  EXPECT_TRUE(fs::exists(c_.path() / "FILES/OLD/INSIDE.TXT"));
  // A file is no directory to remove, so the answer is a path not found, not denied access.
  EXPECT_EQ(machine_.RemoveDir("other.zip"), Status::kPathNotFound);
  EXPECT_EQ(machine_.RemoveDir("C:\\FILES"), Status::kAccessDenied);  // the current directory
  EXPECT_EQ(machine_.RemoveDir("EMPTY"), Status::kOk);
  EXPECT_FALSE(fs::exists(c_.path() / "FILES/EMPTY"));
  EXPECT_EQ(machine_.RemoveDir("C:\\"), Status::kAccessDenied);
}

TEST_F(DosFileOpsTest, GetAttr) {
  struct Case {
    const char* path;
    Status status;
    uint8_t attr;
  } cases[] = {
      {"arc.zip", Status::kOk, kArchive},
      {"OLD", Status::kOk, kDirectory},
      {"C:\\", Status::kOk, kDirectory},
      {"D:\\", Status::kOk, kDirectory},
      {"missing.zip", Status::kFileNotFound, 0},
      {"\\NOWHERE\\X", Status::kPathNotFound, 0},
      {"Q:\\X", Status::kPathNotFound, 0},
  };
  for (const auto& c : cases) {
    uint8_t attr = 0;
    EXPECT_EQ(machine_.GetAttr(c.path, attr), c.status) << c.path;
    // The attribute is compared only on success; after a failure the test expects nothing of it.
    if (c.status == Status::kOk) {
      EXPECT_EQ(attr, c.attr) << c.path;
    }
  }
}

TEST_F(DosFileOpsTest, FreeSpaceIsTheWholeFigureOfTheHostDisk) {
  // Drive 0 below stands for the current drive, which the fixture has set to C, so both calls must
  // describe the same disk.
  const int64_t free_c = machine_.FreeSpace('C');
  EXPECT_GT(free_c, 0);
  // Others write to the same disk between two reads: the same disk, not the same byte.
  EXPECT_NEAR(static_cast<double>(machine_.FreeSpace(0)), static_cast<double>(free_c),
              64.0 * 1024 * 1024);
  // A drive that is not mapped gives -1, which cannot be mistaken for a full disk with 0 bytes
  // free.
  EXPECT_EQ(machine_.FreeSpace('Q'), -1);
  // Takes the space available to ordinary users, which can be less than all the free blocks.
  const auto space = fs::space(c_.path());
  const uint64_t expected = space.available;  // beyond 2 GiB too: no 32-bit clamp
  // Others may write meanwhile: the figure is the same statvfs.
  EXPECT_NEAR(static_cast<double>(free_c), static_cast<double>(expected), 64.0 * 1024 * 1024);
}

}  // namespace
}  // namespace zipnav::dos::test
