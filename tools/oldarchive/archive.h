// One member of an ARJ or ARC archive as the tools see it, the reader each format gives,
// and the test and extract steps they share.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "members/existing_file.h"
#include "members/safe_tree.h"
#include "oldarchive/stream.h"
#include "platform/dos/result.h"

namespace zipnav::oldarchive {

// What Unpack answers when the sink could not keep the bytes.
inline constexpr std::string_view kWriteError = "write error, disk full?";

struct Member {
  std::string raw_name;     // stored bytes, "\" or "/" between parts
  bool unix_host = false;   // made on Unix: the name may be UTF-8
  bool directory = false;
  int64_t mtime = 0;        // seconds since the epoch
  uint64_t original_size = 0;
  uint64_t packed_size = 0;
  std::string method;       // as a listing shows it
  uint32_t crc = 0;
  std::string refusal;      // why it cannot be unpacked ("garbled", "unknown method 10")
};

// What Unpack answers once its decoder has ended: the write error, then damage (the codes
// were not valid or fewer than the declared bytes came out), then a CRC mismatch.
dos::Result<void> DecodeVerdict(Result decoded, const Window& window, const Member& member,
                                uint32_t crc);

class Archive {
 public:
  virtual ~Archive() = default;
  // The next member, or nullptr at the end of the archive (or at damage, see Damage).
  virtual const Member* Next() = 0;
  // Decodes the current member into sink and checks its CRC; fails with what is wrong
  // (kWriteError when the sink refused). Once per member, after Next.
  virtual dos::Result<void> Unpack(Sink& sink) = 0;
  // After Next gave nullptr: "" at a proper end, otherwise why the members after it cannot
  // be read.
  virtual std::string Damage() const = 0;
};

// The stored name for messages and listings, "\" between parts, control bytes visible.
std::string ShownName(const Member& member);

struct Outcome {
  int members = 0;
  int kept = 0;         // already there, not overwritten
  int damaged = 0;      // failed their check, or the archive stopped at damage
  int not_unpacked = 0; // refused (garbled, unknown method, unsafe name, no room)
  int clashes = 0;      // sound, but extraction on DOS puts them where an earlier member is
  bool write_failed = false;
};

// " Testing  NAME  OK" per member, a warning for each name clash on DOS, the damage and a
// summary line; the counts. A member that cannot be unpacked is not checked, not damaged.
Outcome Test(Archive& archive);
struct ExtractRequest {
  bool with_paths = false;
  std::vector<std::string> names;  // the members to extract, as listed; every one when empty
  members::Existing existing = members::Existing::kKeep;
};
// The members asked for below the tree's root (with their stored directories, or flat),
// dated; a member that fails its check is removed again. Names that match no member count
// as not unpacked.
Outcome Extract(Archive& archive, members::SafeTree& tree, const ExtractRequest& request);

// -o overwrites, -n keeps as a failure, neither keeps an existing file quietly.
members::Existing ExistingFrom(const std::set<std::string>& switches);

// The listing in its machine form (tools/toolcli/machine_listing.h); false at damage.
bool ListJson(Archive& archive, int crc_digits);

// Seconds since the epoch of a packed DOS date and time, read as local time.
int64_t DosTimeToUnix(uint32_t dos_time);
// "YY-MM-DD HH:MM:SS" in local time.
std::string TimeText(int64_t mtime);

}  // namespace zipnav::oldarchive
