// The patches an update makes to the archive libzip wrote: each failure says why in the
// words the user is shown, with the host's errno where there was one, and a patched archive
// reads back in another reader.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>

#include "tests/support/zip_tools.h"
#include "ziplib/atomic_update.h"
#include "ziplib/zip_format.h"

namespace zipnav::test {
namespace {

using namespace ziplib::zip;

// An end record naming a directory of this size at this offset, without a comment.
std::string EndRecord(uint32_t directory_size, uint32_t directory_at) {
  std::string record(kEndSize, '\0');
  auto* bytes = reinterpret_cast<uint8_t*>(record.data());
  Put32(bytes, kEndSignature);
  Put32(bytes + end::kDirectorySize, directory_size);
  Put32(bytes + end::kDirectoryOffset, directory_at);
  return record;
}

using Patch = std::function<dos::Result<void>(const fs::path&)>;

struct PatchFailure {
  const char* what;
  const char* path;                     // below the test's folder
  std::optional<std::string> contents;  // none: no file there
  Patch patch;
  std::string message;                  // "@" stands for the full path
  int code;
};

TEST(AtomicUpdate, PatchesThatCannotBeMadeSayWhy) {
  const Patch set_comment = [](const fs::path& p) { return ziplib::PatchComment(p, "NEW"); };
  const Patch mark_maximum = [](const fs::path& p) {
    return ziplib::PatchMaximumFlags(p, {"A.TXT"});
  };
  const std::string long_comment(65536, 'x');
  const std::string damaged = std::string(kCentralSize, 'x') + EndRecord(kCentralSize, 0);
  const std::string past_end = EndRecord(100, 0);
  const std::vector<PatchFailure> cases = {
      {"no file", "ARC.ZIP", std::nullopt, set_comment, "cannot open @: No such file or directory",
       ENOENT},
      {"no end record", "ARC.ZIP", "plain text", set_comment, "no end record", 0},
      {"no end record for the flags", "ARC.ZIP", "plain text", mark_maximum, "no end record", 0},
      // The directory the end record names runs past the end of the file: a short read.
      {"directory past the end", "ARC.ZIP", past_end, mark_maximum,
       "cannot read @: Input/output error", EIO},
      {"damaged directory", "ARC.ZIP", damaged, mark_maximum,
       "central directory damaged", 0},
      {"long comment", "ARC.ZIP", past_end,
       [&](const fs::path& p) { return ziplib::PatchComment(p, long_comment); },
       "comment longer than 65535 bytes", 0},
      {"long comment, empty archive", "ARC.ZIP", std::nullopt,
       [&](const fs::path& p) { return ziplib::WriteEmptyArchive(p, long_comment); },
       "comment longer than 65535 bytes", 0},
      {"missing folder", "MISSING/NEW.ZIP", std::nullopt,
       [](const fs::path& p) { return ziplib::WriteEmptyArchive(p, ""); },
       "cannot create @: No such file or directory", ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path path = dir.path() / c.path;
    if (c.contents) dir.Write(c.path, *c.contents);
    std::string message = c.message;
    if (const size_t at = message.find('@'); at != std::string::npos)
      message.replace(at, 1, path.string());
    const dos::Result<void> patched = c.patch(path);
    ASSERT_FALSE(patched);
    EXPECT_EQ(patched.message(), message);
    EXPECT_EQ(patched.code(), c.code);
  }
}

TEST(AtomicUpdate, AnEmptyArchiveAndItsNewCommentReadBack) {
  TempDir dir;
  const fs::path archive = dir.path() / "EMPTY.ZIP";
  ASSERT_TRUE(ziplib::WriteEmptyArchive(archive, "FIRST"));
  const dos::Result<void> patched = ziplib::PatchComment(archive, "Second comment\r\n\xB0");
  ASSERT_TRUE(patched) << patched.message();
  const Ran read = Shell("python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                         "print(len(z.infolist()), z.comment.hex())' " +
                         Quote(archive.string()));
  ASSERT_EQ(read.status, 0) << read.out;
  EXPECT_EQ(read.out, "0 5365636f6e6420636f6d6d656e740d0ab0\n");
}

}  // namespace
}  // namespace zipnav::test
