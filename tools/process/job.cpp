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

enum class Kind { kZip, kLzh, kArj, kArc };

// By extension, case-insensitive.
std::optional<Kind> KindOf(const fs::path& path) {
  const std::string ext = tools::Lower(path.extension().string());
  if (ext == ".zip") return Kind::kZip;
  if (ext == ".lzh" || ext == ".lha") return Kind::kLzh;
  if (ext == ".arj") return Kind::kArj;
  if (ext == ".arc") return Kind::kArc;
  return std::nullopt;
}

// The kind's word in the reports, which callers parse.
std::string Word(Kind kind) {
  switch (kind) {
    case Kind::kZip: return "zip";
    case Kind::kLzh: return "lzh";
    case Kind::kArj: return "arj";
    case Kind::kArc: return "arc";
  }
  return {};
}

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

// The tool that reads an archive of the kind.
std::string ToolOf(Kind kind) {
  switch (kind) {
    case Kind::kZip: return "pkunzip";
    case Kind::kLzh: return "lha";
    case Kind::kArj: return "arj";
    case Kind::kArc: return "arc";
  }
  return {};
}

bool ToolExists(const Setup& setup, Kind kind) {
  return kind == Kind::kZip || kind == Kind::kLzh || (kind == Kind::kArj && setup.has_arj) ||
         (kind == Kind::kArc && setup.has_arc);
}

Verdict Test(Workspace& work, Kind kind, std::string_view archive) {
  return kind == Kind::kZip ? TestZip(work, archive) : TestOther(work, ToolOf(kind), archive);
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
dos::Result<std::optional<std::string>> FetchUploadDescription(Workspace& work, Kind kind,
                                                               std::string_view archive) {
  dos::Machine& dos = work.dos();
  const std::string names[] = {"c:\\FILE_ID.DIZ", "c:\\DESC.SDI"};
  for (const std::string& name : names)
    if (!EraseEveryCase(dos, name)) return dos::Failure{"C:\\" + name.substr(3) + " cannot be removed"};
  const std::string members = " file_id.diz desc.sdi";
  const int code =
      work.Run(kind == Kind::kZip ? "pkunzip " + std::string(archive) + " -o -limit=" +
                                   std::to_string(kDescriptionLimit) + members + " c:\\ >nul"
                                  : ToolOf(kind) + " e " + std::string(archive) + " c:\\" + members + " >nul");
  if (code < 0) return dos::Failure{"The description could not be fetched: " + ToolOf(kind) + " could not be run"};
  if (code == dos::kExitNoSpace)
    return dos::Failure{"The description could not be fetched: not enough disk space on drive C"};
  if (kind == Kind::kZip && code != kPkunzipTooLarge && !FetchFailure(code).empty())
    return dos::Failure{"The description could not be fetched: a member is damaged, refused or unreadable"};
  for (const std::string& name : names) {
    const std::optional<fs::path> host = FileExists(dos, name) ? dos.Resolve(name) : std::nullopt;
    std::error_code ec;
    if (host && fs::file_size(*host, ec) <= kDescriptionLimit && !ec)
      return std::optional<std::string>(ReadFile(*host));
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
dos::Result<void> Convert(Workspace& work, Kind kind, const std::string& archive,
                          const std::string& zip) {
  if (!EnterTempDir(work)) return dos::Failure{"C:\\ZIPNAV.TMP cannot be used - not converted"};
  const int extracted = work.Run(ConversionUnpackLine(ToolOf(kind), archive));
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

dos::Result<void> Describe(Outcome& outcome, Workspace& work, Kind kind, std::string_view archive) {
  outcome.has_description = false;
  outcome.description.clear();
  dos::Result<std::optional<std::string>> text = FetchUploadDescription(work, kind, archive);
  outcome.description_unreadable = !text;
  if (!text) return text.failure();
  if (*text) {
    outcome.has_description = true;
    outcome.description = std::move(**text);
  }
  return {};
}


// One archive's work in its steps: a drive C, the test and the description, then for an
// archive that may change a copy, its repair or conversion, the changes to a ZIP, and the one
// rename (or link) that puts the result in place.
class Job {
 public:
  Job(const fs::path& archive, Kind kind, const Options& options, const Setup& setup)
      : archive_(archive), kind_(kind), copy_kind_(kind), options_(options), setup_(setup) {
    outcome_.path = archive.string();
    outcome_.result_path = outcome_.path;
    outcome_.type = Word(kind);
  }

  Outcome Run() {
    if (const dos::Result<void> opened = OpenWorkspace(); !opened) return Fail(opened.message());
    const std::optional<std::string> original = work_->dos().DosPathOf(fs::absolute(archive_));
    if (!original) return Fail("The archive has no DOS name");
    const bool tool = ToolExists(setup_, kind_);
    if (options_.test || options_.repair) {
      outcome_.test = tool ? Test(*work_, kind_, *original).test : "cannot verify";
      if (outcome_.test.empty()) return Fail("The test could not be run - no report");
    }
    // A description that could not be fetched is an error of the archive, once its other
    // work is done.
    if (options_.describe && tool) described_ = Describe(outcome_, *work_, kind_, *original);
    if (!MayChange()) {
      if (options_.maximize || options_.stamp || options_.ad)
        outcome_.actions.push_back("not a ZIP - not maximized, stamped or given the ad");
      return Done();
    }
    if (const dos::Result<void> copied = CopyIn(*original); !copied) return Fail(copied.message());
    on_copy_ = true;
    if (options_.repair && kind_ == Kind::kZip && outcome_.test == "damaged")
      if (const dos::Result<void> repaired = RepairCopy(); !repaired) return Fail(repaired.message());
    if (options_.convert && kind_ != Kind::kZip) {
      if (!tool) return Fail("No " + tools::Upper(Word(kind_)) + " tool installed - not converted");
      if (const dos::Result<void> converted = ConvertCopy(); !converted) return Fail(converted.message());
    }
    // From here on a step that fails leaves the copy as the steps before it made it: what they
    // did stands, and the report names the step that could not be done.
    const std::string step_failed = ChangeZip();
    if (half_done_) return Fail(step_failed + "; its copy could not be put back - left as it was");
    if (!changed_) return step_failed.empty() ? Done() : Fail(step_failed);
    outcome_.error = step_failed;
    // The description as it is now, the one the archive will hold.
    if (options_.describe) described_ = Describe(outcome_, *work_, copy_kind_, copy_);
    return PutInPlace();
  }

 private:
  // An archive that may change is rebuilt beside itself, so that it takes its place by rename.
  bool MayChange() const {
    return kind_ == Kind::kZip ? options_.repair || options_.maximize || options_.stamp || options_.ad
                               : options_.convert;
  }

  // A job that changes nothing works on the worker's drive C, made and seeded once.
  dos::Result<void> OpenWorkspace() {
    const fs::path folder = fs::absolute(archive_).parent_path();
    const bool may_change = MayChange();
    std::optional<WorkFolder> own;
    if (may_change || !worker_drive_c) {
      const char* tmp = std::getenv("TMPDIR");
      dos::Result<WorkFolder> made = WorkFolder::Make(may_change ? folder : fs::path(tmp && *tmp ? tmp : "/tmp"));
      if (!made)
        return dos::Failure{may_change ? "The folder cannot be written to - left as it was"
                                       : "No work folder could be made: " + made.message()};
      // Seeding links every tool into \DOS, ARJ.EXE and ARC.EXE too.
      if (dos::Result<void> seeded =
              dos::SeedDriveC(made->path(), setup_.tools_dir, setup_.data_dir, dos::Seeding::kScratch);
          !seeded)
        return seeded;
      (may_change ? own : worker_drive_c).emplace(std::move(*made));
    }
    const fs::path drive_c = own ? own->path() : worker_drive_c->path();
    work_.emplace(std::move(own), drive_c, folder);
    return {};
  }

  // Every change is made on a copy on drive C; the archive itself is only read until the end.
  dos::Result<void> CopyIn(const std::string& original) {
    struct stat st {};
    if (lstat(archive_.c_str(), &st) != 0) return dos::Failure{"The archive cannot be read"};
    // A rename would put the new archive in the link's place and leave what it names as it was.
    if (S_ISLNK(st.st_mode)) return dos::Failure{"The archive is a link - left as it was"};
    mode_ = st.st_mode;
    dos::Machine& dos = work_->dos();
    uint8_t attr = 0;
    read_only_ = dos.GetAttr(original, attr) != dos::Status::kOk || (attr & dos::kReadOnly) ||
                 access(archive_.c_str(), W_OK) != 0;
    // A conversion only reads its source; a ZIP changes in place.
    if (read_only_ && kind_ == Kind::kZip) return dos::Failure{"The archive is read-only - left as it was"};
    if (dos.MakeDir(kWorkDir) != dos::Status::kOk)
      return dos::Failure{"C:\\WORK cannot be made in the work folder"};
    copy_ = std::string(kWorkDir) + "\\ARCHIVE." + tools::Upper(Word(kind_));
    std::error_code ec;
    fs::copy_file(archive_, work_->Host(copy_), ec);
    if (ec)
      return dos::Failure{"The archive cannot be copied to the work folder: " + dos::HostErrorText(ec.value())};
    return {};
  }

  dos::Result<void> RepairCopy() {
    Workspace& work = *work_;
    dos::Machine& dos = work.dos();
    const std::vector<ListedMember> before = List(work, copy_);
    // One left at that name would pass for the repair's result.
    if (!EraseEveryCase(dos, kRepairedArchive))
      return dos::Failure{"C:\\DOS\\PKFIXED.ZIP cannot be removed - left as it was"};
    if (work.Run(RepairLine("pkzipfix", copy_)) == dos::kExitNoSpace)
      return dos::Failure{"Not enough disk space for the repaired archive - left as it was"};
    if (!FileExists(dos, kRepairedArchive)) return dos::Failure{"Nothing could be recovered - left as it was"};
    std::error_code ec;
    fs::rename(work.Host(kRepairedArchive), work.Host(copy_), ec);
    if (ec) return dos::Failure{"The repaired archive could not be kept - left as it was"};
    // Members the repair could not check were copied as they were: unchecked, not damaged.
    const Verdict repaired_test = TestZip(work, copy_);
    if (repaired_test.test.empty() || repaired_test.test == "damaged")
      return dos::Failure{"The repaired archive does not test whole - left as it was"};
    outcome_.lost = NotIn(before, List(work, copy_));
    changed_ = repaired_ = true;
    return {};
  }

  dos::Result<void> ConvertCopy() {
    dos::Machine& dos = work_->dos();
    const fs::path zip = ZipNameOf(archive_);
    if (Exists(zip) || (dos.DosPathOf(zip) && FileExists(dos, *dos.DosPathOf(zip))))
      return dos::Failure{zip.filename().string() + " already exists - not converted"};
    const std::string zip_copy = std::string(kWorkDir) + "\\ARCHIVE.ZIP";
    if (dos::Result<void> done = Convert(*work_, kind_, copy_, zip_copy); !done) return done;
    copy_ = zip_copy;
    copy_kind_ = Kind::kZip;
    outcome_.result_path = zip.string();
    changed_ = converted_ = true;
    return {};
  }

  // Maximize, stamp and ad on a ZIP, in that order while each is done; why the one that
  // failed could not be done, or empty.
  std::string ChangeZip() {
    if (copy_kind_ != Kind::kZip) return {};
    if (options_.maximize) {
      bool smaller = false;
      if (const dos::Result<void> done = Maximize(*work_, copy_, smaller); !done) return done.message();
      changed_ |= smaller;
      outcome_.actions.push_back(smaller ? "maximized" : "kept: the repacked copy is not smaller");
    }
    if (options_.stamp) {
      const std::string id_line = IdLineFromText(ReadFile(setup_.data_dir / "ZIPNAV.SYS"));
      if (id_line.empty()) return "No ID line in ZIPNAV.SYS - not stamped";
      bool stamped = false;
      if (const dos::Result<void> done = KeptAside([&] { return Stamp(*work_, copy_, id_line, stamped); });
          !done)
        return done.message();
      changed_ |= stamped;
      outcome_.actions.push_back(stamped ? "stamped" : "already stamped");
    }
    if (options_.ad) {
      if (const dos::Result<void> done = KeptAside([&] { return AddAd(*work_, setup_, copy_); }); !done)
        return done.message();
      changed_ = true;
      outcome_.actions.push_back("ad added");
    }
    return {};
  }

  // A step that could be left half done (a description written, an ad without its comment)
  // starts from a copy kept aside, put back when it fails.
  dos::Result<void> KeptAside(const std::function<dos::Result<void>()>& step) {
    if (!changed_) return step();
    const fs::path host = work_->Host(copy_), aside = host.string() + ".before";
    std::error_code ec;
    fs::copy_file(host, aside, fs::copy_options::overwrite_existing, ec);
    if (ec) return dos::Failure{"No room on drive C to keep the archive aside"};
    dos::Result<void> done = step();
    if (!done) {
      fs::rename(aside, host, ec);
      half_done_ = bool(ec);
    } else {
      // Left over, it goes with the work folder.
      fs::remove(aside, ec);
    }
    return done;
  }

  // The end: one link or rename each, the archive whole before and after.
  Outcome PutInPlace() {
    if (stop_requested) return Fail("Stopped - left as it was");
    const fs::path result = work_->Host(copy_);
    // Members that could not be checked before (or that the repair copied unchecked) may stay
    // so; anything else must test whole.
    const Verdict final_test = TestZip(*work_, copy_);
    if (const dos::Result<void> tested = Vouches(final_test, "The result");
        !tested && !(final_test.test == "cannot verify" && (outcome_.test == "cannot verify" || repaired_)))
      return NotPutInPlace(tested.message() + " - left as it was");
    std::error_code ec;
    fs::permissions(result, static_cast<fs::perms>(mode_ & 07777), ec);
    if (ec) return NotPutInPlace("The new archive cannot be given the old one's permissions - left as it was");
    std::optional<fs::path> backup;
    if (repaired_) {
      backup = BackupName(archive_);
      if (!backup || link(archive_.c_str(), backup->c_str()) != 0)
        return NotPutInPlace("The damaged original cannot be kept - left as it was");
    }
    const std::string zip_name = fs::path(outcome_.result_path).filename().string();
    if (converted_) {
      if (link(result.c_str(), outcome_.result_path.c_str()) != 0)
        return NotPutInPlace(zip_name + " could not be placed - not converted");
      outcome_.actions.insert(outcome_.actions.begin(), "converted to " + zip_name);
    } else if (rename(result.c_str(), archive_.c_str()) != 0) {
      // The backup is a second name of the archive as it was: one left behind loses nothing.
      if (backup) unlink(backup->c_str());
      return NotPutInPlace("The new archive could not take the old one's place - left as it was");
    }
    on_copy_ = false;
    if (backup)
      outcome_.actions.insert(outcome_.actions.begin(),
                              "repaired, the damaged original kept as " + backup->filename().string());
    outcome_.repaired = repaired_;
    // The source goes only once its contents are safe in a ZIP that tests whole.
    if (converted_ && options_.delete_source && outcome_.error.empty()) {
      if (read_only_) SetError("The source is read-only - kept");
      else if (unlink(archive_.c_str()) == 0) outcome_.actions.push_back("source deleted");
      else SetError("The source could not be deleted");
    }
    return Done();
  }

  // The first error is the one reported.
  void SetError(std::string why) {
    if (outcome_.error.empty()) outcome_.error = std::move(why);
  }

  // Once the steps work on the copy, a failure undoes what they said they did.
  Outcome Fail(std::string why) {
    SetError(std::move(why));
    if (on_copy_) {
      outcome_.actions.clear();
      outcome_.lost.clear();
      outcome_.result_path = outcome_.path;
    }
    return outcome_;
  }

  // Why the result did not take the archive's place, in place of a step's error.
  Outcome NotPutInPlace(std::string why) {
    outcome_.error.clear();
    return Fail(std::move(why));
  }

  Outcome Done() {
    if (!described_) SetError(described_.message());
    return outcome_;
  }

  const fs::path& archive_;
  const Kind kind_;
  Kind copy_kind_;  // a ZIP once converted
  const Options& options_;
  const Setup& setup_;
  Outcome outcome_;
  std::optional<Workspace> work_;
  dos::Result<void> described_;
  std::string copy_;  // the work copy's DOS path
  mode_t mode_ = 0;
  bool read_only_ = false;
  bool on_copy_ = false, changed_ = false, repaired_ = false, converted_ = false;
  bool half_done_ = false;  // a failed step's copy could not be put back: nothing may stand
};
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
  const std::optional<Kind> kind = KindOf(path);
  return kind ? Word(*kind) : std::string();
}

Outcome ProcessArchive(const fs::path& archive, const Options& options, const Setup& setup) {
  if (const std::optional<Kind> kind = KindOf(archive)) return Job(archive, *kind, options, setup).Run();
  Outcome outcome;
  outcome.path = outcome.result_path = archive.string();
  outcome.error = "Not a ZIP, LZH, LHA, ARJ or ARC archive";
  return outcome;
}

}  // namespace zipnav::process
