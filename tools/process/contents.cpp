#include "tools/process/contents.h"

#include <lhasa.h>

#include <cstdio>

#include "arclib/arc.h"
#include "arjlib/arj.h"
#include "platform/dos/cp437.h"
#include "tools/toolcli/toolcli.h"
#include "ziplib/archive.h"
#include "ziplib/decode.h"

namespace zipnav::process {

namespace fs = std::filesystem;

namespace {

std::string Hex(uint32_t value, int digits) {
  char text[12];
  std::snprintf(text, sizeof text, "%0*x", digits, value);
  return text;
}

void ReadZip(const fs::path& archive, ArchiveContents& contents) {
  dos::Result<ziplib::Archive> opened = ziplib::Archive::Open(archive);
  if (!opened) {
    contents.problem = opened.message();
    return;
  }
  contents.comment = opened->comment();
  for (const ziplib::Member& m : opened->members()) {
    const std::string name = m.stored.utf8 ? m.stored.bytes : Cp437ToUtf8(m.stored.bytes);
    contents.members.push_back({name, m.size, m.mtime, ziplib::MethodName(m.method), Hex(m.crc, 8), m.directory});
    if (m.directory || m.encrypted || !IsViewableTextName(name)) continue;
    TextMember text{name, {}, m.size > kViewableText};
    if (!text.too_large) {
      // The declared size may lie: the bound holds for what comes out.
      const ziplib::Check check = ziplib::DecodeMember(opened->zip(), m, [&](const uint8_t* data, size_t size) {
        if (text.text.size() + size > kViewableText) return text.too_large = true, false;
        text.text.append(reinterpret_cast<const char*>(data), size);
        return true;
      });
      if (!check.ok() && !text.too_large) continue;  // a damaged text is not shown
    }
    if (text.too_large) text.text.clear();
    contents.texts.push_back(std::move(text));
  }
}

void ReadLzh(const fs::path& archive, ArchiveContents& contents) {
  std::string path = archive.string();
  LHAInputStream* stream = lha_input_stream_from(path.data());
  LHAReader* reader = stream ? lha_reader_new(stream) : nullptr;
  if (!reader) {
    contents.problem = "the archive cannot be read";
  } else {
    lha_reader_set_dir_policy(reader, LHA_READER_DIR_PLAIN);
    while (LHAFileHeader* h = lha_reader_next_file(reader)) {
      std::string name = h->path ? h->path : "";
      if (h->filename) name += h->filename;
      const bool directory = std::string_view(h->compress_method) == "-lhd-";
      contents.members.push_back({Cp437ToUtf8(name), h->length, h->timestamp, h->compress_method,
                                  Hex(h->crc, 4), directory});
    }
  }
  if (reader) lha_reader_free(reader);
  if (stream) lha_input_stream_free(stream);
}

template <typename Format>
void ReadOld(const fs::path& archive, ArchiveContents& contents) {
  dos::Result<std::unique_ptr<Format>> opened = Format::Open(archive);
  if (!opened) {
    contents.problem = opened.message();
    return;
  }
  Format& format = **opened;
  if constexpr (std::is_same_v<Format, arj::ArjArchive>) contents.comment = format.Comment();
  while (const oldarchive::Member* m = format.Next())
    contents.members.push_back({Cp437ToUtf8(m->raw_name), m->original_size, m->mtime, m->method,
                                Hex(m->crc, 8), m->directory});
  contents.problem = format.Damage();
}

}  // namespace

bool IsViewableTextName(std::string_view name) {
  const size_t slash = name.find_last_of("/\\");
  const std::string base = tools::Upper(std::string(slash == std::string_view::npos ? name : name.substr(slash + 1)));
  const size_t dot = base.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : base.substr(dot + 1);
  return ext == "DIZ" || ext == "NFO" || ext == "TXT" || ext == "DOC" || base.starts_with("READ");
}

ArchiveContents ReadContents(const fs::path& archive, const std::string& type) {
  ArchiveContents contents;
  if (type == "zip") ReadZip(archive, contents);
  else if (type == "lzh") ReadLzh(archive, contents);
  else if (type == "arj") ReadOld<arj::ArjArchive>(archive, contents);
  else if (type == "arc") ReadOld<arc::ArcArchive>(archive, contents);
  return contents;
}

}  // namespace zipnav::process
