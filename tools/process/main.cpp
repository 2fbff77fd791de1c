// zipnav-process [OPTIONS] PATH...: the program's archive work over whole file areas,
// without the screen. See docs/man/zipnav-process.1.
#include <getopt.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "platform/dos/dos.h"
#include "platform/dos/seed.h"
#include "tools/process/catalogue.h"
#include "tools/process/job.h"
#include "tools/process/output.h"
#include "tools/process/pool.h"

namespace fs = std::filesystem;
using namespace zipnav;
using namespace zipnav::process;

namespace {

constexpr const char* kUsage =
    "usage: zipnav-process [OPTIONS] PATH...\n"
    "  each PATH is an archive (ZIP, LZH/LHA, ARJ, ARC) or a directory of them\n"
    "  -r, --recursive      subdirectories too\n"
    "  -t, --test           test each archive: clean, damaged, warning or cannot verify\n"
    "  -d, --describe       print each archive's FILE_ID.DIZ\n"
    "      --raw            the description's bytes as stored, not as UTF-8\n"
    "      --files-bbs FILE write or update a FILES.BBS list for each directory\n"
    "      --json           one JSON object a line per archive\n"
    "      --html OUTDIR    write the area as a web catalogue into OUTDIR\n"
    "      --html-page-size N  archives per page of a directory (default 500)\n"
    "      --repair         repair a damaged ZIP, the original kept beside it\n"
    "      --convert        convert LZH/LHA (ARJ, ARC where their tools are) to ZIP\n"
    "      --delete-source  after a conversion whose ZIP tests whole, delete the source\n"
    "      --maximize       re-pack ZIPs at maximum compression, keeping the smaller\n"
    "      --stamp          add the ID line of ZIPNAV.SYS to each description\n"
    "      --ad             add the group's VEXOR.NFO and comment\n"
    "  -j, --jobs N         N archives at once (default: the number of cores)\n"
    "  -h, --help           this text\n"
    "exit status: 0 all went well, 1 an archive failed or is damaged, 2 bad usage\n";

int BadUsage(const std::string& why) {
  std::fprintf(stderr, "zipnav-process: %s\nTry 'zipnav-process --help'.\n", why.c_str());
  return 2;
}

enum LongOnly { kRaw = 1000, kFilesBbs, kJson, kRepair, kConvert, kDeleteSource, kMaximize, kStamp, kAd, kHtml, kHtmlPageSize };

// The files of a directory that are archives, by name; its subdirectories when asked, never
// through a link and never into a work folder of ours.
void Walk(const fs::path& dir, bool recursive, std::vector<fs::path>& out) {
  std::vector<fs::path> files, dirs;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".zipnav-process.")) continue;
    if (entry.is_symlink(ec)) {
      if (entry.is_regular_file(ec) && !ArchiveType(entry.path()).empty()) files.push_back(entry.path());
      continue;
    }
    if (entry.is_directory(ec)) dirs.push_back(entry.path());
    else if (entry.is_regular_file(ec) && !ArchiveType(entry.path()).empty()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::sort(dirs.begin(), dirs.end());
  out.insert(out.end(), files.begin(), files.end());
  if (recursive)
    for (const fs::path& sub : dirs) Walk(sub, true, out);
}

fs::path ProgramPath() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : self;
}

// The tools beside us (or installed), ZIPNAV.SYS and the ad files from the user's drive C.
Setup FindSetup() {
  Setup setup;
  const fs::path program = ProgramPath();
  setup.tools_dir = dos::ToolsDirOf(program);
  std::error_code ec;
  setup.has_arj = fs::exists(setup.tools_dir / "arj", ec);
  setup.has_arc = fs::exists(setup.tools_dir / "arc", ec);
  std::optional<dos::Machine> user;
  if (std::getenv("ZIPNAV_DRIVES")) {
    dos::Result<dos::Machine> machine = dos::Machine::FromEnvironment();
    if (machine) user.emplace(std::move(*machine));
  } else if (const std::optional<fs::path> drive_c = dos::DefaultDriveC()) {
    dos::Config config;
    config.drives['C'] = *drive_c;
    user.emplace(config);
  }
  auto found = [&](std::string_view dos_path) {
    return user ? user->Resolve(dos_path).value_or(fs::path()) : fs::path();
  };
  setup.ad_info = found("C:\\VEXOR.NFO");
  setup.ad_comment = found("C:\\VEXOR.COM");
  const fs::path id_file = found("C:\\DOS\\ZIPNAV.SYS");
  const fs::path logo_file = found("C:\\DOS\\ZIPNAV.GRP");
  if (!id_file.empty() && !logo_file.empty() && id_file.parent_path() == logo_file.parent_path())
    setup.data_dir = id_file.parent_path();
  else
    setup.data_dir = dos::InstalledDataDirOf(program).value_or(ZIPNAV_SOURCE_DATA_DIR);
  return setup;
}

bool Utf8Locale() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// A bar on the terminal, redrawn as archives finish; cleared before each report that goes
// to the same terminal.
class ProgressBar {
 public:
  ProgressBar(size_t total, bool shown) : total_(total), shown_(shown) {}
  void Clear() {
    if (shown_) std::fputs("\r\033[K", stderr);
  }
  void Draw(size_t done) {
    if (!shown_) return;
    constexpr size_t kWidth = 40;
    const size_t filled = total_ ? done * kWidth / total_ : kWidth;
    std::fprintf(stderr, "\r[%s%s] %zu/%zu", std::string(filled, '#').c_str(),
                 std::string(kWidth - filled, '.').c_str(), done, total_);
    std::fflush(stderr);
  }

 private:
  size_t total_;
  bool shown_;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string html_dir;
  size_t html_page_size = 500;
  const option longs[] = {{"recursive", no_argument, nullptr, 'r'},
                          {"test", no_argument, nullptr, 't'},
                          {"describe", no_argument, nullptr, 'd'},
                          {"jobs", required_argument, nullptr, 'j'},
                          {"help", no_argument, nullptr, 'h'},
                          {"raw", no_argument, nullptr, kRaw},
                          {"files-bbs", required_argument, nullptr, kFilesBbs},
                          {"json", no_argument, nullptr, kJson},
                          {"repair", no_argument, nullptr, kRepair},
                          {"convert", no_argument, nullptr, kConvert},
                          {"delete-source", no_argument, nullptr, kDeleteSource},
                          {"maximize", no_argument, nullptr, kMaximize},
                          {"stamp", no_argument, nullptr, kStamp},
                          {"ad", no_argument, nullptr, kAd},
                          {"html", required_argument, nullptr, kHtml},
                          {"html-page-size", required_argument, nullptr, kHtmlPageSize},
                          {nullptr, 0, nullptr, 0}};
  opterr = 0;
  for (int c; (c = getopt_long(argc, argv, ":rtdj:h", longs, nullptr)) != -1;) {
    switch (c) {
      case 'r': options.recursive = true; break;
      case 't': options.test = true; break;
      case 'd': options.describe = true; break;
      case 'j': {
        char* end = nullptr;
        const long jobs = std::strtol(optarg, &end, 10);
        if (!*optarg || *end || jobs < 1 || jobs > 1024) return BadUsage("-j wants a number from 1 to 1024");
        options.jobs = static_cast<int>(jobs);
        break;
      }
      case 'h': std::fputs(kUsage, stdout); return 0;
      case kRaw: options.raw = true; break;
      case kFilesBbs: options.files_bbs = optarg; break;
      case kJson: options.json = true; break;
      case kRepair: options.repair = true; break;
      case kConvert: options.convert = true; break;
      case kDeleteSource: options.delete_source = true; break;
      case kMaximize: options.maximize = true; break;
      case kStamp: options.stamp = true; break;
      case kAd: options.ad = true; break;
      case kHtml:
        if (!*optarg) return BadUsage("--html wants a folder");
        html_dir = optarg;
        break;
      case kHtmlPageSize: {
        char* end = nullptr;
        const long size = std::strtol(optarg, &end, 10);
        if (!*optarg || *end || size < 1 || size > 100000) return BadUsage("--html-page-size wants a number from 1 to 100000");
        html_page_size = static_cast<size_t>(size);
        break;
      }
      case ':': return BadUsage(std::string("option ") + argv[optind - 1] + " wants a value");
      default: return BadUsage(std::string("unknown option ") + argv[optind - 1]);
    }
  }
  if (optind >= argc) return BadUsage("no PATH given");
  if (options.delete_source && !options.convert) return BadUsage("--delete-source goes with --convert");
  if (!options.test && !options.describe && options.files_bbs.empty() && html_dir.empty() && !options.Modifies())
    return BadUsage("nothing to do: give --test, --describe, --files-bbs, --html or a change to make");
  if (options.raw && !options.describe) return BadUsage("--raw goes with --describe");
  if (options.raw && options.json) return BadUsage("--raw cannot go with --json (JSON text is UTF-8)");
  if (options.jobs == 0) options.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

  std::vector<fs::path> archives;
  for (int i = optind; i < argc; ++i) {
    const fs::path path = argv[i];
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
      Walk(path, options.recursive, archives);
    } else if (fs::is_regular_file(path, ec)) {
      if (ArchiveType(path).empty()) return BadUsage(path.string() + ": not a ZIP, LZH, LHA, ARJ or ARC archive");
      archives.push_back(path);
    } else {
      return BadUsage(path.string() + ": no such file or directory");
    }
  }
  // An archive named twice (or by name and by its directory) is one job: two workers on one
  // file would race to replace it.
  std::set<fs::path> seen;
  std::erase_if(archives, [&seen](const fs::path& archive) {
    std::error_code ec;
    const fs::path key = fs::weakly_canonical(archive, ec);
    return !seen.insert(ec ? archive : key).second;
  });

  // The list needs each archive's description.
  Options work_options = options;
  if (!options.files_bbs.empty() || !html_dir.empty()) work_options.describe = true;
  const Setup setup = FindSetup();
  const bool stdout_terminal = isatty(STDOUT_FILENO);
  const TextForm form = options.raw ? (stdout_terminal ? TextForm::kRawSafe : TextForm::kRaw)
                        : (!stdout_terminal || Utf8Locale()) ? TextForm::kUtf8
                                                             : TextForm::kRawSafe;
  ProgressBar bar(archives.size(), isatty(STDERR_FILENO));
  struct ListUpdate {
    std::vector<ListedFile> files;
    std::vector<std::string> gone;
  };
  std::map<fs::path, ListUpdate> lists;
  std::vector<CatalogueArchive> catalogue;
  bool any_failed = false;
  const int stopped = RunPool(archives, work_options, setup, options.jobs, [&](size_t index, Outcome&& outcome) {
    any_failed |= outcome.Failed();
    std::string report = options.json ? JsonReport(outcome, options) : TextReport(outcome, options, form);
    // A file name or a message never sends a control byte to the terminal either.
    if (stdout_terminal)
      for (char& c : report)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F) c = '?';
    if (options.json || options.describe || options.test || options.Modifies()) {
      bar.Clear();
      std::fwrite(report.data(), 1, report.size(), stdout);
      std::fflush(stdout);
    }
    bar.Draw(index + 1);
    if (!options.files_bbs.empty()) {
      const fs::path result = outcome.result_path, source = outcome.path;
      const fs::path list = options.files_bbs.find('/') == std::string::npos
                                ? result.parent_path() / options.files_bbs
                                : fs::path(options.files_bbs);
      struct stat st {};
      if (stat(result.c_str(), &st) == 0)
        lists[list].files.push_back({result.filename().string(), static_cast<uint64_t>(st.st_size),
                                     st.st_mtime, outcome.description});
      // A source deleted after its conversion leaves the list.
      if (stat(source.c_str(), &st) != 0) lists[list].gone.push_back(source.filename().string());
    }
    if (!html_dir.empty()) {
      struct stat st {};
      const fs::path result = outcome.result_path;
      if (stat(result.c_str(), &st) == 0) {
        CatalogueArchive entry{result, ArchiveType(result), static_cast<uint64_t>(st.st_size), st.st_mtime,
                               outcome.test, outcome.has_description, outcome.description, {}};
        catalogue.push_back(std::move(entry));
      }
    }
  });
  bar.Clear();
  if (stopped) return stopped;
  for (const auto& [list, update] : lists) {
    if (const dos::Result<void> updated = UpdateFilesBbs(list, update.files, update.gone);
        !updated) {
      std::fprintf(stderr, "zipnav-process: %s\n", updated.message().c_str());
      any_failed = true;
    }
  }
  if (!html_dir.empty()) {
    ReadAllContents(catalogue, options.jobs);
    const dos::Result<CatalogueResult> written =
        WriteCatalogue({html_dir, options.test, html_page_size}, std::move(catalogue));
    if (!written) {
      std::fprintf(stderr, "zipnav-process: %s\n", written.message().c_str());
      any_failed = true;
    } else if (isatty(STDERR_FILENO)) {
      std::fprintf(stderr, "zipnav-process: catalogue in %s: %zu pages written, %zu unchanged, %zu removed\n",
                   html_dir.c_str(), written->written, written->unchanged, written->removed);
    }
  }
  return any_failed ? 1 : 0;
}
