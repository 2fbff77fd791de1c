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
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "platform/dos/dos.h"
#include "platform/dos/seed.h"
#include "tools/process/catalogue.h"
#include "tools/process/job.h"
#include "tools/process/output.h"
#include "tools/process/pool.h"
#include "tools/process/work_folder.h"
#include "tools/toolcli/toolcli.h"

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
    "      --replace-descriptions  with --files-bbs: rewrite the entries of the archives\n"
    "                       from their descriptions (kept as they are by default)\n"
    "      --prune          with --files-bbs: drop the entries of files that are gone\n"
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
    "      --from FILE      the PATHs also from FILE (- for standard input), one a line\n"
    "                       or NUL-separated\n"
    "      --shard K/N      only the directories of share K of N (0 <= K < N)\n"
    "  -h, --help           this text\n"
    "exit status: 0 all went well, 1 an archive failed or is damaged, 2 bad usage,\n"
    "  3 all done but a repair lost members, 128+N stopped by signal N\n";

// Returns the exit status so that main can leave with one return statement. The message goes to
// stderr, which keeps stdout for the reports alone.
int BadUsage(const std::string& why) {
  std::fprintf(stderr, "zipnav-process: %s\nTry 'zipnav-process --help'.\n", why.c_str());
  return 2;
}

enum LongOnly {
  kRaw = 1000, kFilesBbs, kJson, kRepair, kConvert, kDeleteSource, kMaximize, kStamp, kAd,
  kHtml, kHtmlPageSize, kReplaceDescriptions, kPrune, kFrom, kShard
};

// The paths of a list file: NUL-separated when it holds a NUL, else one a line.
std::vector<std::string> PathsOf(const std::string& text) {
  const char separator = text.find('\0') != std::string::npos ? '\0' : '\n';
  std::vector<std::string> paths;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find(separator, at);
    if (end == std::string::npos) end = text.size();
    std::string path = text.substr(at, end - at);
    if (separator == '\n' && path.ends_with('\r')) path.pop_back();
    if (!path.empty()) paths.push_back(std::move(path));
    at = end + 1;
  }
  return paths;
}

std::optional<std::string> ReadAll(const std::string& name) {
  FILE* in = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
  if (!in) return std::nullopt;
  std::string text;
  char chunk[65536];
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) text.append(chunk, got);
  const bool read = !std::ferror(in);
  if (in != stdin) std::fclose(in);
  return read ? std::optional(text) : std::nullopt;
}

// Which share of N a directory falls in: the same on every machine and every run, so that
// each directory (and its list) is one shard's.
uint64_t ShareOf(const fs::path& dir, uint64_t shares) {
  uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a
  for (const unsigned char c : dir.string()) hash = (hash ^ c) * 0x100000001b3ull;
  return hash % shares;
}

fs::path DirectoryOf(const fs::path& archive) { return fs::absolute(archive).lexically_normal().parent_path(); }

// Whether a directory holds a file of a name, in any letter case (lists name them in upper case).
class NamesThere {
 public:
  bool Has(const fs::path& dir, const std::string& name) {
    auto [it, added] = names_.try_emplace(dir);
    if (added) {
      std::error_code ec;
      for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec))
        it->second.insert(tools::Upper(entry.path().filename().string()));
    }
    return it->second.contains(tools::Upper(name));
  }

 private:
  std::map<fs::path, std::set<std::string>> names_;
};

// The files of a directory that are archives, by name; its subdirectories when asked, never
// through a link and never into a work folder of ours.
void Walk(const fs::path& dir, bool recursive, std::vector<fs::path>& out) {
  std::vector<fs::path> files, dirs;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(kWorkFolderPrefix)) continue;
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
  // The link names the running binary however it was started. If it cannot be read, the caller
  // gets an empty path.
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : self;
}

// The tools beside us (or installed), ZIPNAV.SYS and the ad files from the user's drive C.
Setup FindSetup() {
  Setup setup;
  const fs::path program = ProgramPath();
  setup.tools_dir = dos::ToolsDirOf(program);
  std::error_code ec;
  // These two tools are optional. Without one, its archives test as "cannot verify" and their
  // conversion is refused.
  setup.has_arj = fs::exists(setup.tools_dir / "arj", ec);
  setup.has_arc = fs::exists(setup.tools_dir / "arc", ec);
  // Stays empty when no drive C is known, and also when ZIPNAV_DRIVES is set but gives no machine;
  // the default drive is not tried then.
  std::optional<dos::Machine> user;
  if (std::getenv("ZIPNAV_DRIVES")) {
    dos::Result<dos::Machine> machine = dos::Machine::FromEnvironment();
    if (machine) user.emplace(std::move(*machine));
  } else if (const std::optional<fs::path> drive_c = dos::DefaultDriveC()) {
    dos::Config config;
    config.drives['C'] = *drive_c;
    user.emplace(config);
  }
  // An empty path stands for "absent", which is what AddAd tests for before it copies the ad
  // files.
  auto found = [&](std::string_view dos_path) {
    return user ? user->Resolve(dos_path).value_or(fs::path()) : fs::path();
  };
  setup.ad_info = found("C:\\VEXOR.NFO");
  setup.ad_comment = found("C:\\VEXOR.COM");
  const fs::path id_file = found("C:\\DOS\\ZIPNAV.SYS");
  const fs::path logo_file = found("C:\\DOS\\ZIPNAV.GRP");
  // Setup has room for one data folder, so the user's files count only when both are there and lie
  // together. Otherwise both come from the installed folder, or failing that from the one fixed at
  // build time.
  if (!id_file.empty() && !logo_file.empty() && id_file.parent_path() == logo_file.parent_path())
    setup.data_dir = id_file.parent_path();
  else
    setup.data_dir = dos::InstalledDataDirOf(program).value_or(ZIPNAV_SOURCE_DATA_DIR);
  return setup;
}

bool Utf8Locale() {
  // A program starts in the "C" locale, so the user's must be taken up before nl_langinfo can tell
  // its character set.
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// A bar on the terminal, redrawn as archives finish; cleared before each report that goes
// to the same terminal.
class ProgressBar {
 public:
  // When shown is false, Clear and Draw do nothing, so callers need not ask whether there is a
  // terminal.
  ProgressBar(size_t total, bool shown) : total_(total), shown_(shown) {}
  void Clear() {
    // Back to the first column, then erase to the end of the line.
    if (shown_) std::fputs("\r\033[K", stderr);
  }
  void Draw(size_t done) {
    if (!shown_) return;
    constexpr size_t kWidth = 40;
    // Multiplied before dividing, or the integer result would stay 0 until the end: 3 of 8 gives 3
    // * 40 / 8 = 15 marks and 25 dots. No archives at all gives a full bar instead of a division
    // by zero.
    const size_t filled = total_ ? done * kWidth / total_ : kWidth;
    std::fprintf(stderr, "\r[%s%s] %zu/%zu", std::string(filled, '#').c_str(),
                 std::string(kWidth - filled, '.').c_str(), done, total_);
    std::fflush(stderr);
  }

 private:
  size_t total_;
  bool shown_;
};

// What the command line asks: each archive's work and what is written after it.
struct Request {
  Options options;  // as given; the lists add the descriptions they need (WorkOptions)
  std::vector<std::string> paths;
  ListChoices list_choices;
  bool prune = false;
  std::string html_dir;
  size_t html_page_size = kArchivesPerPage;
  uint64_t shard = 0, shards = 1;
};

const option kLongOptions[] = {{"recursive", no_argument, nullptr, 'r'},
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
                               {"replace-descriptions", no_argument, nullptr, kReplaceDescriptions},
                               {"prune", no_argument, nullptr, kPrune},
                               {"from", required_argument, nullptr, kFrom},
                               {"shard", required_argument, nullptr, kShard},
                               {nullptr, 0, nullptr, 0}};

// A whole number from low to high, nothing else in the text.
std::optional<long> NumberIn(const char* text, long low, long high) {
  char* end = nullptr;
  const long number = std::strtol(text, &end, 10);
  if (!*text || *end || number < low || number > high) return std::nullopt;
  return number;
}

// The options and PATHs (those of --from lists too) into request, checked together; the
// exit code when the program ends here (help, bad usage).
std::optional<int> ParseCommandLine(int argc, char** argv, Request& request) {
  Options& options = request.options;
  std::vector<std::string> from;
  opterr = 0;
  for (int c; (c = getopt_long(argc, argv, ":rtdj:h", kLongOptions, nullptr)) != -1;) {
    switch (c) {
      case 'r': options.recursive = true; break;
      case 't': options.test = true; break;
      case 'd': options.describe = true; break;
      case 'j': {
        const std::optional<long> jobs = NumberIn(optarg, 1, 1024);
        if (!jobs) return BadUsage("-j wants a number from 1 to 1024");
        options.jobs = static_cast<int>(*jobs);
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
        request.html_dir = optarg;
        break;
      case kHtmlPageSize: {
        const std::optional<long> size = NumberIn(optarg, 1, 100000);
        if (!size) return BadUsage("--html-page-size wants a number from 1 to 100000");
        request.html_page_size = static_cast<size_t>(*size);
        break;
      }
      case kReplaceDescriptions: request.list_choices.replace_descriptions = true; break;
      case kPrune: request.prune = true; break;
      case kFrom: from.push_back(optarg); break;
      case kShard: {
        unsigned long long k = 0, n = 0;
        char end = 0;
        if (std::sscanf(optarg, "%llu/%llu%c", &k, &n, &end) != 2 || n < 1 || k >= n ||
            !std::isdigit(static_cast<unsigned char>(optarg[0])))
          return BadUsage("--shard wants K/N with 0 <= K < N");
        request.shard = k;
        request.shards = n;
        break;
      }
      case ':': return BadUsage(std::string("option ") + argv[optind - 1] + " wants a value");
      default: return BadUsage(std::string("unknown option ") + argv[optind - 1]);
    }
  }
  request.paths.assign(argv + optind, argv + argc);
  for (const std::string& list : from) {
    const std::optional<std::string> text = ReadAll(list);
    if (!text) return BadUsage("cannot read " + list + ": " + std::strerror(errno));
    for (std::string& path : PathsOf(*text)) request.paths.push_back(std::move(path));
  }
  if (request.paths.empty() && from.empty()) return BadUsage("no PATH given");
  if ((request.list_choices.replace_descriptions || request.prune) && options.files_bbs.empty())
    return BadUsage("--replace-descriptions and --prune go with --files-bbs");
  // One list for every directory would be written by every shard.
  if (request.shards > 1 && options.files_bbs.find('/') != std::string::npos)
    return BadUsage("--shard takes a list per directory: --files-bbs without a /");
  if (options.delete_source && !options.convert) return BadUsage("--delete-source goes with --convert");
  if (!options.test && !options.describe && options.files_bbs.empty() && request.html_dir.empty() &&
      !options.Modifies())
    return BadUsage("nothing to do: give --test, --describe, --files-bbs, --html or a change to make");
  if (options.raw && !options.describe) return BadUsage("--raw goes with --describe");
  if (options.raw && options.json) return BadUsage("--raw cannot go with --json (JSON text is UTF-8)");
  if (options.jobs == 0) options.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return std::nullopt;
}

// The archives the PATHs name, each once, of this shard only; or the PATH that is none.
dos::Result<std::vector<fs::path>> ArchivesOf(const Request& request) {
  std::vector<fs::path> archives;
  for (const fs::path path : request.paths) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
      Walk(path, request.options.recursive, archives);
    } else if (fs::is_regular_file(path, ec)) {
      if (ArchiveType(path).empty())
        return dos::Failure{path.string() + ": not a ZIP, LZH, LHA, ARJ or ARC archive"};
      archives.push_back(path);
    } else {
      return dos::Failure{path.string() + ": no such file or directory"};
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
  if (request.shards > 1)
    std::erase_if(archives, [&](const fs::path& archive) {
      return ShareOf(DirectoryOf(archive), request.shards) != request.shard;
    });
  return archives;
}

// Work folders a killed run left, in the temporary folder and the areas, go before new ones
// are made.
void RemoveWhatKilledRunsLeft(const std::vector<fs::path>& archives) {
  const char* tmp = std::getenv("TMPDIR");
  std::set<fs::path> dirs{fs::path(tmp && *tmp ? tmp : "/tmp")};
  for (const fs::path& archive : archives) dirs.insert(DirectoryOf(archive));
  for (const fs::path& dir : dirs) RemoveAbandonedWorkFolders(dir);
}

// Each archive's work: the lists need its description.
Options WorkOptions(const Request& request) {
  Options options = request.options;
  if (!options.files_bbs.empty() || !request.html_dir.empty()) options.describe = true;
  return options;
}

// What the archives' outcomes make, as they come: the reports, the progress bar, and the
// FILES.BBS lists and the catalogue written once the run is over.
class Results {
 public:
  Results(const Request& request, size_t archives)
      : request_(request),
        stdout_terminal_(isatty(STDOUT_FILENO)),
        form_(request.options.raw ? (stdout_terminal_ ? TextForm::kRawSafe : TextForm::kRaw)
              : (!stdout_terminal_ || Utf8Locale()) ? TextForm::kUtf8
                                                    : TextForm::kRawSafe),
        bar_(archives, isatty(STDERR_FILENO)) {}

  // The outcome of the index-th archive to finish.
  void Take(size_t index, Outcome&& outcome) {
    any_failed_ |= outcome.Failed();
    any_partial_ |= outcome.Partial();
    Report(outcome);
    bar_.Draw(index + 1);
    if (!request_.options.files_bbs.empty()) AddToList(outcome);
    if (!request_.html_dir.empty()) AddToCatalogue(outcome);
  }

  void EndBar() { bar_.Clear(); }

  // Every FILES.BBS the outcomes touched, updated.
  void WriteLists() {
    NamesThere names_there;
    for (const auto& [list, update] : lists_) {
      ListChoices choices = request_.list_choices;
      if (request_.prune)
        choices.still_there = [&, dirs = list_dirs_[list]](const std::string& name) {
          return std::any_of(dirs.begin(), dirs.end(),
                             [&](const fs::path& dir) { return names_there.Has(dir, name); });
        };
      if (const dos::Result<void> updated = UpdateFilesBbs(list, update.files, update.gone, choices);
          !updated) {
        std::fprintf(stderr, "zipnav-process: %s\n", updated.message().c_str());
        any_failed_ = true;
      }
    }
  }

  void WriteCatalogueSite() {
    if (request_.html_dir.empty()) return;
    ReadAllContents(catalogue_, request_.options.jobs);
    const dos::Result<CatalogueResult> written =
        WriteCatalogue({request_.html_dir, request_.options.test, request_.html_page_size}, std::move(catalogue_));
    if (!written) {
      std::fprintf(stderr, "zipnav-process: %s\n", written.message().c_str());
      any_failed_ = true;
    } else if (isatty(STDERR_FILENO)) {
      std::fprintf(stderr, "zipnav-process: catalogue in %s: %zu pages written, %zu unchanged, %zu removed\n",
                   request_.html_dir.c_str(), written->written, written->unchanged, written->removed);
    }
  }

  int ExitCode() const { return any_failed_ ? 1 : any_partial_ ? 3 : 0; }

 private:
  struct ListUpdate {
    std::vector<ListedFile> files;
    std::vector<std::string> gone;
  };

  void Report(const Outcome& outcome) {
    const Options& options = request_.options;
    if (!options.json && !options.describe && !options.test && !options.Modifies()) return;
    std::string report = options.json ? JsonReport(outcome, options) : TextReport(outcome, options, form_);
    // A file name or a message never sends a control byte to the terminal either.
    if (stdout_terminal_)
      for (char& c : report)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F) c = '?';
    bar_.Clear();
    std::fwrite(report.data(), 1, report.size(), stdout);
    std::fflush(stdout);
  }

  void AddToList(const Outcome& outcome) {
    const std::string& files_bbs = request_.options.files_bbs;
    const fs::path result = outcome.result_path, source = outcome.path;
    const fs::path list =
        files_bbs.find('/') == std::string::npos ? result.parent_path() / files_bbs : fs::path(files_bbs);
    list_dirs_[list].insert(DirectoryOf(source));
    struct stat st {};
    // A source deleted after its conversion leaves the list, its entry going to the ZIP.
    const bool source_gone = stat(source.c_str(), &st) != 0;
    if (stat(result.c_str(), &st) == 0)
      lists_[list].files.push_back({result.filename().string(), static_cast<uint64_t>(st.st_size),
                                    st.st_mtime, outcome.description,
                                    source_gone && result != source ? source.filename().string() : "",
                                    !outcome.description_unreadable});
    if (source_gone) lists_[list].gone.push_back(source.filename().string());
  }

  void AddToCatalogue(const Outcome& outcome) {
    struct stat st {};
    const fs::path result = outcome.result_path;
    if (stat(result.c_str(), &st) != 0) return;
    catalogue_.push_back({result, ArchiveType(result), static_cast<uint64_t>(st.st_size), st.st_mtime,
                          outcome.test, outcome.has_description, outcome.description, {}});
  }

  const Request& request_;
  const bool stdout_terminal_;
  const TextForm form_;
  ProgressBar bar_;
  std::map<fs::path, ListUpdate> lists_;
  std::map<fs::path, std::set<fs::path>> list_dirs_;  // the directories each list is for
  std::vector<CatalogueArchive> catalogue_;
  bool any_failed_ = false, any_partial_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  Request request;
  if (const std::optional<int> ended = ParseCommandLine(argc, argv, request)) return *ended;
  const dos::Result<std::vector<fs::path>> archives = ArchivesOf(request);
  if (!archives) return BadUsage(archives.message());
  RemoveWhatKilledRunsLeft(*archives);
  const Setup setup = FindSetup();
  Results results(request, archives->size());
  const int stopped = RunPool(*archives, WorkOptions(request), setup, request.options.jobs,
                              [&](size_t index, Outcome&& outcome) { results.Take(index, std::move(outcome)); });
  results.EndBar();
  // A stopped run still lists what it did; its catalogue would lose the pages of the archives
  // not reached.
  results.WriteLists();
  if (stopped) return stopped;
  results.WriteCatalogueSite();
  return results.ExitCode();
}
