#include "oldarchive/archive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <vector>

#include "members/member_name.h"
#include "members/name_clashes.h"
#include "platform/dos/host_file.h"
#include "toolcli/toolcli.h"
#include "toolcli/machine_listing.h"
#include "toolcli/toolcli.h"

namespace zipnav::oldarchive {

namespace {

bool HasControlBytes(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// A Unix archiver's name keeps its bytes when it is UTF-8; control bytes never reach a
// host name or a terminal, so such a name goes through CP437, which shows them as glyphs.
bool KeepsUtf8(const Member& member) {
  return member.unix_host && !HasControlBytes(member.raw_name);
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : "\\") + part;
  return out;
}

class FileSink : public Sink {
 public:
  explicit FileSink(int fd) : fd_(fd) {}
  bool Write(std::span<const uint8_t> bytes) override {
    if (dos::WriteAll(fd_, bytes.data(), bytes.size())) return true;
    error_ = errno;
    return false;
  }
  int error() const { return error_; }  // errno of the write that failed, or 0

 private:
  int fd_;
  int error_ = 0;
};

class NullSink : public Sink {
 public:
  bool Write(std::span<const uint8_t>) override { return true; }
};

void SetTime(int fd, int64_t when) {
  struct timespec times[2] = {{static_cast<time_t>(when), 0}, {static_cast<time_t>(when), 0}};
  futimens(fd, times);
}

void ReportDamage(const Archive& archive, Outcome& outcome) {
  if (std::string damage = archive.Damage(); !damage.empty()) {
    std::printf(" error: %s\n", damage.c_str());
    ++outcome.damaged;
  }
}

}  // namespace

dos::Result<void> DecodeVerdict(Result decoded, const Window& window, const Member& member,
                                uint32_t crc) {
  if (decoded == Result::kWriteFailed) return dos::Failure{std::string(kWriteError)};
  if (decoded == Result::kCorrupt || window.Produced() != member.original_size)
    return dos::Failure{"data damaged or cut short"};
  if (crc != member.crc) return dos::Failure{"CRC error"};
  return {};
}

std::string ShownName(const Member& member) {
  std::string shown = members::HostText(member.raw_name, KeepsUtf8(member));
  for (char& c : shown)
    if (c == '/') c = '\\';
  return shown;
}

Outcome Test(Archive& archive) {
  Outcome outcome;
  NullSink sink;
  members::NameClashes names;
  std::vector<std::string> shown;  // every member's name, by number
  while (const Member* member = archive.Next()) {
    shown.push_back(ShownName(*member));
    const std::optional<size_t> clash = names.Add(shown.back(), member->directory);
    outcome.clashes += clash.has_value();
    auto report_clash = [&] {
      if (clash) std::printf(" warning: name clash on DOS: %s and %s\n", shown[*clash].c_str(), shown.back().c_str());
    };
    if (member->directory) {
      report_clash();
      continue;
    }
    ++outcome.members;
    std::string verdict;
    if (!member->refusal.empty()) {
      verdict = "not checked: " + member->refusal;
      ++outcome.not_unpacked;
    } else if (const dos::Result<void> unpacked = archive.Unpack(sink); !unpacked) {
      verdict = "error: " + unpacked.message();
      ++outcome.damaged;
    }
    std::printf(" Testing  %-24s %s\n", shown.back().c_str(), verdict.empty() ? "OK" : verdict.c_str());
    report_clash();
  }
  ReportDamage(archive, outcome);
  tools::PrintTestSummary(outcome.members, outcome.damaged, outcome.not_unpacked, outcome.clashes);
  return outcome;
}

namespace {

std::string ListedName(const Member& member) {
  std::string listed = ShownName(member);
  for (char& c : listed)
    if (c == '\\') c = '/';
  return listed;
}

}  // namespace

members::Existing ExistingFrom(const std::set<std::string>& switches) {
  if (switches.count("o")) return members::Existing::kOverwrite;
  if (switches.count("n")) return members::Existing::kKeepAsError;
  return members::Existing::kKeep;
}

bool ListJson(Archive& archive, int crc_digits) {
  while (const Member* member = archive.Next()) {
    tools::ListedMember listed{ListedName(*member), member->original_size, member->packed_size,
                               member->mtime, member->method, member->crc, crc_digits,
                               member->directory};
    std::fputs(tools::JsonLine(listed).c_str(), stdout);
  }
  return archive.Damage().empty();
}

Outcome Extract(Archive& archive, members::SafeTree& tree, const ExtractRequest& request) {
  const bool with_paths = request.with_paths;
  Outcome outcome;
  int chosen = 0;
  struct DatedDir {
    std::vector<std::string> parts;
    int64_t when;
  };
  std::vector<DatedDir> dirs;
  members::NameClashes placed_names;
  std::vector<std::string> shown;  // the files taken so far, by their number there
  while (const Member* member = archive.Next()) {
    if (!tools::Selected(ShownName(*member), request.names)) continue;
    ++chosen;
    auto parts_or_why = members::HostParts(member->raw_name, KeepsUtf8(*member));
    if (!parts_or_why) {
      std::printf(" Refused  %-24s %s\n", ShownName(*member).c_str(),
                  parts_or_why.message().c_str());
      ++outcome.not_unpacked;
      continue;
    }
    std::vector<std::string> parts = std::move(*parts_or_why);
    if (member->directory) {
      if (!with_paths) continue;
      members::Opened dir = tree.Directory(parts);
      if (!dir) {
        std::printf(" Skipped  %-24s %s\n", Joined(parts).c_str(), dir.message().c_str());
        ++outcome.not_unpacked;
      } else {
        dirs.push_back({parts, member->mtime});
      }
      continue;
    }
    ++outcome.members;
    if (!with_paths) parts = {parts.back()};
    // A member that lands where one extracted before it went would replace it or be lost:
    // on DOS the two names are one file.
    shown.push_back(Joined(parts));
    if (const std::optional<size_t> earlier = placed_names.Add(shown.back(), false)) {
      std::printf(" Skipped  %-24s name clash on DOS with %s\n", shown.back().c_str(), shown[*earlier].c_str());
      ++outcome.not_unpacked;
      continue;
    }
    if (!member->refusal.empty()) {
      std::printf(" Skipped  %-24s not extracted: %s\n", Joined(parts).c_str(),
                  member->refusal.c_str());
      ++outcome.not_unpacked;
      continue;
    }
    members::Placed placed = members::PlaceFile(tree, parts, 0666, request.existing);
    if (placed.kept) {
      std::printf(" Exists, not overwritten: %s\n", Joined(parts).c_str());
      ++outcome.kept;
      if (request.existing == members::Existing::kKeepAsError) ++outcome.not_unpacked;
      continue;
    }
    members::Opened& file = placed.file;
    if (!file) {
      std::printf(" Skipped  %-24s %s\n", Joined(parts).c_str(), file.message().c_str());
      ++outcome.not_unpacked;
      continue;
    }
    FileSink sink(file->get());
    const dos::Result<void> unpacked = archive.Unpack(sink);
    std::string problem = unpacked ? std::string() : unpacked.message();
    SetTime(file->get(), member->mtime);
    // The close can be the first to hear of a full disk or a lost network file system.
    int write_error = sink.error();
    if (!file->Close() && problem.empty()) {
      problem = kWriteError;
      write_error = errno;
    }
    if (!problem.empty()) {
      tree.Remove(parts);
      const bool written = problem == kWriteError;
      // A write that failed says why: a full disk as "Not enough disk space".
      if (written && write_error) problem = "write error: " + dos::HostErrorText(write_error);
      std::printf(" Failed   %-24s error: %s\n", Joined(parts).c_str(), problem.c_str());
      if (written) outcome.write_failed = true;
      else ++outcome.damaged;
      continue;
    }
    std::printf(" Extracted %s\n", Joined(parts).c_str());
  }
  // Last, as writing into a directory changes its time.
  for (const DatedDir& dir : dirs)
    if (members::Opened opened = tree.Directory(dir.parts)) SetTime(opened->get(), dir.when);
  ReportDamage(archive, outcome);
  if (chosen == 0 && !request.names.empty()) {
    std::printf(" No member matches the names given\n");
    ++outcome.not_unpacked;
  }
  return outcome;
}

int64_t DosTimeToUnix(uint32_t dos_time) {
  std::tm tm{};
  tm.tm_year = static_cast<int>((dos_time >> 25) & 0x7F) + 80;
  tm.tm_mon = static_cast<int>((dos_time >> 21) & 0x0F) - 1;
  tm.tm_mday = static_cast<int>((dos_time >> 16) & 0x1F);
  tm.tm_hour = static_cast<int>((dos_time >> 11) & 0x1F);
  tm.tm_min = static_cast<int>((dos_time >> 5) & 0x3F);
  tm.tm_sec = static_cast<int>(dos_time & 0x1F) * 2;
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm));
}

std::string TimeText(int64_t mtime) {
  const std::time_t when = static_cast<std::time_t>(mtime);
  std::tm tm{};
  char text[32] = "";
  if (localtime_r(&when, &tm)) std::strftime(text, sizeof text, "%y-%m-%d %H:%M:%S", &tm);
  return text;
}

}  // namespace zipnav::oldarchive
