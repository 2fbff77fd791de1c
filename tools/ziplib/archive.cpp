#include "ziplib/archive.h"

#include <sys/stat.h>

#include <algorithm>

#include "ziplib/libzip_on_demand.h"

namespace zipnav::ziplib {

std::string ZipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

namespace {

Member ReadMember(zip_t* zip, zip_uint64_t index) {
  Member m;
  m.index = index;
  zip_stat_t st;
  zip_stat_init(&st);
  zip_stat_index(zip, index, ZIP_FL_ENC_RAW, &st);
  const char* raw = zip_get_name(zip, index, ZIP_FL_ENC_RAW);
  const char* strict = zip_get_name(zip, index, ZIP_FL_ENC_STRICT);
  m.stored.bytes = raw ? raw : "";
  // Strict decoding leaves the bytes as they are exactly when the UTF-8 flag is set (or the
  // name is plain ASCII, where the flag makes no difference).
  m.stored.utf8 = strict && m.stored.bytes == strict;
  m.name = HostName(m.stored);
  m.size = st.size;
  m.packed_size = st.comp_size;
  m.method = st.comp_method;
  m.crc = st.crc;
  m.mtime = st.mtime;
  m.encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
  m.directory = !m.stored.bytes.empty() &&
                (m.stored.bytes.back() == '/' || m.stored.bytes.back() == '\\');
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(zip, index, 0, &opsys, &attributes) == 0 &&
      opsys == ZIP_OPSYS_UNIX) {
    uint32_t mode = attributes >> 16;
    m.symlink = S_ISLNK(mode);
    if (S_ISDIR(mode)) m.directory = true;
    m.unix_mode = mode & 07777;
  }
  return m;
}

}  // namespace

dos::Result<Archive> Archive::Open(const std::filesystem::path& path, int flags) {
  if (dos::Result<void> loaded = LoadLibzip(); !loaded) return loaded.failure();
  int code = 0;
  zip_t* zip = zip_open(path.c_str(), flags, &code);
  if (!zip) return dos::Failure{ZipErrorText(code)};
  Archive archive;
  archive.zip_.reset(zip);
  zip_int64_t count = zip_get_num_entries(zip, 0);
  archive.members_.reserve(static_cast<size_t>(std::max<zip_int64_t>(count, 0)));
  for (zip_int64_t i = 0; i < count; ++i)
    archive.members_.push_back(ReadMember(zip, static_cast<zip_uint64_t>(i)));
  int length = 0;
  if (const char* comment = zip_get_archive_comment(zip, &length, ZIP_FL_ENC_RAW))
    archive.comment_.assign(comment, static_cast<size_t>(length));
  return archive;
}

}  // namespace zipnav::ziplib
