// PKUNZIP: extract, test (-t), list (-v) or show (-c) the members of a ZIP archive.
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <functional>

#include "pkunzip/listing.h"
#include "pkunzip/safe_target.h"
#include "platform/dos/host_file.h"
#include "pkunzip/tester.h"
#include "tools/members/name_clashes.h"
#include "tools/toolcli/toolcli.h"
#include "ziplib/archive.h"
#include "ziplib/decode.h"
#include "ziplib/mapped_file.h"
#include "ziplib/report.h"
#include "ziplib/structure.h"
#include "ziplib/thread_pool.h"
#include "tools/toolcli/wildcard.h"

namespace zipnav::pkunzip {
namespace {

namespace fs = std::filesystem;
using ziplib::Archive;
using ziplib::Check;
using ziplib::Member;
using ziplib::PrintLine;

constexpr const char* kUsage =
    "Usage: PKUNZIP [options] zipfile [target\\] [file...]\n"
    "  -o  overwrite existing files (they are kept otherwise)\n"
    "  -n  keep existing files and end with exit code 1\n"
    "  -t  test the archive\n"
    "  -v  list the archive (with or without -c; --json: one JSON object a line)\n"
    "  -c  extract to the screen\n"
    "  -d  restore the stored directories (always done)\n"
    "  -limit=N  extract no member larger than N bytes (NK: KiB, NM: MiB)\n"
    "  -h  this help (also --help)";

// The exit code when a member was refused for being larger than -limit allows.
constexpr int kTooLarge = 3;
// The exit codes of an extraction that found no member to extract, and of one that met a
// full disk, so that a caller can tell "not there" from "could not be written".
constexpr int kNoneFound = 11;
constexpr int kDiskFull = dos::kExitNoSpace;

// The whole size of the disk a directory is on; what claims more than that is no full disk
// but a false size.
uint64_t DiskBytes(const fs::path& dir) {
  struct statvfs info {};
  if (statvfs(dir.c_str(), &info) != 0) return UINT64_MAX;
  return static_cast<uint64_t>(info.f_blocks) * info.f_frsize;
}

std::string Format(const char* format, auto... args) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

// In a test report every name is shown in capitals, so the lower-case word that marks
// damage can never come from a member's name.
std::string TestName(const std::string& host_name) {
  const bool printable =
      std::all_of(host_name.begin(), host_name.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
  return tools::Upper(printable ? host_name : ziplib::ReportName(host_name));  // the same, when printable
}

// One line for each member whose name extraction on DOS gives an earlier one too; the
// number of such members. A name a Unicode path field replaced says what it was stored as.
size_t ReportNameClashes(const ziplib::Structure& structure, const std::function<std::string(size_t)>& host_name) {
  members::NameClashes names;
  size_t clashes = 0;
  auto named = [&](size_t i) {
    const std::string name = host_name(i);
    const auto& e = structure.entries[i];
    const std::string stored = ziplib::HostName({e.name, e.utf8});
    return TestName(name) + Format(" (member %zu", i + 1) +
           (stored == name ? std::string(")") : ", stored as " + TestName(stored) + ")");
  };
  for (size_t i = 0; i < structure.entries.size(); ++i) {
    const std::string name = host_name(i);
    if (const std::optional<size_t> earlier = names.Add(name, name.ends_with('/'))) {
      PrintLine("warning: name clash on DOS: " + named(*earlier) + " and " + named(i));
      ++clashes;
    }
  }
  return clashes;
}

// host_name gives the host name of the member at an index.
int Test(const fs::path& path, const ziplib::Structure& structure, zip_t* zip, const std::string& shown,
         const std::function<std::string(size_t)>& host_name) {
  PrintLine("Testing ZIP: " + shown);
  std::vector<Check> results;
  {
    tools::Progress progress;
    results = TestMembers(path, structure, zip, progress).results;
  }
  // One write per many lines: a line each cost more than the test of a small member. The
  // lines are made by the workers, a run of them each, every run up to a piece of kPiece
  // bytes; what does not fit its piece is made here as the pieces go out in order.
  constexpr size_t kPiece = 64 << 10, kRun = 2048, kRunsAtOnce = 16;
  auto line = [&](std::string& out, size_t i) {
    const Check& check = results[i];
    out += check.outcome == Check::kOk ? "  OK     " : check.outcome == Check::kUnsupported ? "  SKIP   " : "  error  ";
    out += TestName(host_name(i));
    if (!check.text.empty()) out.append(" (").append(check.text).append(")");
    out += "\r\n";
  };
  struct Run {
    std::string text;
    size_t end = 0, made = 0;  // lines up to made are in text
  };
  std::vector<Run> runs(kRunsAtOnce);
  std::string rest;
  ziplib::ThreadPool& pool = ziplib::SharedPool();
  for (size_t first = 0; first < results.size(); first += kRun * kRunsAtOnce) {
    for (size_t r = 0; r < kRunsAtOnce; ++r) {
      const size_t begin = std::min(results.size(), first + r * kRun);
      runs[r].end = std::min(results.size(), begin + kRun);
      runs[r].made = begin;
      runs[r].text.clear();
      pool.Submit([&, run = &runs[r]] {
        for (; run->made < run->end && run->text.size() < kPiece; ++run->made) line(run->text, run->made);
      });
    }
    pool.Wait();
    for (Run& run : runs) {
      ziplib::Print(run.text);
      for (size_t i = run.made; i < run.end; ++i) {
        line(rest, i);
        if (rest.size() >= kPiece) {
          ziplib::Print(rest);
          rest.clear();
        }
      }
      ziplib::Print(rest);
      rest.clear();
    }
  }
  size_t damaged = 0, unchecked = 0;
  for (const Check& check : results) {
    damaged += check.outcome == Check::kDamaged;
    unchecked += check.outcome == Check::kUnsupported;
  }
  // Sound members that extraction on DOS would put in one file: one of them is lost.
  const size_t clashes = ReportNameClashes(structure, host_name);
  if (damaged) {
    PrintLine(Format("error: %zu of %zu members damaged", damaged, results.size()));
    return 1;
  }
  // A member that could not be checked may be damaged: the archive is not called sound.
  if (unchecked) {
    PrintLine(Format("warning: %zu of %zu members could not be checked", unchecked, results.size()));
    return 1;
  }
  if (clashes) {
    PrintLine(Format("warning: %zu of %zu members would be lost on DOS", clashes, results.size()));
    return 1;
  }
  PrintLine(Format("%zu members tested, all OK", results.size()));
  return 0;
}

// A plain name names a file: a directory stored under it ("FILE_ID.DIZ/") is taken only by a
// wildcard, never made where the file of that name belongs.
bool Selected(const Member& m, const std::vector<std::string>& patterns) {
  if (patterns.empty()) return true;
  for (const auto& pattern : patterns)
    if ((!m.directory || tools::HasWildcard(pattern)) && tools::MatchesPattern(m.name, pattern))
      return true;
  return false;
}

int ToConsole(const Archive& archive, const std::vector<std::string>& problems,
              const std::vector<std::string>& patterns) {
  int status = 0;
  std::fflush(stdout);
  for (const Member& m : archive.members()) {
    if (m.directory || m.symlink || !Selected(m, patterns)) continue;
    if (!problems[m.index].empty()) {
      PrintLine("error: " + ziplib::ReportName(m.name) + " (" + problems[m.index] + ")");
      status = 1;
      continue;
    }
    Check check = ziplib::DecodeMember(archive.zip(), m, [](const uint8_t* data, size_t size) {
      return dos::WriteAll(STDOUT_FILENO, data, size);
    });
    if (!check.ok()) {
      PrintLine("error: " + ziplib::ReportName(m.name) + " (" + check.text + ")");
      status = 1;
    }
  }
  return status;
}

std::string TooLarge(const std::string& shown, uint64_t limit) {
  return "  Too large: " + shown + Format(" (more than %llu bytes)", static_cast<unsigned long long>(limit));
}

// No file is ever larger than limit: a member declaring more is refused before anything is
// written, one whose data runs past it (its declared size being false) while it is written,
// and its partial file goes.
int Extract(const Archive& archive, const std::vector<std::string>& problems,
            const fs::path& target, const std::string& target_shown,
            const std::vector<std::string>& patterns, bool overwrite, bool keep_is_error,
            uint64_t limit) {
  std::vector<const Member*> chosen;
  uint64_t needed = 0;
  for (const Member& m : archive.members()) {
    if (!Selected(m, patterns)) continue;
    chosen.push_back(&m);
    // Only what is to be written counts: a damaged or refused member's size says nothing.
    if (problems[m.index].empty() && m.size <= limit) needed += m.size;
  }
  if (chosen.empty()) {
    PrintLine("No files found to extract");
    return kNoneFound;
  }
  if (needed > tools::FreeBytes(target).value_or(UINT64_MAX)) {
    PrintLine(Format("Not enough disk space: %llu bytes needed on ",
                     static_cast<unsigned long long>(needed)) + target_shown);
    return needed <= DiskBytes(target) ? kDiskFull : 1;
  }
  SafeTarget out(target);
  if (!out.ok()) {
    PrintLine("Cannot open target directory " + target_shown);
    return 1;
  }
  int status = 0;
  tools::Progress progress;
  progress.SetTotal(needed);
  for (const Member* m : chosen) {
    progress.Clear();  // each member's line goes where the bar stood
    std::string shown = ziplib::ReportName(m->name);
    if (!m->directory && m->size > limit) {
      PrintLine(TooLarge(shown, limit));
      status = kTooLarge;
      continue;
    }
    if (!problems[m->index].empty()) {
      PrintLine("  error: " + shown + " (" + problems[m->index] + ")");
      status = std::max(status, 1);
      continue;
    }
    const dos::Result<fs::path> safe = ziplib::SafeMemberPath(m->name);
    if (!safe) {
      PrintLine("  Refused: " + shown + " (" + safe.message() + ")");
      status = std::max(status, 1);
      continue;
    }
    if (m->symlink) {
      PrintLine("  Refused: " + shown + " (symbolic link)");
      status = std::max(status, 1);
      continue;
    }
    if (m->directory) {
      if (const dos::Result<void> made = out.MakeDirectories(*safe); !made) {
        PrintLine("  Failed: " + shown + " (" + made.message() + ")");
        status = dos::IsNoSpace(made.code()) ? kDiskFull : std::max(status, 1);
      }
      continue;
    }
    Check check;
    std::string write_error;
    int write_errno = 0;
    uint64_t written = 0;
    bool too_large = false;
    mode_t mode = m->unix_mode ? (m->unix_mode & 0777) : 0666;
    const auto placed = out.WriteFile(*safe, overwrite, mode, m->mtime, [&](int fd) {
      check = ziplib::DecodeMember(archive.zip(), *m, [&](const uint8_t* data, size_t size) {
        written += size;
        if (written > limit) {
          too_large = true;
          return false;
        }
        progress.Add(size);
        if (dos::WriteAll(fd, data, size)) return true;
        write_errno = errno;
        write_error = dos::HostErrorText(errno);
        return false;
      });
      return check.ok();
    });
    progress.Clear();
    if (placed) {
      const bool made = *placed == SafeTarget::Placed::kWritten;
      PrintLine((made ? "  Extracting: " : "  Exists, not overwritten: ") + shown);
      if (!made && keep_is_error) status = std::max(status, 1);
    } else if (too_large) {
      PrintLine(TooLarge(shown, limit));
      status = kTooLarge;
    } else {
      status = dos::IsNoSpace(write_errno) || dos::IsNoSpace(placed.code()) ? kDiskFull : std::max(status, 1);
      const std::string why = write_error.empty() ? placed.message() : write_error;
      if (check.outcome == Check::kDamaged && write_error.empty()) PrintLine("  error: " + shown + " (" + check.text + ")");
      else if (check.outcome == Check::kUnsupported) PrintLine("  Skipped: " + shown + " (" + check.text + ")");
      else PrintLine("  Failed: " + shown + " (" + why + ")");
    }
  }
  return status;
}

int Run(int argc, char** argv) {
  tools::CommandLine line = tools::SplitCommandLine(argc, argv);
  const auto& o = line.options;
  const bool asks = tools::AsksForUsage(tools::Arguments(argc, argv));
  if (asks || line.operands.empty()) {
    PrintLine(kUsage);
    return asks ? 0 : 2;
  }
  uint64_t limit = UINT64_MAX;
  for (const auto& option : o) {
    if (option.starts_with("limit=")) {
      // Bytes, or KiB and MiB with K or M after the number: a DOS command line is short.
      char* end = nullptr;
      limit = std::strtoull(option.c_str() + 6, &end, 10);
      const char* const last = option.c_str() + option.size();
      if (end + 1 == last && (*end == 'k' || *end == 'K' || *end == 'm' || *end == 'M')) {
        limit <<= (*end == 'k' || *end == 'K') ? 10 : 20;
        ++end;
      }
      if (end != last || option.size() == 6 || !std::isdigit(static_cast<unsigned char>(option[6]))) {
        PrintLine("PKUNZIP: -limit needs a number of bytes");
        return 2;
      }
      continue;
    }
    if (option != "o" && option != "n" && option != "t" && option != "v" && option != "c" &&
        option != "d" && option != "-json") {
      PrintLine("PKUNZIP: unknown option -" + option);
      return 2;
    }
  }
  auto dos = tools::OpenMachine("PKUNZIP");
  if (!dos) return 2;
  const std::string& name = line.typed[0];
  std::string shown = tools::ShownPath(*dos, name);
  auto path = tools::FindArchive(*dos, name, ".ZIP");
  if (!path) {
    PrintLine((o.count("t") ? "error: " : "") + std::string("ZIP file not found: ") + shown);
    return 1;
  }
  if (o.count("v")) return o.count("-json") ? ListArchiveJson(*path, shown) : ListArchive(*path, shown);
  ziplib::Structure structure = ziplib::CheckStructure(*path);
  if (structure.archive_problem == ziplib::kCutShort) {
    PrintLine("error: cannot read " + shown + " (" + structure.archive_problem + ")");
    return 1;
  }
  // A plain directory says all libzip would about every member: the test needs no libzip.
  if (o.count("t") && structure.plain)
    return Test(*path, structure, nullptr, shown, [&structure](size_t i) {
      const auto& e = structure.entries[i];
      return ziplib::HostName({e.name, e.utf8});
    });
  dos::Result<Archive> opened = Archive::Open(*path);
  if (!opened) {
    PrintLine("error: cannot read " + shown + " (" + opened.message() + ")");
    return 1;
  }
  const Archive& archive = *opened;
  ziplib::CompareWithLibzip(structure, archive.members().size());
  if (!structure.archive_problem.empty()) {
    PrintLine("error: cannot read " + shown + " (" + structure.archive_problem + ")");
    return 1;
  }
  const std::vector<std::string>& problems = structure.member_problems;
  if (o.count("t"))
    return Test(*path, structure, archive.zip(), shown, [&archive](size_t i) { return archive.members()[i].name; });

  std::optional<std::string> target_typed;
  std::vector<std::string> patterns;
  for (size_t i = 1; i < line.operands.size(); ++i) {
    if (tools::NamesTarget(*dos, line.typed[i])) target_typed = line.typed[i];
    else patterns.push_back(line.operands[i]);
  }
  if (o.count("c")) return ToConsole(archive, problems, patterns);
  auto target = target_typed ? tools::FindTarget(*dos, *target_typed) : tools::WorkingFolder(*dos);
  std::string target_shown = target_typed ? tools::ShownPath(*dos, *target_typed)
                             : target     ? dos->DosPathOf(*target).value_or(target->string())
                                          : ".";
  if (!target) {
    PrintLine("Target directory not found: " + target_shown);
    return 1;
  }
  return Extract(archive, problems, *target, target_shown, patterns, o.count("o") > 0,
                 o.count("n") > 0, limit);
}

}  // namespace
}  // namespace zipnav::pkunzip

int main(int argc, char** argv) {
  int status = zipnav::pkunzip::Run(argc, argv);
  std::fflush(stdout);
  return status;
}
