// Reading an ARC archive (or a PAK archive, the same layout): each member behind a 0x1A
// mark, its header, its data; a mark with method 0 ends the archive. A member of a method
// we do not know is refused on its own and skipped by its size.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "oldarchive/archive.h"
#include "platform/dos/host_file.h"
#include "platform/dos/result.h"

namespace zipnav::arc {

class ArcArchive : public oldarchive::Archive {
 public:
  // Why not when the file cannot be read or does not start as an ARC archive.
  static dos::Result<std::unique_ptr<ArcArchive>> Open(const std::filesystem::path& path);

  const oldarchive::Member* Next() override;
  dos::Result<void> Unpack(oldarchive::Sink& sink) override;
  std::string Damage() const override { return damage_; }

 private:
  ArcArchive() = default;

  dos::HostStream file_;
  std::string damage_;
  oldarchive::Member member_;
  int method_ = 0;
  off_t data_start_ = 0;
  bool unpacked_ = false;
  bool ended_ = false;
};

}  // namespace zipnav::arc
