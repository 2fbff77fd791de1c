#include "tools/process/job.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>

#include "platform/dos/dos.h"
#include "platform/dos/host_file.h"
#include "platform/dos/seed.h"
#include "program/command_lines.h"
#include "program/reports.h"
#include "program/runner.h"
#include "program/work_files.h"
#include "tools/process/work_folder.h"
#include "tools/toolcli/toolcli.h"

namespace zipnav::process {

namespace fs = std::filesystem;

namespace {

volatile std::sig_atomic_t stop_requested = 0;

// The drive C of this worker's jobs that change nothing, kept from one to the next.
std::optional<WorkFolder> worker_drive_c;

// The copy every step works on, and where an extraction goes.
constexpr std::string_view kWorkDir = "c:\\work";
// The test report of LHA, ARJ and ARC goes where PKUNZIP's goes.
constexpr std::string_view kReportRedirect = " > c:\\file_id.diz";
// The description screen's text area.
constexpr size_t kDescriptionRows = 17;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A drive C of our own: the tools linked in \DOS, the archive's folder as drive D.
class Workspace {
 public:
  // On a drive C that is the job's own (removed with it) or the worker's.
  Workspace(std::optional<WorkFolder> own, fs::path drive_c, const fs::path& archive_dir)
      : own_(std::move(own)), drive_c_(std::move(drive_c)), dos_(MakeConfig(drive_c_, archive_dir)) {}
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  dos::Machine& dos() { return dos_; }
  const fs::path& drive_c() const { return drive_c_; }

  // Runs a command line through the interpreter from the current directory; the tool's exit
  // code, or -1 when it could not be run.
  int Run(const std::string& line) {
    if (line.size() > kMaxCommandLine || stop_requested) return -1;
    int exit_code = -1;
    if (dos_.Exec("C:\\COMMAND.COM", "/C " + line, &exit_code) != dos::Status::kOk) return -1;
    return exit_code;
  }

  fs::path Host(std::string_view dos_path) const {
    return dos_.ResolveForCreate(dos_path).value_or(fs::path());
  }

 private:
  static dos::Config MakeConfig(const fs::path& drive_c, const fs::path& archive_dir) {
    dos::Config config;
    config.drives['C'] = drive_c;
    config.drives['D'] = archive_dir;
    config.current_drive = 'C';
    return config;
  }

  std::optional<WorkFolder> own_;
  fs::path drive_c_;
  dos::Machine dos_;
};

// The test report's verdict, as F2 reads it.
struct Verdict {
  // "clean", "damaged", "warning" (names extraction on DOS makes one), "cannot verify";
  // empty when no report came
  std::string test;
  std::vector<std::string> report;
};

Verdict TestZip(Workspace& work, std::string_view archive) {
  dos::Machine& dos = work.dos();
  EraseEveryCase(dos, kWorkFile);
  const int code = work.Run(TestLine("pkunzip", archive));
  Verdict verdict{{}, ReportLines(dos)};
  // An empty capture is no report: never a clean test.
  if (code < 0 || verdict.report.empty()) return verdict;
  verdict.test = ReportHasErrors(verdict.report)        ? "damaged"
                 : ReportHasNameClashes(verdict.report) ? "warning"
                 : ReportHasWarnings(verdict.report)    ? "cannot verify"
                                                        : "clean";
  return verdict;
}

// LZH, ARJ and ARC: the tool's own test, judged by its exit code and, when that is not 0,
// by the lines its summary starts with (a member's line starts with " Testing", so no
// name is read as a verdict).
Verdict TestOther(Workspace& work, const std::string& tool, std::string_view archive) {
  EraseEveryCase(work.dos(), kWorkFile);
  const int code = work.Run(tool + " t " + std::string(archive) + std::string(kReportRedirect));
  Verdict verdict{{}, ReportLines(work.dos())};
  auto starts = [&](std::string_view words) {
    return std::any_of(verdict.report.begin(), verdict.report.end(),
                       [&](const std::string& line) { return line.starts_with(words); });
  };
  if (code == 0) verdict.test = "clean";
  else if (code < 0 || verdict.report.empty()) verdict.test.clear();
  else if (starts(" error: ")) verdict.test = "damaged";
  else if (starts(" warning: name clash")) verdict.test = "warning";
  else if (starts(" warning: ")) verdict.test = "cannot verify";
  else verdict.test = "damaged";
  return verdict;
}

std::string ToolOf(const std::string& type) { return type == "zip" ? "pkunzip" : type == "lzh" ? "lha" : type; }

bool ToolExists(const Setup& setup, const std::string& type) {
  return type == "zip" || type == "lzh" || (type == "arj" && setup.has_arj) ||
         (type == "arc" && setup.has_arc);
}

Verdict Test(Workspace& work, const std::string& type, std::string_view archive) {
  return type == "zip" ? TestZip(work, archive) : TestOther(work, ToolOf(type), archive);
}

// Why PKUNZIP's fetch of a description failed, read as Enter reads it; empty when it did not
// (the member fetched, or none matched).
std::string FetchFailure(int exit_code) {
  if (exit_code == 0 || exit_code == kPkunzipNoneFound) return {};
  if (exit_code < 0) return "PKUNZIP could not be run";
  if (exit_code == kPkunzipDiskFull) return "Not enough disk space on drive C";
  if (exit_code == kPkunzipTooLarge) return "FILE_ID.DIZ is larger than 8K";
  return "FILE_ID.DIZ is damaged, refused or unreadable";
}

// FILE_ID.DIZ fetched as Enter fetches it; nullopt when the archive has none. One that could
// not be fetched is still in the archive: a failure, never an empty description.
dos::Result<std::optional<std::string>> FetchDescription(Workspace& work, std::string_view archive) {
  dos::Machine& dos = work.dos();
  if (!EraseEveryCase(dos, kWorkFile)) return dos::Failure{"C:\\FILE_ID.DIZ cannot be removed"};
  const int code = work.Run(FetchDescriptionLine("pkunzip", archive));
  const bool fetched = FileExists(dos, kWorkFile);
  if (const std::string why = FetchFailure(code); !why.empty() || (code == 0) != fetched)
    return dos::Failure{why.empty() ? "FILE_ID.DIZ is damaged, refused or unreadable" : why};
  if (!fetched) return std::optional<std::string>();
  return std::optional<std::string>(ReadFile(*dos.Resolve(kWorkFile)));
}

// An upload's description from an archive of any kind: FILE_ID.DIZ, else DESC.SDI, from
// the top of the archive, of at most kDescriptionLimit bytes; nullopt when it has neither.
// Both are fetched by one run of the tool, as Enter fetches FILE_ID.DIZ alone. A fetch that
// failed for want of room, or a damaged member, is a failure, not a missing description; one
// larger than the limit counts as none.
dos::Result<std::optional<std::string>> FetchUploadDescription(Workspace& work, const std::string& type,
                                                               std::string_view archive) {
  dos::Machine& dos = work.dos();
  const std::string names[] = {"c:\\FILE_ID.DIZ", "c:\\DESC.SDI"};
  for (const std::string& name : names)
    if (!EraseEveryCase(dos, name)) return dos::Failure{"C:\\" + name.substr(3) + " cannot be removed"};
  const std::string members = " file_id.diz desc.sdi";
  const int code =
      work.Run(type == "zip" ? "pkunzip " + std::string(archive) + " -o -limit=" +
                                   std::to_string(kDescriptionLimit) + members + " c:\\ >nul"
                             : ToolOf(type) + " e " + std::string(archive) + " c:\\" + members + " >nul");
  if (code < 0) return dos::Failure{"The description could not be fetched: " + ToolOf(type) + " could not be run"};
  if (code == dos::kExitNoSpace)
    return dos::Failure{"The description could not be fetched: not enough disk space on drive C"};
  if (type == "zip" && code != kPkunzipTooLarge && !FetchFailure(code).empty())
    return dos::Failure{"The description could not be fetched: a member is damaged, refused or unreadable"};
  for (const std::string& name : names) {
    const std::optional<fs::path> host = FileExists(dos, name) ? dos.Resolve(name) : std::nullopt;
    std::error_code ec;
    if (host && fs::file_size(*host, ec) <= kDescriptionLimit && !ec) return std::optional<std::string>(ReadFile(*host));
  }
  return std::optional<std::string>();
}

std::vector<ListedMember> List(Workspace& work, std::string_view archive) {
  work.Run(ListLine("pkunzip", archive));
  return ListedMembers(ReportLines(work.dos()));
}

bool TempDirHoldsSomething(const fs::path& dir) {
  std::error_code ec;
  return fs::directory_iterator(dir, ec) != fs::directory_iterator();
}

// A fresh c:\zipnav.tmp made current, for an extraction and the packing that follows.
bool EnterTempDir(Workspace& work) {
  dos::Machine& dos = work.dos();
  std::error_code ec;
  fs::remove_all(work.drive_c() / "ZIPNAV.TMP", ec);
  return dos.MakeDir(kTempDir) == dos::Status::kOk && dos.ChangeDir(kTempDir) == dos::Status::kOk;
}

void LeaveTempDir(Workspace& work) {
  work.dos().ChangeDir("C:\\");
  std::error_code ec;
  fs::remove_all(work.drive_c() / "ZIPNAV.TMP", ec);
}

// Whether a test vouches for every member, and why not when it does not.
dos::Result<void> Vouches(const Verdict& verdict, const std::string& whose) {
  if (verdict.test.empty()) return dos::Failure{whose + " could not be tested"};
  if (verdict.test == "damaged") return dos::Failure{whose + " fails its test"};
  if (verdict.test == "cannot verify")
    return dos::Failure{whose + " holds members that cannot be checked"};
  if (verdict.test == "warning") return dos::Failure{whose + " holds names that are one file on DOS"};
  return {};
}

// The copy rebuilt at maximum compression, as F4 does, taking the work copy's place when
// it holds exactly the same members and is smaller; or why not.
dos::Result<void> Maximize(Workspace& work, const std::string& archive, bool& smaller) {
  smaller = false;
  if (const dos::Result<void> tested = Vouches(TestZip(work, archive), "The archive"); !tested)
    return dos::Failure{tested.message() + " - not maximized"};
  const std::vector<ListedMember> members = List(work, archive);
  if (members.empty()) return dos::Failure{"The archive could not be listed - not maximized"};
  if (HasCaseTwins(members)) return dos::Failure{"Names differ only in case - not maximized"};
  if (!EnterTempDir(work)) return dos::Failure{"C:\\ZIPNAV.TMP cannot be used - not maximized"};
  const int unpacked = work.Run(UnpackLine("pkunzip", archive));
  std::string problem;
  int packed = 0;
  if (unpacked == dos::kExitNoSpace)
    problem = "Not enough disk space to extract the members - not maximized";
  else if (!TempDirHoldsSomething(work.drive_c() / "ZIPNAV.TMP"))
    problem = "Nothing could be extracted - not maximized";
  else if (unpacked != 0)
    problem = "Not every member could be extracted - not maximized";
  // Packed over a copy of the archive, as F4 does: its folder entries (empty ones too) and
  // comment stay, each file member is replaced by its repacked self.
  else if (!MakePackingCopy(work.dos(), archive))
    problem = "No room on drive C for the repacked copy - not maximized";
  else if ((packed = work.Run(RepackLine("pkzip", kPackingCopy))) != 0)
    problem = packed == dos::kExitNoSpace ? "Not enough disk space for the repacked copy - not maximized"
                                          : "The repacked copy could not be made - not maximized";
  LeaveTempDir(work);
  if (!problem.empty()) return dos::Failure{problem};
  const Verdict copy = TestZip(work, kPackingCopy);
  if (const dos::Result<void> tested = Vouches(copy, "The repacked copy"); !tested)
    return dos::Failure{tested.message() + " - not maximized"};
  const std::vector<ListedMember> repacked = List(work, kPackingCopy);
  // The same members in any order: names, CRCs and sizes.
  if (TestedMembers(copy.report).size() != repacked.size() ||
      !std::is_permutation(members.begin(), members.end(), repacked.begin(), repacked.end()))
    return dos::Failure{"The repacked copy differs from the archive - not maximized"};
  const fs::path old_host = work.Host(archive), new_host = work.Host(kPackingCopy);
  std::error_code ec;
  if (fs::file_size(new_host, ec) < fs::file_size(old_host, ec)) {
    fs::rename(new_host, old_host, ec);
    if (ec)
      return dos::Failure{"The repacked copy could not take the archive's place - not maximized"};
    smaller = true;
  }
  return {};
}

// The archive unpacked by its own tool and packed again as a ZIP, as Enter does: the ZIP
// must test whole, the ZIP then at zip; or why not.
dos::Result<void> Convert(Workspace& work, const std::string& type, const std::string& archive,
                          const std::string& zip) {
  if (!EnterTempDir(work)) return dos::Failure{"C:\\ZIPNAV.TMP cannot be used - not converted"};
  const int extracted = work.Run(ConversionUnpackLine(type == "lzh" ? "lha" : type, archive));
  int packed = -1;
  if (extracted == 0 && EraseEveryCase(work.dos(), kPackingCopy))
    packed = work.Run(PackConversionLine("pkzip"));
  LeaveTempDir(work);
  // A member the tool could not extract would be missing from a ZIP that tests whole.
  if (extracted != 0) return dos::Failure{"Not every member could be extracted - not converted"};
  if (packed != 0) return dos::Failure{"The ZIP could not be made - not converted"};
  if (!Vouches(TestZip(work, kPackingCopy), "The ZIP"))
    return dos::Failure{"The ZIP does not test whole - not converted"};
  std::error_code ec;
  fs::rename(work.Host(kPackingCopy), work.Host(zip), ec);
  if (ec) return dos::Failure{"The ZIP could not be kept - not converted"};
  return {};
}

// The ID line put on the row after the text and the description saved, as F7 and F9 do.
// Or why not; already set when the description ends with the line.
dos::Result<void> Stamp(Workspace& work, const std::string& archive, const std::string& id_line,
                        bool& stamped) {
  stamped = false;
  const dos::Result<std::optional<std::string>> fetched = FetchDescription(work, archive);
  if (!fetched) return dos::Failure{fetched.message() + " - not stamped"};
  std::vector<std::string> lines = DescriptionLines(fetched->value_or(""), " ");
  if (!lines.empty() && lines.back() == id_line) return {};
  if (lines.size() >= kDescriptionRows)
    return dos::Failure{"No room for the ID line - not stamped"};
  lines.push_back(id_line);
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  const fs::path host = work.Host(kWorkFile);
  if (!dos::ReplaceFile(host, text))
    return dos::Failure{"The description could not be written - not stamped"};
  if (work.Run(SaveDescriptionLine("pkzip", archive)) != 0)
    return dos::Failure{"PKZIP failed - not stamped"};
  stamped = true;
  return {};
}

// The group's information file and comment, as Alt+T adds them.
dos::Result<void> AddAd(Workspace& work, const Setup& setup, const std::string& archive) {
  if (setup.ad_info.empty()) return dos::Failure{"C:\\VEXOR.NFO does not exist! - no ad added"};
  if (setup.ad_comment.empty()) return dos::Failure{"C:\\VEXOR.COM does not exist! - no ad added"};
  std::error_code ec;
  fs::copy_file(setup.ad_info, work.Host(kInfoFile), fs::copy_options::overwrite_existing, ec);
  fs::copy_file(setup.ad_comment, work.Host(kCommentFile), fs::copy_options::overwrite_existing, ec);
  if (ec) return dos::Failure{"The ad files could not be copied - no ad added"};
  // No comment on an archive that did not take the information file: nothing half done.
  if (work.Run(AddInfoFileLine("pkzip", archive)) != 0)
    return dos::Failure{"PKZIP failed - VEXOR.NFO not added"};
  if (work.Run(SetCommentLine("pkzip", archive)) != 0)
    return dos::Failure{"PKZIP failed - comment not set"};
  return {};
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// A free name beside the archive for its damaged original: NAME.BAD, else NAME.B01 to
// NAME.B99, in the case of the archive's own extension.
std::optional<fs::path> BackupName(const fs::path& archive) {
  const std::string ext = archive.extension().string();
  const bool lower = !ext.empty() && tools::Lower(ext) == ext;
  for (int i = 0; i < 100; ++i) {
    char extension[8];
    std::snprintf(extension, sizeof extension, i == 0 ? ".BAD" : ".B%02d", i);
    fs::path name = archive;
    name.replace_extension(lower ? tools::Lower(extension) : extension);
    if (!Exists(name)) return name;
  }
  return std::nullopt;
}

// The ZIP a conversion gives: the archive's stem with .ZIP, in the case of its extension.
fs::path ZipNameOf(const fs::path& archive) {
  const std::string ext = archive.extension().string();
  fs::path zip = archive;
  zip.replace_extension(tools::Lower(ext) == ext ? ".zip" : ".ZIP");
  return zip;
}

// The names of before that after lacks, in before's order.
std::vector<std::string> NotIn(const std::vector<ListedMember>& before,
                               const std::vector<ListedMember>& after) {
  std::set<std::string> kept;
  for (const ListedMember& member : after) kept.insert(member.name);
  std::vector<std::string> missing;
  for (const ListedMember& member : before)
    if (!kept.contains(member.name)) missing.push_back(member.name);
  return missing;
}

dos::Result<void> Describe(Outcome& outcome, Workspace& work, const std::string& type,
                           std::string_view archive) {
  outcome.has_description = false;
  outcome.description.clear();
  dos::Result<std::optional<std::string>> text = FetchUploadDescription(work, type, archive);
  if (!text) return text.failure();
  if (*text) {
    outcome.has_description = true;
    outcome.description = std::move(**text);
  }
  return {};
}

}  // namespace

std::vector<std::string> DescriptionLines(const std::string& text, std::string_view blank) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  while (!lines.empty() && lines.back().find_first_not_of(blank) == std::string::npos)
    lines.pop_back();
  return lines;
}

void RequestStop() { stop_requested = 1; }

void EndWork() { worker_drive_c.reset(); }

std::string ArchiveType(const fs::path& path) {
  const std::string ext = tools::Lower(path.extension().string());
  if (ext == ".zip") return "zip";
  if (ext == ".lzh" || ext == ".lha") return "lzh";
  if (ext == ".arj") return "arj";
  if (ext == ".arc") return "arc";
  return {};
}

Outcome ProcessArchive(const fs::path& archive, const Options& options, const Setup& setup) {
  Outcome outcome;
  outcome.path = archive.string();
  outcome.result_path = outcome.path;
  outcome.type = ArchiveType(archive);
  const fs::path folder = fs::absolute(archive).parent_path();
  // Set while the steps work on the copy: a failure then undoes what they said they did.
  bool on_copy = false;
  auto fail = [&](std::string why) {
    if (outcome.error.empty()) outcome.error = std::move(why);
    if (on_copy) {
      outcome.actions.clear();
      outcome.lost.clear();
      outcome.result_path = outcome.path;
    }
    return outcome;
  };

  // An archive that may change is rebuilt beside itself, so that it takes its place by rename.
  const bool may_change = outcome.type == "zip"
                              ? options.repair || options.maximize || options.stamp || options.ad
                              : options.convert;
  // A job that changes nothing works on the worker's drive C, made and seeded once.
  std::optional<WorkFolder> own;
  if (may_change || !worker_drive_c) {
    const char* tmp = std::getenv("TMPDIR");
    dos::Result<WorkFolder> made = WorkFolder::Make(may_change ? folder : fs::path(tmp && *tmp ? tmp : "/tmp"));
    if (!made)
      return fail(may_change ? "The folder cannot be written to - left as it was"
                             : "No work folder could be made: " + made.message());
    // Seeding links every tool into \DOS, ARJ.EXE and ARC.EXE too.
    if (const dos::Result<void> seeded =
            dos::SeedDriveC(made->path(), setup.tools_dir, setup.data_dir, dos::Seeding::kScratch);
        !seeded)
      return fail(seeded.message());
    (may_change ? own : worker_drive_c).emplace(std::move(*made));
  }
  const fs::path drive_c = own ? own->path() : worker_drive_c->path();
  Workspace work(std::move(own), drive_c, folder);
  std::error_code ec;

  dos::Machine& dos = work.dos();
  const std::optional<std::string> original = dos.DosPathOf(fs::absolute(archive));
  if (!original) return fail("The archive has no DOS name");

  const bool tool = ToolExists(setup, outcome.type);
  if (options.test || options.repair) {
    outcome.test = tool ? Test(work, outcome.type, *original).test : "cannot verify";
    if (outcome.test.empty()) return fail("The test could not be run - no report");
  }
  // A description that could not be fetched is an error of the archive, once its other work
  // is done.
  dos::Result<void> described;
  if (options.describe && tool) described = Describe(outcome, work, outcome.type, *original);
  auto with_description_error = [&] {
    if (!described && outcome.error.empty()) outcome.error = described.message();
    return outcome;
  };
  if (!may_change) {
    if (options.maximize || options.stamp || options.ad)
      outcome.actions.push_back("not a ZIP - not maximized, stamped or given the ad");
    return with_description_error();
  }

  // Every change is made on a copy on drive C; the archive itself is only read until the end.
  struct stat st {};
  if (lstat(archive.c_str(), &st) != 0) return fail("The archive cannot be read");
  // A rename would put the new archive in the link's place and leave what it names as it was.
  if (S_ISLNK(st.st_mode)) return fail("The archive is a link - left as it was");
  uint8_t attr = 0;
  const bool read_only = dos.GetAttr(*original, attr) != dos::Status::kOk || (attr & dos::kReadOnly) ||
                         access(archive.c_str(), W_OK) != 0;
  // A conversion only reads its source; a ZIP changes in place.
  if (read_only && outcome.type == "zip") return fail("The archive is read-only - left as it was");
  if (dos.MakeDir(kWorkDir) != dos::Status::kOk) return fail("C:\\WORK cannot be made in the work folder");
  std::string type = outcome.type;
  std::string copy = std::string(kWorkDir) + "\\ARCHIVE." + tools::Upper(type);
  fs::copy_file(archive, work.Host(copy), ec);
  if (ec) return fail("The archive cannot be copied to the work folder: " + dos::HostErrorText(ec.value()));
  bool changed = false, repaired = false, converted = false;
  on_copy = true;

  if (options.repair && type == "zip" && outcome.test == "damaged") {
    const std::vector<ListedMember> before = List(work, copy);
    // One left at that name would pass for the repair's result.
    if (!EraseEveryCase(dos, kRepairedArchive)) return fail("C:\\DOS\\PKFIXED.ZIP cannot be removed - left as it was");
    if (work.Run(RepairLine("pkzipfix", copy)) == dos::kExitNoSpace)
      return fail("Not enough disk space for the repaired archive - left as it was");
    if (!FileExists(dos, kRepairedArchive)) return fail("Nothing could be recovered - left as it was");
    fs::rename(work.Host(kRepairedArchive), work.Host(copy), ec);
    if (ec) return fail("The repaired archive could not be kept - left as it was");
    // Members the repair could not check were copied as they were: unchecked, not damaged.
    const Verdict repaired_test = TestZip(work, copy);
    if (repaired_test.test.empty() || repaired_test.test == "damaged")
      return fail("The repaired archive does not test whole - left as it was");
    outcome.lost = NotIn(before, List(work, copy));
    changed = repaired = true;
  }
  if (options.convert && type != "zip") {
    if (!tool) return fail("No " + tools::Upper(type) + " tool installed - not converted");
    const fs::path zip = ZipNameOf(archive);
    if (Exists(zip) || (dos.DosPathOf(zip) && FileExists(dos, *dos.DosPathOf(zip))))
      return fail(zip.filename().string() + " already exists - not converted");
    const std::string zip_copy = std::string(kWorkDir) + "\\ARCHIVE.ZIP";
    if (const dos::Result<void> done = Convert(work, type, copy, zip_copy); !done)
      return fail(done.message());
    copy = zip_copy;
    type = "zip";
    outcome.result_path = zip.string();
    changed = converted = true;
  }
  // From here on a step that fails leaves the copy as the steps before it made it: what they
  // did stands, and the report names the step that could not be done.
  std::string step_failed;
  // Set when a failed step's copy could not be put back: nothing of the work may then stand.
  bool half_done = false;
  // A step that could be left half done (a description written, an ad without its comment)
  // starts from a copy kept aside, put back when it fails.
  auto kept_aside = [&](const std::function<dos::Result<void>()>& step) -> dos::Result<void> {
    if (!changed) return step();
    const fs::path host = work.Host(copy), aside = host.string() + ".before";
    std::error_code copy_ec;
    fs::copy_file(host, aside, fs::copy_options::overwrite_existing, copy_ec);
    if (copy_ec) return dos::Failure{"No room on drive C to keep the archive aside"};
    dos::Result<void> done = step();
    if (!done) {
      fs::rename(aside, host, copy_ec);
      half_done = bool(copy_ec);
    } else {
      // Left over, it goes with the work folder.
      fs::remove(aside, copy_ec);
    }
    return done;
  };
  if (type == "zip" && options.maximize) {
    bool smaller = false;
    if (const dos::Result<void> done = Maximize(work, copy, smaller); !done) {
      step_failed = done.message();
    } else {
      changed |= smaller;
      outcome.actions.push_back(smaller ? "maximized" : "kept: the repacked copy is not smaller");
    }
  }
  if (step_failed.empty() && type == "zip" && options.stamp) {
    const std::string id_line = IdLineFromText(ReadFile(setup.data_dir / "ZIPNAV.SYS"));
    bool stamped = false;
    if (id_line.empty()) {
      step_failed = "No ID line in ZIPNAV.SYS - not stamped";
    } else if (const dos::Result<void> done = kept_aside([&] { return Stamp(work, copy, id_line, stamped); });
               !done) {
      step_failed = done.message();
    } else {
      changed |= stamped;
      outcome.actions.push_back(stamped ? "stamped" : "already stamped");
    }
  }
  if (step_failed.empty() && type == "zip" && options.ad) {
    if (const dos::Result<void> done = kept_aside([&] { return AddAd(work, setup, copy); }); !done) {
      step_failed = done.message();
    } else {
      changed = true;
      outcome.actions.push_back("ad added");
    }
  }
  if (half_done) return fail(step_failed + "; its copy could not be put back - left as it was");
  if (!changed) return step_failed.empty() ? with_description_error() : fail(step_failed);
  outcome.error = step_failed;
  // The description as it is now, the one the archive will hold.
  if (options.describe) described = Describe(outcome, work, type, copy);

  // The end: one link or rename each, the archive whole before and after.
  if (stop_requested) return fail("Stopped - left as it was");
  const fs::path result = work.Host(copy);
  // Members that could not be checked before (or that the repair copied unchecked) may stay
  // so; anything else must test whole.
  const Verdict final_test = TestZip(work, copy);
  if (const dos::Result<void> tested = Vouches(final_test, "The result");
      !tested && !(final_test.test == "cannot verify" && (outcome.test == "cannot verify" || repaired))) {
    outcome.error.clear();
    return fail(tested.message() + " - left as it was");
  }
  std::optional<fs::path> backup;
  auto commit_failed = [&](std::string why) {
    outcome.error.clear();
    return fail(std::move(why));
  };
  fs::permissions(result, static_cast<fs::perms>(st.st_mode & 07777), ec);
  if (ec) return commit_failed("The new archive cannot be given the old one's permissions - left as it was");
  if (repaired) {
    backup = BackupName(archive);
    if (!backup || link(archive.c_str(), backup->c_str()) != 0)
      return commit_failed("The damaged original cannot be kept - left as it was");
  }
  if (converted) {
    if (link(result.c_str(), outcome.result_path.c_str()) != 0)
      return commit_failed(fs::path(outcome.result_path).filename().string() + " could not be placed - not converted");
    outcome.actions.insert(outcome.actions.begin(), "converted to " + fs::path(outcome.result_path).filename().string());
  } else if (rename(result.c_str(), archive.c_str()) != 0) {
    // The backup is a second name of the archive as it was: one left behind loses nothing.
    if (backup) unlink(backup->c_str());
    return commit_failed("The new archive could not take the old one's place - left as it was");
  }
  on_copy = false;
  if (backup)
    outcome.actions.insert(outcome.actions.begin(), "repaired, the damaged original kept as " + backup->filename().string());
  outcome.repaired = repaired;
  // The source goes only once its contents are safe in a ZIP that tests whole.
  if (converted && options.delete_source && outcome.error.empty()) {
    if (read_only) fail("The source is read-only - kept");
    else if (unlink(archive.c_str()) == 0) outcome.actions.push_back("source deleted");
    else fail("The source could not be deleted");
  }
  return with_description_error();
}

}  // namespace zipnav::process
