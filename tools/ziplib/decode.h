#pragma once
// Decoding members and checking them (size and CRC-32). Members that fit a bounded buffer
// are decoded in memory with libdeflate; bigger ones are streamed through zlib.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ziplib/archive.h"

namespace zipnav::ziplib {

struct Check {
  enum Outcome { kOk, kDamaged, kUnsupported } outcome = kOk;
  std::string text;  // what is wrong, in a few words
  bool ok() const { return outcome == kOk; }
};

// Receives decoded bytes; returns false to stop (a failed write).
using Sink = std::function<bool(const uint8_t* data, size_t size)>;

constexpr uint64_t kInMemoryLimit = uint64_t{64} << 20;
bool FitsInMemory(const Member& member);
// The most a streamed check holds in its own buffers (read and inflate buffers, zlib's state).
constexpr uint64_t kStreamBytes = uint64_t{1} << 20;

// The method's name as a listing shows it.
std::string MethodName(uint16_t method);

// Reads a member's stored bytes as they are in the archive.
Check ReadPacked(zip_t* zip, const Member& member, std::vector<uint8_t>& packed);
// Decodes stored bytes in memory; out may be null when only the check is wanted (the decoded
// bytes are then held only until it returns).
Check DecodePacked(const Member& member, std::span<const uint8_t> packed,
                   std::vector<uint8_t>* out);
// Decodes a Shrunk, Reduced or Imploded member; flags are the general purpose flags when
// known (they choose Implode's variant).
Check DecodeOld(const Member& member, std::span<const uint8_t> packed,
                std::vector<uint8_t>& out, std::optional<uint16_t> flags = std::nullopt);
// Passes the whole decoded member to sink, in memory or streamed, checking it.
Check DecodeMember(zip_t* zip, const Member& member, const Sink& sink);
// The same, always streamed within kStreamBytes; old methods, which decode only in memory,
// are reported as too big to check.
Check StreamMember(zip_t* zip, const Member& member, const Sink& sink);
// Streams a stored or deflated member whose stored bytes start at data in the file fd,
// without libzip (safe on many threads at once).
Check StreamFromFile(int fd, uint64_t data, const Member& member, const Sink& sink);

}  // namespace zipnav::ziplib
