#pragma once
// An archive opened with libzip: its members as they are stored, and its comment byte for
// byte. Trailing bytes after the end record (download padding) are accepted.
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/result.h"
#include "ziplib/names.h"

namespace zipnav::ziplib {

struct Member {
  zip_uint64_t index = 0;
  StoredName stored;
  std::string name;  // host form
  uint64_t size = 0;
  uint64_t packed_size = 0;
  uint16_t method = 0;
  uint32_t crc = 0;
  time_t mtime = 0;
  bool encrypted = false;
  bool directory = false;
  bool symlink = false;
  uint32_t unix_mode = 0;  // permission bits when the maker was Unix, else 0
};

struct ZipCloser {
  void operator()(zip_t* zip) const { zip_discard(zip); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

class Archive {
 public:
  // Opens an existing archive for reading (and for changes, when libzip is to write it).
  static dos::Result<Archive> Open(const std::filesystem::path& path, int flags = ZIP_RDONLY);

  // Null for a default-built archive, or once released.
  zip_t* zip() const { return zip_.get(); }
  // Releases the handle to a caller that closes it (zip_close) itself.
  zip_t* release() { return zip_.release(); }
  const std::vector<Member>& members() const { return members_; }
  const std::string& comment() const { return comment_; }  // raw bytes

 private:
  ZipHandle zip_;
  std::vector<Member> members_;
  std::string comment_;
};

// Describes a libzip error code in a few words.
std::string ZipErrorText(int code);

}  // namespace zipnav::ziplib
