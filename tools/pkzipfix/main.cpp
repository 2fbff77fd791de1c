// PKZIPFIX: salvage every intact member of a damaged ZIP archive into PKFIXED.ZIP, in the
// directory the program was started from.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>

#include "oldzip/oldzip.h"
#include "platform/dos/host_file.h"
#include "tools/toolcli/toolcli.h"
#include "ziplib/atomic_update.h"
#include "ziplib/decode.h"
#include "ziplib/mapped_file.h"
#include "ziplib/pack.h"
#include "ziplib/report.h"
#include "ziplib/salvage.h"

namespace zipnav::pkzipfix {
namespace {

namespace fs = std::filesystem;
using ziplib::PrintLine;

constexpr const char* kUsage =
    "Usage: PKZIPFIX zipfile\n"
    "  Writes every intact member, with its name, date and the archive comment, to\n"
    "  PKFIXED.ZIP in the directory PKZIPFIX was started from.\n"
    "  -h  this help (also --help)";
constexpr const char* kFixedName = "PKFIXED.ZIP";

ziplib::Packed OldAsDeflate(const ziplib::Found& m) {
  ziplib::Member member;
  member.method = m.method;
  member.size = m.size;
  member.crc = m.crc;
  std::vector<uint8_t> packed(m.packed.begin(), m.packed.end()), out;
  ziplib::DecodeOld(member, packed, out, m.flags);  // checked while scanning
  return ziplib::PackData(std::move(out), 6);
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
  // A PKFIXED.ZIP left from an earlier repair must never pass for this one's result.
  std::error_code ec;
  const bool replaced = fs::remove(fixed_host, ec);

  // The archive's bytes, mapped for as long as libzip needs them.
  auto mapping = std::make_shared<ziplib::MappedFile>(*source);
  if (!mapping->whole()) {
    PrintLine("Cannot read " + shown);
    return 1;
  }
  PrintLine("Fixing ZIP: " + shown);
  ziplib::Salvage salvage = ziplib::ScanLocalHeaders(mapping->bytes());
  if (!mapping->intact()) {
    PrintLine(std::string("error: cannot read ") + shown + " (" + ziplib::kCutShort + ")");
    return 1;
  }
  auto count_recovered = [&] {
    size_t n = 0;
    for (const auto& m : salvage.members) n += m.intact;
    return n;
  };

  if (count_recovered() > 0) {
    ziplib::AtomicUpdate update(fixed_host, true);
    if (!update.ok()) {
      PrintLine("error: Cannot create " + fixed_shown + ": " + update.error());
      return 1;
    }
    zip_t* zip = update.archive().zip();
    // Names stored so far, as libzip keeps them (up to a NUL byte) in any case: of two
    // members under one name the first is kept and the later one reported lost, never merged.
    std::set<std::string> stored_names;
    for (auto& m : salvage.members) {
      if (!m.intact) continue;
      // A member that cannot be stored is lost on its own; the others are still saved.
      auto lose = [&](const std::string& why) {
        m.intact = false;
        m.problem = why;
      };
      const std::string name = tools::Upper(m.stored.bytes.c_str());
      if (name.empty() || stored_names.count(name)) {
        lose(name.empty() ? "no name" : "duplicate name");
        continue;
      }
      zip_source_t* src = nullptr;
      uint16_t method = m.method;
      if (oldzip::IsOldMethod(m.method)) {
        // Written again as deflate: libzip could not keep the flags Implode depends on.
        auto packed = std::make_shared<ziplib::Packed>(OldAsDeflate(m));
        method = packed->method;
        src = ziplib::RawSource(zip, {packed->data, method, packed->size, packed->crc, 0}, packed);
      } else {
        src = ziplib::RawSource(zip, {m.packed, method, m.size, m.crc, 0, true}, mapping);
      }
      zip_int64_t index =
          src ? zip_file_add(zip, m.stored.bytes.c_str(), src,
                             ZIP_FL_OVERWRITE | (m.stored.utf8 ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_GUESS))
              : -1;
      // A damaged flag can call a CP437 name UTF-8, which libzip refuses: keep the bytes.
      if (index < 0 && src && m.stored.utf8)
        index = zip_file_add(zip, m.stored.bytes.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS);
      if (index < 0) {
        if (src) zip_source_free(src);
        lose(std::string("cannot be stored: ") + zip_strerror(zip));
        continue;
      }
      auto i = static_cast<zip_uint64_t>(index);
      if ((method == ZIP_CM_STORE && zip_set_file_compression(zip, i, ZIP_CM_STORE, 0) != 0) ||
          zip_file_set_dostime(zip, i, m.dos_time, m.dos_date, 0) != 0) {
        lose(std::string("cannot be stored: ") + zip_strerror(zip));
        zip_delete(zip, i);
        continue;
      }
      stored_names.insert(name);
    }
    if (count_recovered() > 0) {
      const dos::Result<void> written = update.Commit(salvage.comment.value_or(""));
      // Members copied from a file cut short meanwhile hold zeros: no such repair is kept.
      if (written && !mapping->intact()) {
        fs::remove(fixed_host, ec);
        PrintLine(std::string("error: cannot read ") + shown + " (" + ziplib::kCutShort + "); nothing written");
        return 1;
      }
      if (!written) {
        PrintLine("error: Cannot write " + fixed_shown + ": " + written.message());
        return 1;
      }
    }
  }
  const size_t recovered = count_recovered();

  // Names in capitals, so that the lower-case word marking a loss comes only from a loss.
  for (const auto& m : salvage.members) {
    std::string member = tools::Upper(ziplib::ReportName(m.name));
    if (m.intact) PrintLine("  recovered  " + member);
    else PrintLine("  error      " + member + " (" + m.problem + ")");
  }
  size_t lost = salvage.members.size() - recovered;
  if (recovered == 0) {
    PrintLine("error: no intact member found; nothing written" +
              std::string(replaced ? ", the earlier " + fixed_shown + " removed" : ""));
    return 1;
  }
  PrintLine(std::to_string(recovered) + " member(s) recovered to " + fixed_shown +
            (replaced ? ", replacing the earlier one" : ""));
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
