#include "pkunzip/listing.h"

#include <cstdio>
#include <ctime>
#include <span>
#include <string_view>

#include "tools/toolcli/machine_listing.h"
#include "ziplib/archive.h"
#include "ziplib/decode.h"
#include "ziplib/mapped_file.h"
#include "ziplib/names.h"
#include "ziplib/report.h"
#include "ziplib/structure.h"
#include "ziplib/zip_format.h"

namespace zipnav::pkunzip {

namespace {

// What a line shows of a member, from either reading of the directory.
struct Listed {
  uint64_t size = 0, packed = 0;
  uint16_t method = 0;
  uint32_t crc = 0;
  time_t mtime = 0;
  std::string name;  // host form
};

// A listing line is built by hand: printf's parsing was most of the time of a long listing.
void AppendNumber(std::string& out, uint64_t value, size_t width, char fill = ' ') {
  char digits[20];
  size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value);
  if (n < width) out.append(width - n, fill);
  while (n) out += digits[--n];
}

void AppendHex(std::string& out, uint32_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int shift = 28; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

std::string Ratio(uint64_t size, uint64_t packed) {
  if (size == 0) return "  0%";
  // In 128 bits: a size near 2^64 times 100 must not wrap. Stored data grown by headers
  // saves nothing.
  using Wide = unsigned __int128;
  const Wide kept = (static_cast<Wide>(packed) * 100 + size / 2) / size;
  std::string ratio;
  AppendNumber(ratio, kept >= 100 ? 0 : 100 - static_cast<uint64_t>(kept), 3);
  return ratio + "%";
}

// A size right-aligned in width columns; one too wide for them is shown in K, M, G, T, P or
// E (units of 1024) so the columns after it stay in place.
std::string SizeColumn(uint64_t size, size_t width) {
  std::string digits = std::to_string(size);
  for (const char* unit = "KMGTPE"; digits.size() > width && *unit; ++unit) {
    size /= 1024;
    digits = std::to_string(size) + *unit;
  }
  if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

std::string ListLine(const Listed& m) {
  struct tm t {};
  localtime_r(&m.mtime, &t);
  std::string line;
  line.reserve(96 + m.name.size());
  line += SizeColumn(m.size, 10);
  line += "  ";
  std::string method = ziplib::MethodName(m.method);
  line += method;
  if (method.size() < 8) line.append(8 - method.size(), ' ');
  line += "  ";
  line += SizeColumn(m.packed, 8);
  line += "  ";
  std::string ratio = Ratio(m.size, m.packed);
  if (ratio.size() < 5) line.append(5 - ratio.size(), ' ');
  line += ratio;
  line += "  ";
  AppendNumber(line, static_cast<uint64_t>(t.tm_mon + 1), 2, '0');
  line += '-';
  AppendNumber(line, static_cast<uint64_t>(t.tm_mday), 2, '0');
  line += '-';
  AppendNumber(line, static_cast<uint64_t>(t.tm_year % 100), 2, '0');
  line += "  ";
  AppendNumber(line, static_cast<uint64_t>(t.tm_hour), 2, '0');
  line += ':';
  AppendNumber(line, static_cast<uint64_t>(t.tm_min), 2, '0');
  line += "  ";
  AppendHex(line, m.crc);
  line += "  ";
  line += ziplib::ReportName(m.name);
  return line;
}

// A DOS date and time read as libzip reads them, so that both readings list the same: the
// fields as they stand (mktime settles those out of range), local time, DST found by mktime.
time_t DosTime(uint16_t time, uint16_t date) {
  struct tm t {};
  t.tm_isdst = -1;
  t.tm_year = ((date >> 9) & 127) + 80;
  t.tm_mon = ((date >> 5) & 15) - 1;
  t.tm_mday = date & 31;
  t.tm_hour = (time >> 11) & 31;
  t.tm_min = (time >> 5) & 63;
  t.tm_sec = (time << 1) & 62;
  return mktime(&t);
}

Listed FromDirectory(const ziplib::DirectoryEntry& e) {
  return {e.size, e.packed, e.method, e.crc, DosTime(e.dos_time, e.dos_date),
          ziplib::HostName({e.name, e.utf8})};
}

Listed FromLibzip(const ziplib::Member& m) { return {m.size, m.packed_size, m.method, m.crc, m.mtime, m.name}; }

// The report, written once a first page of it is in, then in large pieces. Until then it
// can still be taken back: a directory found unreadable early reports only that.
class Report {
 public:
  void Line(std::string_view text = {}) {
    pending_ += text;
    pending_ += "\r\n";
    if ((!written_ && ++lines_ >= kFirstPageLines) || pending_.size() >= kPieceBytes) Write();
  }
  void Write() {
    ziplib::Print(pending_);
    std::fflush(stdout);
    pending_.clear();
    written_ = true;
  }
  // Drops the report when none of it is out yet; false (and nothing dropped) when part is.
  bool TakeBack() {
    if (written_) return false;
    pending_.clear();
    lines_ = 0;
    return true;
  }

 private:
  // More than a screen of lines, so the first piece fills a viewer's page.
  static constexpr size_t kFirstPageLines = 30;
  static constexpr size_t kPieceBytes = 64 << 10;
  std::string pending_;
  size_t lines_ = 0;
  bool written_ = false;
};

void Header(Report& report, const std::string& shown) {
  report.Line("Searching ZIP: " + shown);
  report.Line();
  report.Line("    Length  Method        Size  Ratio    Date     Time    CRC-32  Name");
  report.Line("  --------  --------  --------  -----  --------  -----  --------  ----");
}

struct Totals {
  uint64_t size = 0, packed = 0, count = 0;
  // Totals of sizes near 2^64 stop at the largest figure rather than wrap.
  void Add(const Listed& m) {
    size = size > UINT64_MAX - m.size ? UINT64_MAX : size + m.size;
    packed = packed > UINT64_MAX - m.packed ? UINT64_MAX : packed + m.packed;
    ++count;
  }
};

// The members as the directory itself describes them, in its order, as long as it says all
// libzip would about them; whole when that holds to the directory's end. Nothing is listed
// from a directory whose end records libzip would read another way.
struct OwnReading {
  bool headed = false;
  bool whole = false;
  bool cut = false;  // the file was cut short while it was read
  std::string comment;
};

OwnReading ListFromDirectory(const std::filesystem::path& path, const std::string& shown, Report& report,
                             Totals& totals) {
  OwnReading reading;
  const ziplib::MappedFile file(path);
  const std::span<const uint8_t> bytes = file.bytes();
  const dos::Result<ziplib::DirectoryPlace> place = ziplib::LocateDirectory(bytes);
  reading.cut = !file.intact();
  if (!place || !place->plain || reading.cut) return reading;
  Header(report, shown);
  reading.headed = true;
  size_t at = place->offset;
  ziplib::DirectoryEntry entry;
  while (totals.count < place->count) {
    const size_t next = ziplib::CentralEntryEnd(bytes, at, place->limit);
    if (!next || !ziplib::ReadCentralEntry(bytes, at, entry)) {
      reading.cut = !file.intact();
      return reading;
    }
    const Listed listed = FromDirectory(entry);
    report.Line(ListLine(listed));
    totals.Add(listed);
    at = next;
  }
  reading.cut = !file.intact();
  if (at != place->limit || reading.cut) return reading;
  reading.whole = true;
  const size_t comment_at = place->end_at + ziplib::zip::kEndSize;
  reading.comment.assign(reinterpret_cast<const char*>(bytes.data() + comment_at), bytes.size() - comment_at);
  return reading;
}

void Footer(Report& report, const Totals& totals, const std::string& comment) {
  report.Line("  --------            --------  -----                             ----");
  std::string line = SizeColumn(totals.size, 10) + "            " + SizeColumn(totals.packed, 8) + "  ";
  const std::string ratio = Ratio(totals.size, totals.packed);
  if (ratio.size() < 5) line.append(5 - ratio.size(), ' ');
  line += ratio + "                             " + std::to_string(totals.count);
  report.Line(line);
  if (!comment.empty()) {
    report.Line();
    report.Line(comment);
  }
}

}  // namespace

int ListArchive(const std::filesystem::path& path, const std::string& shown) {
  Report report;
  Totals totals;
  OwnReading own = ListFromDirectory(path, shown, report, totals);
  if (own.whole) {
    // The directory read whole by the rules that make it plain: the structure check would
    // find nothing wrong with the directory itself.
    Footer(report, totals, own.comment);
    report.Write();
    return 0;
  }
  if (own.cut) {
    if (!report.TakeBack()) report.Line();
    report.Line("error: cannot read " + shown + " (" + ziplib::kCutShort + ")");
    report.Write();
    return 1;
  }
  // The rest through libzip, which lists the members read so far the same way.
  ziplib::Structure structure = ziplib::CheckStructure(path);
  dos::Result<ziplib::Archive> opened = ziplib::Archive::Open(path);
  if (!opened) {
    const bool whole_report = report.TakeBack();
    if (!whole_report) report.Line();
    report.Line("error: cannot read " + shown + " (" + opened.message() + ")");
    report.Write();
    return 1;
  }
  const ziplib::Archive& archive = *opened;
  if (!own.headed) Header(report, shown);
  for (size_t i = totals.count; i < archive.members().size(); ++i) {
    const Listed listed = FromLibzip(archive.members()[i]);
    report.Line(ListLine(listed));
    totals.Add(listed);
  }
  Footer(report, totals, archive.comment());
  ziplib::CompareWithLibzip(structure, archive.members().size());
  if (!structure.archive_problem.empty()) report.Line("error: " + structure.archive_problem);
  report.Write();
  return structure.archive_problem.empty() ? 0 : 1;
}

int ListArchiveJson(const std::filesystem::path& path, const std::string& shown) {
  dos::Result<ziplib::Archive> opened = ziplib::Archive::Open(path);
  if (!opened) {
    ziplib::PrintLine("error: cannot read " + shown + " (" + opened.message() + ")");
    return 1;
  }
  std::string out;
  for (const ziplib::Member& m : opened->members()) {
    std::string name = m.name;
    if (m.directory && name.ends_with('/')) name.pop_back();
    out += tools::JsonLine({name, m.size, m.packed_size, static_cast<int64_t>(m.mtime),
                            ziplib::MethodName(m.method), m.crc, 8, m.directory});
  }
  ziplib::Print(out);
  return 0;
}

}  // namespace zipnav::pkunzip
