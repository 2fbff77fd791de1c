// PKZIP: add files to a ZIP archive or replace them (-a), at maximum compression (-ex),
// through subdirectories (-r), delete members (-d), or set the archive comment from
// standard input (-z).
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/directory.h"
#include "platform/dos/machine_state.h"
#include "tools/toolcli/progress.h"
#include "tools/toolcli/toolcli.h"
#include "ziplib/atomic_update.h"
#include "ziplib/decode.h"
#include "ziplib/name_index.h"
#include "ziplib/names.h"
#include "ziplib/pack.h"
#include "ziplib/pack_queue.h"
#include "ziplib/report.h"
#include "ziplib/structure.h"
#include "tools/toolcli/wildcard.h"

namespace zipnav::pkzip {
namespace {

namespace fs = std::filesystem;
using ziplib::PrintLine;

constexpr const char* kUsage =
    "Usage: PKZIP [options] zipfile [file...]\n"
    "  -a   add files, replacing members of the same name (the default)\n"
    "  -ex  maximum compression\n"
    "  -r   recurse into subdirectories, storing their paths\n"
    "  -d   delete the members named (wildcards allowed)\n"
    "  -z   set the archive comment from standard input\n"
    "  -h   this help (also --help)\n"
    "Stored paths are relative. A file named with a folder below the current one\n"
    "(D000\\F.TXT or D000/F.TXT) is stored as D000/F.TXT, replacing that member.\n"
    "A wildcard or a directory stores its files by their names in it (-r: and below).\n"
    "A drive, a leading \\ or /, or .. stores no folder.";

constexpr int kNormalLevel = 6;
constexpr int kMaximumLevel = 12;
constexpr int kZlibMaximum = 9;  // for files too big to pack in memory
constexpr uint64_t kSmallUpdate = uint64_t{1} << 20;

struct NewMember {
  std::string name;  // stored name, host form, "/" between parts
  fs::path host;
  time_t mtime = 0;
  mode_t mode = 0644;
  uint64_t size = 0;
};

bool HasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

// The DOS directory and mask of a file spec ("c:*.*", "C:\FILES\A.TXT", "DOCS").
std::pair<std::string, std::string> SplitSpec(const dos::Machine& dos, const std::string& spec) {
  size_t split = spec.find_last_of("\\:");
  std::string dir = split == std::string::npos ? "" : spec.substr(0, split + 1);
  std::string mask = split == std::string::npos ? spec : spec.substr(split + 1);
  if (!HasWildcard(mask)) {
    uint8_t attr = 0;
    if (!mask.empty() && dos.GetAttr(spec, attr) == dos::Status::kOk && (attr & dos::kDirectory))
      return {spec + "\\", "*.*"};
  }
  if (mask.empty()) mask = "*.*";
  return {dir, mask};
}

// Finds the files of a spec. Each directory is read once, with the DOS name of every host
// entry, so masks match what DOS shows and members get the host names.
class Collector {
 public:
  Collector(const dos::Machine& dos, const fs::path& archive) : dos_(dos), archive_(archive) {
    struct stat st {};
    if (stat(archive.c_str(), &st) == 0) archive_id_ = {st.st_dev, st.st_ino};
  }

  // dir is the filespec's DOS directory ("", "c:", "C:\FILES\"); false when it does not exist.
  // A file named with a folder below the current one ("D000\F.TXT") is stored under that path.
  bool Collect(const std::string& dir, const std::string& mask, bool recurse) {
    std::string here = dir.empty() || dir.back() == '\\' || dir.back() == ':' ? dir + "." : dir;
    auto host_dir = dos_.Resolve(here);
    if (!host_dir || !fs::is_directory(*host_dir)) return false;
    std::string prefix;
    if (!HasWildcard(mask) && dir.find(':') == std::string::npos && !dir.starts_with('\\'))
      if (auto current = dos_.Resolve(".")) prefix = FolderBelow(host_dir->lexically_relative(*current));
    CollectHost(*host_dir, mask, prefix, recurse);
    return true;
  }

  // From a shell: a host directory (its files), a host file, or a wildcard in the last part
  // of a path whose folder is a host directory, as typed. False when typed is none of them.
  bool CollectHostPath(const std::string& typed, bool recurse) {
    const fs::path path(typed);
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
      CollectHost(path, "*.*", "", recurse);
      return true;
    }
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      if (!IsArchive(path, st))
        files.push_back({FolderBelow(path.parent_path()) + path.filename().string(), path, st.st_mtime,
                         st.st_mode & 0777, static_cast<uint64_t>(st.st_size)});
      return true;
    }
    // A DOS spec ("C:\\FILES\\*.TXT") is left to the DOS lookup.
    if (typed.find_first_of("\\:") != std::string::npos) return false;
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (!HasWildcard(path.filename().string()) || !fs::is_directory(folder, ec)) return false;
    CollectHost(folder, path.filename().string(), "", recurse);
    return true;
  }

  std::vector<NewMember> files;
  // Folders that hold nothing packed, found by a recursive collection of every file: each is
  // stored as a folder member so the archive keeps it ("SUB/EMPTY/").
  std::vector<NewMember> empty_folders;

 private:
  void CollectHost(const fs::path& dir, const std::string& mask, const std::string& prefix,
                   bool recurse) {
    auto entries = dos::ReadDirectoryNames(dir);
    if (!entries) return;
    for (const auto& e : *entries) {
      if (e.dos.empty()) continue;
      fs::path host = dir / e.host;
      struct stat st {};
      if (stat(host.c_str(), &st) != 0) continue;
      if (S_ISREG(st.st_mode) && dos::MatchesMask(e.dos, mask) && !IsArchive(host, st))
        files.push_back({prefix + e.host, host, st.st_mtime, st.st_mode & 0777,
                         static_cast<uint64_t>(st.st_size)});
      // A linked directory could lead out of the tree or round in a loop.
      if (recurse && S_ISDIR(st.st_mode) && !fs::is_symlink(host)) {
        const size_t before = files.size() + empty_folders.size();
        CollectHost(host, mask, prefix + e.host + "/", true);
        if (files.size() + empty_folders.size() == before && (mask == "*.*" || mask == "*"))
          empty_folders.push_back({prefix + e.host + "/", host, st.st_mtime, st.st_mode & 0777, 0});
      }
    }
  }

  // The stored form of a relative folder ("D000/"), or "" for one that is not below the
  // current folder (absolute, "..", the current folder itself).
  static std::string FolderBelow(const fs::path& folder) {
    const fs::path normal = folder.lexically_normal();
    if (normal.empty() || normal == "." || normal.is_absolute() || *normal.begin() == "..") return "";
    std::string stored = normal.generic_string();
    return stored.ends_with('/') ? stored : stored + "/";
  }

  bool IsArchive(const fs::path& host, const struct stat& st) const {
    if (host.filename().string().starts_with(ziplib::WorkPrefixFor(archive_)))
      return true;  // our own work file
    return archive_id_ == std::pair{st.st_dev, st.st_ino};
  }

  const dos::Machine& dos_;
  fs::path archive_;
  std::optional<std::pair<dev_t, ino_t>> archive_id_;
};

// A comment read from standard input ends at the DOS end-of-file mark.
std::string ReadComment() {
  std::string text;
  char buffer[4096];
  ssize_t got;
  while ((got = read(STDIN_FILENO, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
  if (auto eof = text.find('\x1A'); eof != std::string::npos) text.resize(eof);
  return text;
}

// A new archive gets the name a shell user typed, in that case; inside the DOS machine it
// gets the DOS name, as every file it creates.
fs::path NewArchivePath(const fs::path& resolved, const std::string& typed, bool from_shell) {
  if (!from_shell || fs::exists(resolved)) return resolved;
  const std::string last = tools::LastPart(typed);
  if (!tools::SameWord(resolved.filename().string(), last)) return resolved;
  return resolved.parent_path() / last;
}

// The archive to write. From a shell: an existing host file as typed, or a new one at an
// absolute host path; else the DOS name (a new one named as typed from a shell); else, from
// a shell, a new host file in an existing host folder (long names, blanks, outside every
// drive). with_ext is the name typed with the extension WithZipExtension gave.
std::optional<fs::path> ArchiveToWrite(const dos::Machine& dos, const std::string& zip_name,
                                       const std::string& with_ext, bool from_shell) {
  std::error_code ec;
  const fs::path host(with_ext);
  const fs::path folder = host.has_parent_path() ? host.parent_path() : fs::path(".");
  const bool host_folder = from_shell && fs::is_directory(folder, ec);
  if (from_shell && fs::is_regular_file(host, ec)) return fs::absolute(host);
  if (from_shell && host.is_absolute()) return host_folder ? std::optional(host) : std::nullopt;
  if (auto resolved = dos.ResolveForCreate(zip_name)) return NewArchivePath(*resolved, zip_name, from_shell);
  if (host_folder) return fs::absolute(host);
  return std::nullopt;
}

// Where a new file goes and the method its entry holds until the file is packed.
struct Placed {
  zip_uint64_t index = 0;
  bool replaced = false;
  int method = ZIP_CM_DEFAULT;
};

// The file an update puts back is the member it replaces, unpacked (a repack): its time is
// the member's, within the 2 seconds of a DOS time.
bool SameTime(time_t file_mtime, const zip_stat_t& member) {
  return (member.valid & ZIP_STAT_MTIME) && std::abs(file_mtime - member.mtime) < 2;
}

// The extra fields of a replaced member that no longer describe it go: all of them for new
// data, and for the same file back all but its precise times (UT) and owners (ux).
void DropStaleExtraFields(zip_t* zip, zip_uint64_t index, bool same_file) {
  constexpr zip_uint16_t kExtendedTime = 0x5455, kUnixOwners = 0x7875;
  for (const zip_flags_t where : {ZIP_FL_CENTRAL, ZIP_FL_LOCAL}) {
    const zip_int16_t count = zip_file_extra_fields_count(zip, index, where);
    for (zip_int16_t i = count - 1; i >= 0; --i) {
      zip_uint16_t id = 0, length = 0;
      if (!zip_file_extra_field_get(zip, index, static_cast<zip_uint16_t>(i), &id, &length, where)) continue;
      if (!same_file || (id != kExtendedTime && id != kUnixOwners))
        zip_file_extra_field_delete(zip, index, static_cast<zip_uint16_t>(i), where);
    }
  }
}

// Adds a new file through source, replacing the member of the same name.
dos::Result<void> AddMember(zip_t* zip, ziplib::NameIndex& index_by_name, const NewMember& file,
                            zip_source_t* source, Placed& placed) {
  ziplib::StoredName stored = ziplib::StoreName(file.name);
  zip_flags_t name_flags = stored.utf8 ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_GUESS;
  if (!source) return dos::Failure{zip_strerror(zip)};
  std::optional<zip_uint64_t> same = index_by_name.Take(file.name);
  placed.replaced = same.has_value();
  zip_uint64_t& index = placed.index;
  if (same) {
    index = *same;
    if (zip_file_replace(zip, *same, source, 0) != 0) {
      zip_source_free(source);
      return dos::Failure{zip_strerror(zip)};
    }
    // Set before any other change: libzip takes the member's old method back only while
    // nothing else about it has changed (setting it to the old one later would leave the
    // entry deflating what should stay stored).
    zip_stat_t old;
    zip_stat_init(&old);
    zip_stat_index(zip, *same, ZIP_FL_UNCHANGED, &old);
    placed.method = (old.valid & ZIP_STAT_COMP_METHOD) && old.comp_method == ZIP_CM_STORE
                        ? ZIP_CM_STORE
                        : ZIP_CM_DEFLATE;
    if (zip_set_file_compression(zip, *same, placed.method, 0) != 0) return dos::Failure{zip_strerror(zip)};
    DropStaleExtraFields(zip, *same, SameTime(file.mtime, old));
    const char* old_name = zip_get_name(zip, *same, ZIP_FL_ENC_RAW);
    if ((!old_name || stored.bytes != old_name) &&
        zip_file_rename(zip, *same, stored.bytes.c_str(), name_flags) != 0)
      return dos::Failure{zip_strerror(zip)};
  } else {
    zip_int64_t added = zip_file_add(zip, stored.bytes.c_str(), source, name_flags);
    if (added < 0) {
      zip_source_free(source);
      return dos::Failure{zip_strerror(zip)};
    }
    index = static_cast<zip_uint64_t>(added);
  }
  if (zip_file_set_external_attributes(zip, index, 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(S_IFREG | file.mode) << 16) != 0)
    return dos::Failure{zip_strerror(zip)};
  return {};
}

// A folder member, unless the archive has one of that name already.
dos::Result<void> AddFolder(zip_t* zip, ziplib::NameIndex& index_by_name, const NewMember& folder) {
  if (index_by_name.Take(folder.name)) return {};
  ziplib::StoredName stored = ziplib::StoreName(folder.name);
  const zip_int64_t added = zip_dir_add(zip, stored.bytes.c_str(), stored.utf8 ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_GUESS);
  if (added < 0) return dos::Failure{zip_strerror(zip)};
  const auto index = static_cast<zip_uint64_t>(added);
  if (zip_file_set_mtime(zip, index, folder.mtime, 0) != 0 ||
      zip_file_set_external_attributes(zip, index, 0, ZIP_OPSYS_UNIX,
                                       (static_cast<zip_uint32_t>(S_IFDIR | folder.mode) << 16) | 0x10) != 0)
    return dos::Failure{zip_strerror(zip)};
  return {};
}

// libzip reports how far it has written the archive; packing happens as it writes, so that
// is the whole work.
struct WritingProgress {
  tools::Progress* progress;
  uint64_t amount;
  static void Report(zip_t*, double fraction, void* self) {
    const auto* writing = static_cast<WritingProgress*>(self);
    writing->progress->Set(static_cast<uint64_t>(fraction * static_cast<double>(writing->amount)));
  }
};

std::string Ratio(const ziplib::Packed& packed) {
  if (packed.size == 0) return "";
  long saved = 100 - static_cast<long>((packed.packed_size * 100 + packed.size / 2) / packed.size);
  return " (" + std::to_string(std::max(saved, 0L)) + "%)";
}

// The DOS read-only attribute is the owner's write bit, honoured whoever runs the tool.
bool ReadOnly(const fs::path& archive) {
  struct stat st {};
  return stat(archive.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR);
}

// -d: the members matching the names given leave the archive; the others stay byte for byte.
int Delete(const dos::Machine& dos, const std::string& typed,
           const std::vector<std::string>& patterns) {
  std::string shown = tools::ShownPath(dos, typed);
  auto target = tools::FindArchive(dos, typed, ".ZIP");
  if (!target) {
    PrintLine("ZIP file not found: " + shown);
    return 1;
  }
  if (ReadOnly(*target)) {
    PrintLine("Cannot update " + shown + ": the archive is read-only");
    return 1;
  }
  if (!ziplib::CheckStructure(*target).ok()) {
    PrintLine("Cannot update " + shown + ": the archive is damaged; repair it first");
    return 1;
  }
  ziplib::AtomicUpdate update(*target);
  if (!update.ok()) {
    PrintLine("Cannot open " + shown + ": " + update.error());
    return 1;
  }
  ziplib::Archive& archive = update.archive();
  size_t deleted = 0;
  for (const auto& m : archive.members()) {
    const bool named = std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) {
      return tools::MatchesPattern(m.name, p);
    });
    if (!named) continue;
    if (zip_delete(archive.zip(), m.index) != 0) {
      PrintLine("Failed: " + ziplib::ReportName(m.name) + ": " + zip_strerror(archive.zip()) +
                "; " + shown + " left as it was");
      return 1;
    }
    if (deleted++ == 0) PrintLine("Updating ZIP: " + shown);
    PrintLine("  Deleting: " + ziplib::ReportName(m.name));
  }
  if (deleted == 0) {
    PrintLine("No members match; " + shown + " left as it was");
    return 1;
  }
  const dos::Result<void> written = update.Commit(archive.comment());
  if (!written) {
    PrintLine("Failed to write " + shown + ": " + written.message() +
              "; the original is untouched");
    return 1;
  }
  return 0;
}

int Run(int argc, char** argv) {
  tools::CommandLine line = tools::SplitCommandLine(argc, argv);
  const auto& o = line.options;
  if (tools::AsksForUsage(tools::Arguments(argc, argv))) {
    PrintLine(kUsage);
    return 0;
  }
  for (const auto& option : o) {
    if (option != "a" && option != "ex" && option != "r" && option != "z" && option != "d") {
      PrintLine("PKZIP: unknown option -" + option);
      return 2;
    }
  }
  if (line.operands.empty()) {
    PrintLine(kUsage);
    return 2;
  }
  bool set_comment = o.count("z") > 0;
  if (line.operands.size() < 2 && !set_comment) {
    PrintLine("Nothing to do!");
    return 1;
  }
  auto dos = tools::OpenMachine("PKZIP");
  if (!dos) return 2;
  tools::CatchStop();  // a stop or our parent's end removes the work files
  const bool from_shell = !dos::InheritedMachineState();
  std::string zip_name = tools::WithZipExtension(line.operands[0], from_shell);
  if (o.count("d")) {
    if (o.size() > 1) {
      PrintLine("PKZIP: -d goes with no other option");
      return 2;
    }
    return Delete(*dos, line.typed[0], {line.operands.begin() + 1, line.operands.end()});
  }
  const std::string with_ext = line.typed[0] + zip_name.substr(line.operands[0].size());
  std::string shown = tools::ShownPath(*dos, with_ext);
  auto target = ArchiveToWrite(*dos, zip_name, with_ext, from_shell);
  if (!target) {
    PrintLine("Cannot create " + shown + ": path not found");
    return 1;
  }
  bool existed = fs::exists(*target);

  Collector collector(*dos, *target);
  bool all_found = true;
  for (size_t i = 1; i < line.operands.size(); ++i) {
    auto [dir, mask] = SplitSpec(*dos, line.operands[i]);
    size_t before = collector.files.size();
    if (from_shell && collector.CollectHostPath(line.typed[i], o.count("r") > 0)) {
      if (collector.files.size() > before) continue;
      PrintLine("  No files match " + line.operands[i]);
    } else if (!collector.Collect(dir, mask, o.count("r") > 0))
      PrintLine("  Directory not found: " + line.operands[i]);
    else if (collector.files.size() == before)
      PrintLine("  No files match " + line.operands[i]);
    else
      continue;
    all_found = false;
  }
  if (collector.files.empty() && !set_comment) {
    PrintLine("Nothing to do!");
    return 1;
  }
  // A file named but not there fails the whole command, as any failure does: the archive
  // is never left with only some of what was asked for.
  if (!all_found) {
    PrintLine("Nothing added; " + shown + " left as it was");
    return 1;
  }

  if (existed) {
    if (ReadOnly(*target)) {
      PrintLine("Cannot update " + shown + ": the archive is read-only");
      return 1;
    }
    // libzip would copy damaged members as they are into the new archive.
    ziplib::Structure structure = ziplib::CheckStructure(*target);
    if (!structure.ok()) {
      PrintLine("Cannot update " + shown + ": the archive is damaged; repair it first");
      return 1;
    }
  }
  // A few small files (the description) go into the archive itself where it allows that
  // safely, so that saving them costs their size, not the archive's. Maximum compression
  // asks for the smallest archive, which the dead space of a replaced member would spoil.
  std::vector<std::string> small_names;
  uint64_t new_bytes = 0;
  for (const auto& file : collector.files) new_bytes += file.size;
  if (existed && !set_comment && !o.count("ex") && new_bytes <= kSmallUpdate && collector.empty_folders.empty())
    for (const auto& file : collector.files) small_names.push_back(file.name);
  ziplib::AtomicUpdate update(*target, small_names);
  if (!update.ok()) {
    PrintLine("Cannot open " + shown + ": " + update.error());
    return 1;
  }
  PrintLine((existed ? "Updating ZIP: " : "Creating ZIP: ") + shown);

  int level = o.count("ex") ? kMaximumLevel : kNormalLevel;
  ziplib::Archive& archive = update.archive();
  zip_t* zip = archive.zip();
  struct Line {
    std::string name;  // as reported
    Placed placed;
    std::optional<std::string> text;  // once packed
  };
  std::vector<Line> lines(collector.files.size());
  size_t printed = 0;
  tools::Progress progress;
  // Each line once its member is packed, in the order the files were named. libzip reads a
  // member's method after asking its source for the figures, so it is set here.
  auto packed = [&](size_t id, const ziplib::Packed& p) {
    Line& line = lines[id];
    if (p.method != line.placed.method) zip_set_file_compression(zip, line.placed.index, p.method, 0);
    const char* how = p.method == ZIP_CM_DEFLATE ? "Deflating" : "Storing";
    line.text = std::string(line.placed.replaced ? "  Updating: " : "    Adding: ") + line.name + "  " +
                how + Ratio(p) + ", done.";
    progress.Clear();  // each line goes where the bar stood
    for (; printed < lines.size() && lines[printed].text; ++printed) PrintLine(*lines[printed].text);
  };
  ziplib::PackQueue queue(level, level == kMaximumLevel ? kZlibMaximum : level,
                          target->parent_path().empty() ? fs::path(".") : target->parent_path(),
                          packed);
  ziplib::NameIndex index_by_name(archive);
  std::set<std::string> maximum;  // deflated at the maximum level, by stored name
  std::vector<std::pair<zip_uint64_t, size_t>> write_order;  // index, file
  uint64_t total = 1;
  for (size_t i = 0; i < collector.files.size(); ++i) {
    const NewMember& file = collector.files[i];
    lines[i].name = ziplib::ReportName(file.name);
    zip_source_t* source = queue.Add(zip, file.host, file.size, file.mtime);
    const dos::Result<void> added = AddMember(zip, index_by_name, file, source, lines[i].placed);
    if (!added) {
      PrintLine("Failed: " + lines[i].name + ": " + added.message() + "; " + shown +
                " left as it was");
      return 1;
    }
    write_order.emplace_back(lines[i].placed.index, i);
    if (level == kMaximumLevel) maximum.insert(ziplib::StoreName(file.name).bytes);
    total += file.size;
  }
  for (const NewMember& folder : collector.empty_folders)
    if (const dos::Result<void> added = AddFolder(zip, index_by_name, folder); !added) {
      PrintLine("Failed: " + ziplib::ReportName(folder.name) + ": " + added.message() + "; " + shown +
                " left as it was");
      return 1;
    }
  std::sort(write_order.begin(), write_order.end());
  std::vector<size_t> ids;
  for (const auto& [index, id] : write_order) ids.push_back(id);
  queue.Start(std::move(ids));
  std::string comment = set_comment ? ReadComment() : archive.comment();
  update.MarkMaximumCompression(std::move(maximum));
  progress.SetTotal(total);
  WritingProgress written{&progress, total};
  zip_register_progress_callback_with_state(archive.zip(), 0.001, WritingProgress::Report, nullptr,
                                            &written);
  zip_register_cancel_callback_with_state(
      archive.zip(), [](zip_t*, void*) { return tools::StopRequested() ? 1 : 0; }, nullptr, nullptr);
  const dos::Result<void> committed = update.Commit(comment);
  progress.Clear();
  if (!committed) {
    if (tools::StopRequested())
      PrintLine("Stopped; " + shown + " left as it was");
    else if (std::string unread = queue.failure(); !unread.empty())
      PrintLine("Failed: " + unread + "; " + shown + " left as it was");
    else
      PrintLine("Failed to write " + shown + ": " + committed.message() +
                "; the original is untouched");
    return dos::IsNoSpace(committed.code()) ? dos::kExitNoSpace : 1;
  }
  if (set_comment) PrintLine("Comment set.");
  return 0;
}

}  // namespace
}  // namespace zipnav::pkzip

int main(int argc, char** argv) {
  // Buffers of a member or more go back to the system when freed: glibc would otherwise keep
  // them in each worker's arena, and memory would follow the threads instead of the budget.
  mallopt(M_MMAP_THRESHOLD, 256 << 10);
  int status = zipnav::pkzip::Run(argc, argv);
  std::fflush(stdout);
  return status;
}
