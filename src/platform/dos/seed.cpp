#include "platform/dos/seed.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <system_error>

#include "platform/dos/host_file.h"

namespace zipnav::dos {

namespace fs = std::filesystem;

namespace {

struct Link {
  const char* dos_name;
  const char* tool;
};
constexpr Link kToolLinks[] = {{"PKZIP.EXE", "pkzip"},       {"PKUNZIP.EXE", "pkunzip"},
                               {"PKZIPFIX.EXE", "pkzipfix"}, {"LHA.EXE", "lha"},
                               {"MOVE.EXE", "move"},         {"DELTREE.EXE", "deltree"},
                               {"ARJ.EXE", "arj"},           {"ARC.EXE", "arc"}};
constexpr const char* kDataFiles[] = {"ZIPNAV.GRP", "ZIPNAV.SYS"};

Failure Fail(const std::string& what, const std::error_code& ec) {
  return {what + ": " + ec.message(), ec.value()};
}

// A link at `at` to `target`, put in place in one step so no moment lacks it.
Result<void> PlaceLink(const fs::path& at, const fs::path& target) {
  std::error_code ec;
  auto status = fs::symlink_status(at, ec);
  if (fs::exists(status)) {
    if (!fs::is_symlink(status)) return {};  // the user's own file
    if (fs::read_symlink(at, ec) == target) return {};
  }
  // Made under a name nobody else uses, then renamed over the place: nothing of the user's
  // beside it is removed on the way.
  for (int attempt = 0;; ++attempt) {
    fs::path fresh = at;
    fresh += ".zipnav-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    fs::create_symlink(target, fresh, ec);
    if (ec == std::errc::file_exists && attempt < 100) continue;
    if (ec) return Fail("cannot link " + at.string(), ec);
    fs::rename(fresh, at, ec);
    if (ec) {
      const Failure failure = Fail("cannot link " + at.string(), ec);
      fs::remove(fresh, ec);
      return failure;
    }
    break;
  }
  return {};
}

// Written with the mode of its source. A lasting copy is put in place whole: one cut short
// would stand as the user's own file from then on. A scratch copy cut short is removed.
Result<void> CopyDataFile(const fs::path& from, const fs::path& to, Seeding seeding) {
  const HostFile source(open(from.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (!source || fstat(source.get(), &st) != 0) return HostFailure("cannot copy " + from.string());
  auto failed = [&](int code) { return Failure{"cannot copy " + from.string() + ": " + HostErrorText(code), code}; };
  if (seeding == Seeding::kScratch)
    return CopyToNewFile(source.get(), to, st.st_mode & 0777) ? Result<void>{} : failed(errno);
  const Result<void> copied = ReplaceFile(to, [&](int fd) {
    return fchmod(fd, st.st_mode & 0777) == 0 && CopyAll(source.get(), fd);
  });
  return copied ? Result<void>{} : failed(copied.code());
}

}  // namespace

Result<void> SeedDriveC(const fs::path& drive_c, const fs::path& tools_dir,
                        const fs::path& data_dir, Seeding seeding) {
  std::error_code ec;
  const fs::path tools = fs::absolute(tools_dir, ec).lexically_normal();
  const fs::path dos = drive_c / "DOS";
  fs::create_directories(dos, ec);
  if (ec) return Fail("cannot make " + dos.string(), ec);
  for (const auto& link : kToolLinks)
    if (Result<void> placed = PlaceLink(dos / link.dos_name, tools / link.tool); !placed)
      return placed;
  if (Result<void> placed = PlaceLink(drive_c / "COMMAND.COM", tools / "command"); !placed)
    return placed;
  for (const char* name : kDataFiles) {
    const fs::path to = dos / name;
    if (fs::exists(fs::symlink_status(to, ec))) continue;
    if (Result<void> copied = CopyDataFile(data_dir / name, to, seeding); !copied) return copied;
  }
  return {};
}

fs::path ToolsDirOf(const fs::path& program) {
  const fs::path bin = program.parent_path();
  const fs::path installed = bin.parent_path() / "libexec" / "zipnav";
  std::error_code ec;
  if (bin.filename() == "bin" && fs::is_directory(installed, ec)) return installed;
  return bin;
}

std::optional<fs::path> InstalledDataDirOf(const fs::path& program) {
  const fs::path bin = program.parent_path();
  const fs::path installed = bin.parent_path() / "share" / "zipnav";
  std::error_code ec;
  if (bin.filename() == "bin" && fs::is_directory(installed, ec)) return installed;
  return std::nullopt;
}

}  // namespace zipnav::dos
