// LHA: extracts (x with paths, e flat), lists (l) and tests (t) LHA/LZH archives, on
// liblhasa's reader with our own file creation and CRC check.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <lhasa.h>
}

#include "platform/dos/cp437.h"
#include "platform/dos/host_file.h"
#include "tools/lha/crc16.h"
#include "tools/lha/first_header.h"
#include "tools/lha/raw_header.h"
#include "tools/members/existing_file.h"
#include "tools/members/member_name.h"
#include "tools/members/name_clashes.h"
#include "tools/members/safe_tree.h"
#include "tools/toolcli/machine_listing.h"
#include "tools/toolcli/toolcli.h"

namespace zipnav::lha {
namespace {

namespace fs = std::filesystem;
using members::HostParts;
using members::HostText;
using members::Opened;
using members::SafeTree;
using members::Visible;

constexpr const char* kUsage =
    "Usage: lha command [switches] archive[.LZH] [target\\] [name...]\n"
    "  x  extract with the stored directories (into the working folder or target)\n"
    "  e  extract without directories\n"
    "  l  list the members\n"
    "  t  test every member's CRC\n"
    "  names: the members to extract, as the listing shows them (wildcards allowed)\n"
    "  -o  overwrite existing files (they are kept otherwise)\n"
    "  -n  keep existing files and end with exit code 1\n"
    "  --json  list one JSON object a line\n";

// The archive file as liblhasa reads it. The reader ends at the end mark (a header size of
// 0, perhaps followed by download padding), at the end of the file, or at a header it
// cannot read; the first byte of its last read tells which.
struct Input {
  FILE* file = nullptr;  // owned by the Archive
  bool last_read_ended_cleanly = true;
};

int ReadInput(void* handle, void* buf, size_t len) {
  auto* input = static_cast<Input*>(handle);
  size_t got = std::fread(buf, 1, len, input->file);
  input->last_read_ended_cleanly = got == 0 || static_cast<uint8_t*>(buf)[0] == 0;
  return std::ferror(input->file) ? -1 : static_cast<int>(got);
}

int SkipInput(void* handle, size_t bytes) {
  auto* input = static_cast<Input*>(handle);
  return fseeko(input->file, static_cast<off_t>(bytes), SEEK_CUR) == 0 ? 1 : 0;
}

void CloseInput(void*) {}

const LHAInputStreamType kInputType = {ReadInput, SkipInput, CloseInput};

struct Decoded {
  uint64_t length = 0;
  uint16_t crc = 0;
  int write_error = 0;  // errno of a failed write
};

// The stored data of one member read straight from the file, for a decoder of our own.
struct StoredData {
  FILE* file;
  size_t remaining;
};

size_t ReadStored(void* buf, size_t len, void* handle) {
  auto* data = static_cast<StoredData*>(handle);
  size_t got = std::fread(buf, 1, std::min(len, data->remaining), data->file);
  data->remaining -= got;
  return got;
}

class Archive {
 public:
  static std::unique_ptr<Archive> Open(const fs::path& path) {
    auto archive = std::unique_ptr<Archive>(new Archive);
    archive->file_.reset(std::fopen(path.c_str(), "rb"));
    if (!archive->file_) return nullptr;
    archive->input_.file = archive->file_.get();
    // The reader starts at the first whole header: past a self-extractor's program, and
    // past method names in its code that the reader's own search would take for one.
    struct stat st {};
    const off_t length = fstat(fileno(archive->input_.file), &st) == 0 ? st.st_size : 0;
    std::vector<uint8_t> head(std::min<size_t>(static_cast<size_t>(length), 2 * kHeaderSearchLength));
    head.resize(std::fread(head.data(), 1, head.size(), archive->input_.file));
    std::optional<size_t> first = FirstHeader(head);
    archive->no_header_ = !first && !head.empty() && head[0] != 0;
    if (!archive->StartReaderAt(static_cast<off_t>(first.value_or(0)))) return nullptr;
    return archive;
  }
  ~Archive() { StopReader(); }
  // The reader and its stream are this archive's alone: a copy would free them twice.
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  LHAFileHeader* Next() {
    for (;;) {
      if (LHAFileHeader* header = lha_reader_next_file(reader_)) {
        next_header_ = ftello(input_.file) + static_cast<off_t>(header->compressed_length);
        return header;
      }
      // A directory entry the reader refused: passed over, the reader starts again after it.
      if (!EndsDamaged()) return nullptr;
      std::vector<uint8_t> bytes(4096);
      if (fseeko(input_.file, next_header_, SEEK_SET) != 0) return nullptr;
      bytes.resize(std::fread(bytes.data(), 1, bytes.size(), input_.file));
      std::optional<size_t> length = DirectoryEntryLength(bytes);
      if (!length || !StartReaderAt(next_header_ + static_cast<off_t>(*length))) return nullptr;
    }
  }
  size_t Read(void* buf, size_t len) { return lha_reader_read(reader_, buf, len); }
  // After the last member: true when the reader stopped at a header it could not read.
  bool EndsDamaged() const { return !input_.last_read_ended_cleanly; }
  // Length and CRC of the whole stored stream of the member Next just gave, decoded apart
  // from the reader, which is left where it was. MacLHA puts a MacBinary header before the
  // data; the reader hands out the data without it, while the stored length and CRC cover
  // both.
  Decoded DecodeStored(LHAFileHeader& header) {
    Decoded result;
    const off_t start = ftello(input_.file);
    StoredData data{input_.file, header.compressed_length};
    LHADecoder* decoder = lha_decoder_new(lha_decoder_for_name(header.compress_method),
                                          ReadStored, &data, header.length);
    if (decoder) {
      std::vector<uint8_t> buf(64 * 1024);
      while (size_t got = lha_decoder_read(decoder, buf.data(), buf.size())) {
        result.crc = UpdateCrc16(result.crc, buf.data(), got);
        result.length += got;
      }
      lha_decoder_free(decoder);
    }
    fseeko(input_.file, start, SEEK_SET);
    return result;
  }
  // The file holds no header at all, nor the end mark of an empty archive.
  bool NoHeader() const { return no_header_; }

 private:
  Archive() = default;
  bool StartReaderAt(off_t offset) {
    StopReader();
    input_.last_read_ended_cleanly = true;
    next_header_ = offset;
    if (fseeko(input_.file, offset, SEEK_SET) != 0) return false;
    stream_ = lha_input_stream_new(&kInputType, &input_);
    reader_ = stream_ ? lha_reader_new(stream_) : nullptr;
    if (!reader_) return false;
    lha_reader_set_dir_policy(reader_, LHA_READER_DIR_PLAIN);
    return true;
  }
  void StopReader() {
    if (reader_) lha_reader_free(reader_);
    if (stream_) lha_input_stream_free(stream_);
    reader_ = nullptr;
    stream_ = nullptr;
  }

  bool no_header_ = false;
  off_t next_header_ = 0;  // where the header after the last member read starts
  dos::HostStream file_;
  Input input_;
  LHAInputStream* stream_ = nullptr;
  LHAReader* reader_ = nullptr;
};

// The stored path and name joined. LHA archivers write 0xFF between directories (the
// native separator of the format), at every header level. A name the reader shortened by
// its ".." parts is taken as stored, to be refused; a leading "\" of a name from DOS,
// Windows or a Macintosh (LHMelt, MacLHA) is no root but the start of a relative name.
std::string RawName(const LHAFileHeader& header) {
  std::string stored = StoredName({header.raw_data, header.raw_data_len}, header.header_level);
  if (Climbs(stored)) return stored;
  std::string raw = header.path ? header.path : "";
  if (header.os_type == LHA_OS_TYPE_MACOS || header.os_type == LHA_OS_TYPE_WIN95 ||
      header.os_type == LHA_OS_TYPE_WINNT)
    raw.erase(0, raw.find_first_not_of('/'));
  if (!raw.empty() && raw.back() != '/' && header.filename) raw += '/';
  if (header.filename) raw += header.filename;
  for (char& c : raw)
    if (c == '\xff') c = '/';
  return raw;
}

bool IsDirectory(const LHAFileHeader& header) {
  return std::strcmp(header.compress_method, LHA_COMPRESS_TYPE_DIR) == 0 ||
         (header.length == 0 && MarkedDirectory({header.raw_data, header.raw_data_len}, header.header_level));
}

std::string Shown(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : "\\") + part;
  return out;
}

// The stored name for messages, mapped as a host name would be, whatever it holds.
std::string ShownRaw(const LHAFileHeader& header) {
  std::string shown = HostText(RawName(header), header.os_type == LHA_OS_TYPE_UNIX);
  for (char& c : shown)
    if (c == '/') c = '\\';
  return shown;
}

// Decodes the current member, handing each block to out (-1 only checks).
Decoded Decode(Archive& archive, LHAFileHeader& header, int out) {
  const bool macbinary = header.os_type == LHA_OS_TYPE_MACOS;
  const Decoded stored = macbinary ? archive.DecodeStored(header) : Decoded{};
  Decoded result;
  std::vector<uint8_t> buf(64 * 1024);
  for (;;) {
    size_t got = archive.Read(buf.data(), buf.size());
    if (got == 0) break;
    result.crc = UpdateCrc16(result.crc, buf.data(), got);
    result.length += got;
    if (out >= 0 && !dos::WriteAll(out, buf.data(), got)) {
      result.write_error = errno;
      return result;
    }
  }
  if (macbinary) {
    result.length = stored.length;
    result.crc = stored.crc;
  }
  return result;
}

bool Intact(const LHAFileHeader& header, const Decoded& decoded) {
  return decoded.length == header.length && decoded.crc == header.crc;
}

std::string DamageOf(const LHAFileHeader& header, const Decoded& decoded) {
  if (decoded.length != header.length) return "error: data damaged or cut short";
  return "CRC error";
}

// LHARK (its "OS" a blank) wrote -lh7- in a coding of its own, which the reader's -lh7-
// decoder would call damaged.
bool KnownMethod(LHAFileHeader& header) {
  constexpr uint8_t kLhark = ' ';
  if (header.os_type == kLhark && std::strcmp(header.compress_method, "-lh7-") == 0) return false;
  return lha_decoder_for_name(header.compress_method) != nullptr;
}

// The name as listed, "/" between directories.
std::string ListedName(const LHAFileHeader& header) {
  return HostText(RawName(header), header.os_type == LHA_OS_TYPE_UNIX);
}

int ListJson(Archive& archive) {
  while (LHAFileHeader* header = archive.Next()) {
    tools::ListedMember member{ListedName(*header), header->length, header->compressed_length,
                               static_cast<int64_t>(header->timestamp), Visible(header->compress_method),
                               header->crc, 4, IsDirectory(*header)};
    std::fputs(tools::JsonLine(member).c_str(), stdout);
  }
  return archive.EndsDamaged() ? 1 : 0;
}

int List(Archive& archive) {
  std::printf(" Name                      Original   Packed  Ratio   Date     Time    Method CRC\n");
  std::printf(" ------------------------ --------- -------- ------ -------- -------- ------ ----\n");
  uint64_t total_length = 0, total_packed = 0;
  int count = 0;
  while (LHAFileHeader* header = archive.Next()) {
    std::time_t when = header->timestamp;
    char date[32] = "";
    std::strftime(date, sizeof date, "%y-%m-%d %H:%M:%S", std::localtime(&when));
    double ratio = header->length ? 100.0 * header->compressed_length / header->length : 0.0;
    std::printf(" %-24s %9zu %8zu %5.1f%% %s %-6s %04X\n", ShownRaw(*header).c_str(),
                header->length, header->compressed_length, ratio, date,
                Visible(header->compress_method).c_str(), header->crc);
    total_length += header->length;
    total_packed += header->compressed_length;
    ++count;
  }
  std::printf(" ------------------------ --------- -------- ------\n");
  double ratio = total_length ? 100.0 * total_packed / total_length : 0.0;
  std::printf(" %4d files                %9" PRIu64 " %8" PRIu64 " %5.1f%%\n", count, total_length,
              total_packed, ratio);
  if (archive.EndsDamaged()) {
    std::printf(" error: damaged header, the members after it cannot be read\n");
    return 1;
  }
  return 0;
}

int Test(Archive& archive) {
  int count = 0, damaged = 0, unchecked = 0, clashes = 0;
  members::NameClashes names;
  std::vector<std::string> shown;  // every member's name, by number
  while (LHAFileHeader* header = archive.Next()) {
    shown.push_back(ShownRaw(*header));
    const std::optional<size_t> clash = names.Add(shown.back(), IsDirectory(*header));
    clashes += clash.has_value();
    auto report_clash = [&] {
      if (clash) std::printf(" warning: name clash on DOS: %s and %s\n", shown[*clash].c_str(), shown.back().c_str());
    };
    if (IsDirectory(*header)) {
      report_clash();
      continue;
    }
    ++count;
    std::string verdict = "OK";
    // A method the decoders do not know may hold sound data: not checked, not damaged.
    if (!KnownMethod(*header)) {
      verdict = "not checked: unknown method " + Visible(header->compress_method);
      ++unchecked;
    } else if (Decoded decoded = Decode(archive, *header, -1); !Intact(*header, decoded)) {
      verdict = DamageOf(*header, decoded);
      ++damaged;
    }
    std::printf(" Testing  %-24s %s\n", shown.back().c_str(), verdict.c_str());
    report_clash();
  }
  if (archive.EndsDamaged()) {
    std::printf(" error: damaged header, the members after it cannot be read\n");
    ++damaged;
  }
  tools::PrintTestSummary(count, damaged, unchecked, clashes);
  return damaged || unchecked || clashes ? 1 : 0;
}

// Sum of the declared sizes of the members named (every one when none is), read from the
// headers alone.
uint64_t DeclaredSize(const fs::path& path, const std::vector<std::string>& names) {
  uint64_t total = 0;
  if (auto archive = Archive::Open(path))
    while (LHAFileHeader* header = archive->Next())
      if (tools::Selected(ListedName(*header), names)) total += header->length;
  return total;
}

void SetTime(int fd, unsigned int timestamp) {
  struct timespec times[2] = {{static_cast<time_t>(timestamp), 0},
                              {static_cast<time_t>(timestamp), 0}};
  futimens(fd, times);
}

struct ExtractRequest {
  bool with_paths = false;
  std::vector<std::string> names;  // every member when empty
  members::Existing existing = members::Existing::kKeep;
};

int Extract(Archive& archive, SafeTree& tree, const ExtractRequest& request) {
  const bool with_paths = request.with_paths;
  bool failed = false;
  bool no_space = false;  // a member failed for want of space: what the caller is told
  int chosen = 0;
  struct DatedDir {
    std::vector<std::string> parts;
    unsigned int timestamp;
  };
  std::vector<DatedDir> dirs;
  members::NameClashes placed_names;
  std::vector<std::string> shown;  // the files taken so far, by their number there
  while (LHAFileHeader* header = archive.Next()) {
    if (!tools::Selected(ListedName(*header), request.names)) continue;
    ++chosen;
    auto parts_or_why = HostParts(RawName(*header), header->os_type == LHA_OS_TYPE_UNIX);
    std::string refusal;
    if (!parts_or_why) refusal = parts_or_why.message();
    else if (header->symlink_target) refusal = "a link";
    if (!refusal.empty()) {
      std::printf(" Refused  %-24s %s\n", ShownRaw(*header).c_str(), refusal.c_str());
      failed = true;
      continue;
    }
    std::vector<std::string> parts = std::move(*parts_or_why);
    if (IsDirectory(*header)) {
      if (!with_paths) continue;
      Opened dir = tree.Directory(parts);
      if (!dir) {
        std::printf(" Skipped  %-24s %s\n", Shown(parts).c_str(), dir.message().c_str());
        failed = true;
      } else {
        dirs.push_back({parts, header->timestamp});
      }
      continue;
    }
    if (!with_paths) parts = {parts.back()};
    // A member that lands where one extracted before it went would replace it or be lost:
    // on DOS the two names are one file.
    shown.push_back(Shown(parts));
    if (const std::optional<size_t> earlier = placed_names.Add(shown.back(), false)) {
      std::printf(" Skipped  %-24s name clash on DOS with %s\n", shown.back().c_str(), shown[*earlier].c_str());
      failed = true;
      continue;
    }
    if (!KnownMethod(*header)) {
      std::printf(" Skipped  %-24s error: unknown method %s\n", Shown(parts).c_str(),
                  Visible(header->compress_method).c_str());
      failed = true;
      continue;
    }
    mode_t mode = LHA_FILE_HAVE_EXTRA(header, LHA_FILE_UNIX_PERMS) ? header->unix_perms : 0666;
    members::Placed placed = members::PlaceFile(tree, parts, mode, request.existing);
    if (placed.kept) {
      std::printf(" Exists, not overwritten: %s\n", Shown(parts).c_str());
      if (request.existing == members::Existing::kKeepAsError) failed = true;
      continue;
    }
    Opened& file = placed.file;
    if (!file) {
      std::printf(" Skipped  %-24s %s\n", Shown(parts).c_str(), file.message().c_str());
      failed = true;
      continue;
    }
    Decoded decoded = Decode(archive, *header, file->get());
    SetTime(file->get(), header->timestamp);
    // The close can be the first to hear of a full disk or a lost network file system.
    if (!file->Close() && !decoded.write_error) decoded.write_error = errno;
    no_space |= dos::IsNoSpace(decoded.write_error);
    std::string problem = decoded.write_error ? "write error: " + dos::HostErrorText(decoded.write_error)
                          : !Intact(*header, decoded) ? DamageOf(*header, decoded)
                                                      : "";
    if (!problem.empty()) {
      tree.Remove(parts);
      std::printf(" Failed   %-24s %s\n", Shown(parts).c_str(), problem.c_str());
      failed = true;
      continue;
    }
    std::printf(" Extracted %s\n", Shown(parts).c_str());
  }
  // Last, as writing into a directory changes its time.
  for (const DatedDir& dir : dirs)
    if (Opened opened = tree.Directory(dir.parts)) SetTime(opened->get(), dir.timestamp);
  if (archive.EndsDamaged()) {
    std::printf(" error: damaged header, the members after it cannot be read\n");
    failed = true;
  }
  if (chosen == 0 && !request.names.empty()) {
    std::printf(" No member matches the names given\n");
    failed = true;
  }
  return no_space ? dos::kExitNoSpace : failed ? 1 : 0;
}

int Main(int argc, char** argv) {
  std::vector<std::string> args = tools::Arguments(argc, argv);
  if (tools::AsksForUsage(args)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  dos::Result<tools::ArchiverLine> line = tools::ParseArchiverLine(args, "xelvt", {"o", "n", "-json"});
  if (!line) {
    if (!line.message().empty()) std::printf("%s\n", line.message().c_str());
    std::fputs(kUsage, stdout);
    return 1;
  }
  const char command = line->command;
  const std::string& typed = line->operands[0];
  std::optional<dos::Machine> dos = tools::OpenMachine("lha");
  if (!dos) return 1;
  std::optional<fs::path> archive_path = tools::FindArchive(*dos, typed, ".LZH");
  if (!archive_path) {
    std::printf("Archive not found: %s\n", typed.c_str());
    return 1;
  }
  auto archive = Archive::Open(*archive_path);
  if (!archive) {
    std::printf("Cannot read %s\n", typed.c_str());
    return 1;
  }
  if (archive->NoHeader()) {
    std::printf(" error: %s is not an LHA archive (no member header found)\n", typed.c_str());
    return 1;
  }
  if (command == 'l' || command == 'v') return line->switches.count("-json") ? ListJson(*archive) : List(*archive);
  if (command == 't') return Test(*archive);

  tools::Destination destination =
      tools::SplitDestination(*dos, {line->operands.begin() + 1, line->operands.end()});
  const std::optional<fs::path> target = tools::TargetOf(*dos, destination);
  if (!target) return 1;
  if (!tools::RoomFor(DeclaredSize(*archive_path, destination.names), *target)) return dos::kExitNoSpace;
  Opened root = SafeTree::OpenRoot(*target);
  if (!root) {
    std::printf("Cannot open the target: %s\n", root.message().c_str());
    return 1;
  }
  SafeTree tree(std::move(*root));
  ExtractRequest request{command == 'x', std::move(destination.names),
                         line->switches.count("o")   ? members::Existing::kOverwrite
                         : line->switches.count("n") ? members::Existing::kKeepAsError
                                                     : members::Existing::kKeep};
  return Extract(*archive, tree, request);
}

}  // namespace
}  // namespace zipnav::lha

int main(int argc, char** argv) { return zipnav::lha::Main(argc, argv); }
