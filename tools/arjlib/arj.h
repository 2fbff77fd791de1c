// Reading an ARJ archive: the main header, then each local header and its data. Every
// header's CRC-32 is checked; a multi-volume archive is refused whole, a garbled
// (password) member or an unknown method is refused per member.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "oldarchive/archive.h"
#include "platform/dos/host_file.h"
#include "platform/dos/result.h"

namespace zipnav::arj {

class ArjArchive : public oldarchive::Archive {
 public:
  // Why not when the file cannot be read (the only failure with the host's errno as its
  // code) or is no single-volume ARJ archive.
  static dos::Result<std::unique_ptr<ArjArchive>> Open(const std::filesystem::path& path);

  const oldarchive::Member* Next() override;
  dos::Result<void> Unpack(oldarchive::Sink& sink) override;
  std::string Damage() const override { return damage_; }

  // The archive's own name and comment from the main header.
  const std::string& Comment() const { return comment_; }
  static constexpr uint8_t kGarbledFlag = 0x01;
  static constexpr uint8_t kVolumeFlag = 0x04;
  static constexpr uint8_t kExtFileFlag = 0x08;

 private:
  struct Header {
    std::string basic;  // from first_hdr_size to the end of the comment
    bool end = false;
  };
  ArjArchive() = default;
  // One header at the current position; false (damage_ set) when it is not whole.
  bool ReadHeader(Header& header);

  dos::HostStream file_;
  std::string comment_;
  std::string damage_;
  oldarchive::Member member_;
  int method_ = 0;
  off_t data_start_ = 0;
  bool unpacked_ = false;
  bool ended_ = false;
};

}  // namespace zipnav::arj
