// PKZIPFIX: salvage every intact member of a damaged ZIP archive into PKFIXED.ZIP, in the
// directory the program was started from.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>

#include "oldzip/oldzip.h"
#include "tools/toolcli/progress.h"
#include "tools/toolcli/toolcli.h"
#include "ziplib/archive.h"
#include "ziplib/decode.h"
#include "ziplib/mapped_file.h"
#include "ziplib/pack.h"
#include "ziplib/report.h"
#include "ziplib/salvage.h"
#include "ziplib/structure.h"
#include "ziplib/zip_format.h"

namespace zipnav::pkzipfix {
namespace {

namespace fs = std::filesystem;
using ziplib::PrintLine;

constexpr const char* kUsage =
    "Usage: PKZIPFIX zipfile\n"
    "  Writes every intact member, with its name, date and the archive comment, to\n"
    "  PKFIXED.ZIP in the directory PKZIPFIX was started from; members it cannot\n"
    "  check (encrypted, or in a method it does not decode) are copied as they are.\n"
    "  -h  this help (also --help)";
constexpr const char* kFixedName = "PKFIXED.ZIP";

// An old method's member deflated again: few readers still decode Shrink, Reduce or Implode.
ziplib::Found::Rewritten AsDeflate(const ziplib::Found& m) {
  ziplib::Member member;
  member.method = m.method;
  member.size = m.size;
  member.crc = m.crc;
  std::vector<uint8_t> out;
  ziplib::DecodeOld(member, m.packed, out, m.flags);  // checked while scanning
  ziplib::Packed packed = ziplib::PackData(std::move(out), 6);
  return {packed.method, std::move(packed.data)};
}

// Where PKFIXED.ZIP goes: the DOS directory of the program as invoked (C:\DOS, where F2
// looks for it); from a shell the current directory, since the program's own directory
// (an installed libexec or bin) is no place for a user's file.
std::optional<std::pair<fs::path, std::string>> FixedPath(const dos::Machine& dos) {
  if (const char* program = std::getenv("ZIPNAV_PROGRAM"); program && *program) {
    std::string text = program;
    size_t split = text.find_last_of("\\:");
    std::string dir = split == std::string::npos ? "" : text.substr(0, split + 1);
    std::string dos_path = dir + kFixedName;
    auto host = dos.ResolveForCreate(dos_path);
    if (!host) return std::nullopt;
    return std::pair{*host, dos.FullPath(dos_path).value_or(dos_path)};
  }
  fs::path host = fs::current_path() / kFixedName;
  return std::pair{host, dos.DosPathOf(host).value_or(host.string())};
}

// The central directory's entries, by where their local headers start; empty when it cannot
// be read.
std::map<uint64_t, ziplib::DirectoryEntry> EntriesByOffset(std::span<const uint8_t> bytes) {
  std::map<uint64_t, ziplib::DirectoryEntry> entries;
  const dos::Result<ziplib::DirectoryPlace> place = ziplib::LocateDirectory(bytes);
  if (!place) return entries;
  size_t at = place->offset;
  for (uint64_t i = 0; i < place->count; ++i) {
    const size_t next = ziplib::CentralEntryEnd(bytes, at, place->limit);
    if (!next) break;
    ziplib::DirectoryEntry entry;
    ziplib::ReadCentralEntry(bytes, at, entry);
    entries.emplace(entry.offset, std::move(entry));
    at = next;
  }
  return entries;
}

// A member whose header is cut before its name is named by the directory, or by where it
// starts.
std::string ShownName(const ziplib::Found& m, const std::map<uint64_t, ziplib::DirectoryEntry>& directory) {
  if (!m.name.empty()) return m.name;
  if (const auto named = directory.find(m.offset); named != directory.end() && !named->second.name.empty())
    return ziplib::HostName({named->second.name, named->second.utf8});
  return "member at offset " + std::to_string(m.offset);
}

// The repaired archive as pkunzip reads it, over the members copied unchecked: every such
// member when readers refuse the archive, else those libzip decodes (BZip2, LZMA) and finds
// damaged; each with why it is lost.
std::map<const ziplib::Found*, std::string> RefusedMembers(const fs::path& written,
                                                           const std::vector<const ziplib::Found*>& kept) {
  std::map<const ziplib::Found*, std::string> refused;
  dos::Result<ziplib::Archive> reread = ziplib::Archive::Open(written);
  if (!ziplib::CheckStructure(written).ok() || !reread || reread->members().size() != kept.size()) {
    for (const ziplib::Found* m : kept)
      if (!m->checked) refused[m] = m->problem + ", and readers refuse the archive with it";
    return refused;
  }
  for (size_t i = 0; i < kept.size(); ++i) {
    if (kept[i]->checked) continue;
    const ziplib::Check check =
        ziplib::DecodeMember(reread->zip(), reread->members()[i], [](const uint8_t*, size_t) { return true; });
    if (check.outcome == ziplib::Check::kDamaged) refused[kept[i]] = check.text;
  }
  return refused;
}

int Run(int argc, char** argv) {
  tools::CommandLine line = tools::SplitCommandLine(argc, argv);
  if (tools::AsksForUsage(tools::Arguments(argc, argv))) {
    PrintLine(kUsage);
    return 0;
  }
  if (line.operands.size() != 1 || !line.options.empty()) {
    PrintLine(kUsage);
    return 2;
  }
  auto dos = tools::OpenMachine("PKZIPFIX");
  if (!dos) return 2;
  const std::string name = line.typed[0];
  const std::optional<fs::path> source = tools::FindArchive(*dos, name, ".ZIP");
  const std::string shown = tools::ShownPath(*dos, name);
  if (!source) {
    PrintLine("ZIP file not found: " + shown);
    return 1;
  }
  auto fixed = FixedPath(*dos);
  if (!fixed) {
    PrintLine("Cannot create PKFIXED.ZIP: directory not found");
    return 1;
  }
  auto& [fixed_host, fixed_shown] = *fixed;

  const ziplib::MappedFile mapping(*source);
  if (!mapping.whole()) {
    PrintLine("Cannot read " + shown);
    return 1;
  }
  PrintLine("Fixing ZIP: " + shown);
  // The scan reads the file once and the repaired copy writes about as much again.
  tools::Progress progress;
  const uint64_t size = mapping.bytes().size();
  progress.SetTotal(2 * size + 1);
  ziplib::Salvage salvage =
      ziplib::ScanLocalHeaders(mapping.bytes(), [&](uint64_t reached) { progress.Set(reached); });
  progress.Set(size);
  if (!mapping.intact()) {
    PrintLine(std::string("error: cannot read ") + shown + " (" + ziplib::kCutShort + ")");
    return 1;
  }
  // The directory, where it still reads, gives what local headers lack: the attributes.
  const std::map<uint64_t, ziplib::DirectoryEntry> entries = EntriesByOffset(mapping.bytes());
  for (auto& m : salvage.members)
    if (const auto entry = entries.find(m.offset); entry != entries.end())
      m.attributes = ziplib::Found::Attributes{entry->second.made_by, entry->second.external};
  // Of two members under one name (as DOS sees it) the first is kept and the later one
  // reported lost, never merged.
  std::set<std::string> stored_names;
  std::vector<const ziplib::Found*> kept;
  for (auto& m : salvage.members) {
    if (!m.intact) continue;
    if (!stored_names.insert(tools::Upper(m.stored.bytes)).second) {
      m.intact = false;
      m.problem = "duplicate name";
      continue;
    }
    if (m.checked && oldzip::IsOldMethod(m.method)) m.rewritten = AsDeflate(m);
    kept.push_back(&m);
  }
  // An earlier PKFIXED.ZIP is replaced only by a new one, never removed for nothing.
  const bool replacing = fs::exists(fs::symlink_status(fixed_host));
  // Members copied unchecked keep headers the scan does not judge: where readers refuse the
  // repaired archive with them, it is written again without them, and they count as lost.
  bool dropped_after_writing = false;
  for (bool first = true; !kept.empty(); first = false) {
    const dos::Result<void> written =
        ziplib::WriteSalvaged(fixed_host, mapping, kept, salvage.comment.value_or(""),
                              [&](uint64_t written) { progress.Set(size + std::min(written, size)); });
    // Members copied from a file cut short meanwhile would hold zeros: no such repair is kept.
    if (!mapping.intact()) {
      PrintLine(std::string("error: cannot read ") + shown + " (" + ziplib::kCutShort +
                "); nothing written");
      return 1;
    }
    if (!written && dos::IsNoSpace(written.code())) {
      PrintLine("error: Not enough disk space for " + fixed_shown + "; nothing written");
      return dos::kExitNoSpace;
    }
    if (!written) {
      PrintLine("error: Cannot write " + fixed_shown + ": " + written.message());
      return 1;
    }
    const bool unchecked_kept = std::any_of(kept.begin(), kept.end(), [](const ziplib::Found* m) { return !m->checked; });
    if (!first || !unchecked_kept) break;
    const std::map<const ziplib::Found*, std::string> refused = RefusedMembers(fixed_host, kept);
    if (refused.empty()) break;
    for (auto& m : salvage.members)
      if (const auto it = refused.find(&m); it != refused.end()) m.intact = false, m.problem = it->second;
    std::erase_if(kept, [](const ziplib::Found* m) { return !m->intact; });
    if (kept.empty()) dropped_after_writing = unlink(fixed_host.c_str()) == 0;
  }

  progress.Set(2 * size + 1);
  progress.Clear();
  // Names in capitals, so that the lower-case word marking a loss comes only from a loss.
  size_t unchecked = 0;
  for (const auto& m : salvage.members) {
    const std::string member = tools::Upper(ziplib::ReportName(ShownName(m, entries)));
    if (!m.intact) PrintLine("  error      " + member + " (" + m.problem + ")");
    else if (m.checked) PrintLine("  recovered  " + member);
    else PrintLine("  copied     " + member + " (" + m.problem + ")");
    unchecked += m.intact && !m.checked;
  }
  // A member no header was found for is lost too: the directory, where it reads, counts them.
  size_t lost = salvage.members.size() - kept.size();
  const dos::Result<ziplib::DirectoryPlace> directory = ziplib::LocateDirectory(mapping.bytes());
  if (directory && directory->count > salvage.members.size() &&
      directory->count <= (directory->limit - directory->offset) / ziplib::zip::kCentralSize) {
    PrintLine("error: the directory names " + std::to_string(directory->count) +
              " member(s), " + std::to_string(salvage.members.size()) + " found");
    lost = directory->count - kept.size();
  }
  if (kept.empty()) {
    const std::string earlier = !replacing              ? ""
                                : dropped_after_writing ? ", the earlier " + fixed_shown + " gone"
                                                        : ", the earlier " + fixed_shown + " left as it was";
    PrintLine("error: no intact member found; nothing written" + earlier);
    return 1;
  }
  PrintLine(std::to_string(kept.size()) + " member(s) recovered to " + fixed_shown +
            (unchecked ? ", " + std::to_string(unchecked) + " of them copied unchecked" : "") +
            (replacing ? ", replacing the earlier one" : ""));
  if (lost) {
    PrintLine("error: " + std::to_string(lost) + " member(s) lost");
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace zipnav::pkzipfix

int main(int argc, char** argv) {
  int status = zipnav::pkzipfix::Run(argc, argv);
  std::fflush(stdout);
  return status;
}
