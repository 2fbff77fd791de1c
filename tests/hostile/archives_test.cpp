// Damaged and hostile archives through pkunzip and pkzipfix, each run under hard limits:
// every damage tests as "error", lists or refuses cleanly, extracts nothing outside the
// target and no half-written file, and pkzipfix keeps every intact member.
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <map>
#include <set>
#include <stdexcept>

#include "tests/hostile/guarded_run.h"
#include "tests/hostile/zip_layout.h"
#include "tests/support/headless.h"

namespace zipnav::test {
namespace {

const fs::path kSamples = fs::path(ZIPNAV_FIXTURES_DIR) / "hostile" / "samples";

// Gives the command's output and then its exit status as a last line: a command that prints "x"
// returns "x\nstatus 0", so one comparison checks both. In a pipeline the status, and the error
// output merged in, are those of the last command only.
std::string HostCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  out += "\nstatus " + std::to_string(WEXITSTATUS(pclose(pipe)));
  return out;
}

// The base sample and each member's contents as stored, read with Info-ZIP unzip.
struct Base {
  // The order of these fields matters: members are initialized as declared, so bytes is filled
  // before LayoutOf reads it, and both are ready when the constructor body runs.
  std::string bytes = ReadHostFile(kSamples / "base.zip");
  ZipLayout layout = LayoutOf(bytes);
  std::map<std::string, std::string> contents;
  Base() {
    for (const auto& m : layout.members) {
      // A directory entry has no data and gets no key in contents, so callers must skip such names
      // before they use contents.at().
      if (m.name.back() == '/') continue;
      FILE* pipe = popen(("unzip -p '" + (kSamples / "base.zip").string() + "' '" + m.name + "'").c_str(), "r");
      std::string data;
      char buffer[4096];
      size_t got;
      while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) data.append(buffer, got);
      pclose(pipe);
      contents[m.name] = data;
    }
  }
  // The reference points into layout and lives as long as this Base. An unknown name throws, so a
  // misspelt member stops the test instead of passing unnoticed.
  const MemberLayout& Member(const std::string& name) const {
    for (const auto& m : layout.members)
      if (m.name == name) return m;
    throw std::runtime_error("no member " + name);
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& m : layout.members) names.insert(m.name);
    return names;
  }
};

const Base& TheBase() {
  // Built once, on first use, and then shared by the tests; it is const, so each test copies bytes
  // before damaging them.
  static const Base base;
  return base;
}

// A drive C holding the archive as C:\ARC.ZIP, an empty target C:\OUT and C:\DOS.
class ArchiveDrive {
 public:
  explicit ArchiveDrive(const std::string& bytes) {
    c_.Write("ARC.ZIP", bytes);
    fs::create_directory(c_.path() / "OUT");
    fs::create_directory(c_.path() / "DOS");
  }
  const fs::path& root() const { return c_.path(); }
  Guarded Run(const std::string& tool, const std::vector<std::string>& args, Limits limits = {}) const {
    // The variable places the program in C:\DOS, the directory where the checks later look for
    // PKFIXED.ZIP. The runs on one ArchiveDrive share its files, so a later tool sees what an
    // earlier one wrote.
    return RunTool(tool, args, root(), root(), {"ZIPNAV_PROGRAM=C:\\DOS\\PKZIPFIX.EXE"}, limits);
  }

 private:
  TempDir c_;
};

// What every damaged archive must give. intact are the members pkzipfix must recover,
// reported those it must name as lost (a member whose local header is gone cannot be).
void CheckDamaged(const std::string& bytes, const std::set<std::string>& intact,
                  const std::set<std::string>& reported = {}) {
  const Base& base = TheBase();
  ArchiveDrive c(bytes);

  // Clean() is asserted before the status is looked at, here and for the tools below, so a run
  // that was killed ends the check at once with its output.
  Guarded test = c.Run("pkunzip", {"-t", "ARC.ZIP"});
  ASSERT_TRUE(test.Clean()) << "signal " << test.signal << "\n" << test.out;
  EXPECT_EQ(test.status, 1) << test.out;
  EXPECT_TRUE(test.Says("error")) << test.out;

  Guarded list = c.Run("pkunzip", {"-v", "ARC.ZIP"});
  ASSERT_TRUE(list.Clean()) << list.out;
  // Listing may succeed or fail: damage to a member's data, for example, leaves the headers it
  // prints intact. Only a status above 1 is wrong.
  EXPECT_LE(list.status, 1) << list.out;

  Guarded extract = c.Run("pkunzip", {"ARC.ZIP", "C:\\OUT\\"});
  ASSERT_TRUE(extract.Clean()) << extract.out;
  EXPECT_LE(extract.status, 1) << extract.out;
  // The walk covers the whole drive, not just OUT, to catch files written elsewhere. It has to
  // come before pkzipfix runs, whose DOS\PKFIXED.ZIP would count as written outside the target.
  for (const auto& entry : fs::recursive_directory_iterator(c.root())) {
    const fs::path relative = entry.path().lexically_relative(c.root());
    if (relative == "ARC.ZIP" || relative == "OUT" || relative == "DOS") continue;
    ASSERT_EQ(*relative.begin(), "OUT") << relative << " written outside the target";
    // Links are ruled out first because is_regular_file() follows them: a link to a file would
    // pass as the file itself.
    ASSERT_FALSE(entry.is_symlink()) << relative;
    if (!entry.is_regular_file()) continue;
    // What is in place is whole: a damaged member leaves nothing behind.
    const std::string name = relative.lexically_relative("OUT").generic_string();
    // The name is looked up with forward slashes, as in SUB/C.TXT. A file under a name the base
    // archive does not hold fails here, before at() could throw.
    ASSERT_TRUE(base.contents.count(name)) << name;
    EXPECT_EQ(ReadHostFile(entry.path()), base.contents.at(name)) << name << " is not whole";
  }

  Guarded fix = c.Run("pkzipfix", {"ARC.ZIP"});
  ASSERT_TRUE(fix.Clean()) << fix.out;
  // Both sides are booleans, so this works in both directions: a failure without "error" in the
  // report is as wrong as an "error" with status 0.
  EXPECT_EQ(fix.status != 0, fix.Says("error")) << fix.out;
  if (!reported.empty()) {
    EXPECT_EQ(fix.status, 1) << fix.out;
  }
  for (const auto& name : base.Names()) {
    std::string upper = name;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // The report prints names in upper case, and the "\r" closes the line, so a name that merely
    // begins another one does not match. The comparison also fails when a member outside intact is
    // called recovered.
    EXPECT_EQ(fix.Says("recovered  " + upper + "\r"), intact.count(name) > 0) << name << "\n" << fix.out;
    if (reported.count(name)) {
      EXPECT_TRUE(fix.Says("error      " + upper)) << name << "\n" << fix.out;
    }
  }
  const fs::path fixed = c.root() / "DOS" / "PKFIXED.ZIP";
  // The repaired archive exists exactly when there is something to put in it; with no intact
  // member there must be no file, and the checks below have nothing to read.
  ASSERT_EQ(fs::exists(fixed), !intact.empty()) << fix.out;
  if (intact.empty()) return;
  const std::string check = HostCommand("unzip -tq '" + fixed.string() + "'");
  EXPECT_TRUE(check.ends_with("status 0")) << check;
  for (const auto& name : intact) {
    if (name.back() == '/') continue;
    const std::string data = HostCommand("unzip -p '" + fixed.string() + "' '" + name + "'");
    // HostCommand adds the status line to the data, hence the suffix. It also merges error output,
    // so a warning from unzip would break the match too.
    EXPECT_EQ(data, base.contents.at(name) + "\nstatus 0") << name;
  }
}

// AllBut({}) is every name in the base archive, directories included. A name the archive does not
// hold is ignored by erase, so a typo here would make the expected set too large.
std::set<std::string> AllBut(std::initializer_list<const char*> lost) {
  std::set<std::string> names = TheBase().Names();
  for (const char* name : lost) names.erase(name);
  return names;
}

TEST(DamagedArchive, TruncatedAtEverySixteenth) {
  const Base& base = TheBase();
  for (size_t k = 1; k < 16; ++k) {
    // Multiplying before dividing spreads the cuts evenly: for 1600 bytes they fall at 100, 200
    // and so on up to 1500. The empty and the full archive are not among them.
    const size_t cut = base.bytes.size() * k / 16;
    SCOPED_TRACE("cut at " + std::to_string(k) + "/16, byte " + std::to_string(cut));
    std::set<std::string> intact, reported;
    for (const auto& m : base.layout.members) {
      // A member that ends by the cut is intact; one with its 30 fixed header bytes before the cut
      // but its end after it must be named as lost. For a member at 100 to 400, cuts from 130 to
      // 399 report it, 400 and up keep it, and below 130 it is in neither set.
      if (m.End() <= cut) intact.insert(m.name);
      else if (m.local + 30 <= cut) reported.insert(m.name);
    }
    CheckDamaged(base.bytes.substr(0, cut), intact, reported);
  }
}

struct Damage {
  const char* what;
  std::function<void(std::string& zip, const ZipLayout& layout)> apply;
  std::set<std::string> intact;
  // Left empty, this demands no loss by name; members outside intact must still not be called
  // recovered.
  std::set<std::string> reported = {};
};

TEST(DamagedArchive, FlippedBytesAndWrongSizesAndOffsets) {
  const Base& base = TheBase();
  // The three helpers return the edit to run later on a copy. The inner lambdas capture by value
  // because the helper's parameters are gone by then. field counts from the start of the member's
  // local or central header.
  auto local = [&](const char* name, size_t field, int width, uint64_t value) {
    return [=](std::string& zip, const ZipLayout& l) {
      for (const auto& m : l.members)
        if (m.name == name) Put(zip, m.local + field, width, value);
    };
  };
  auto central = [&](const char* name, size_t field, int width, uint64_t value) {
    return [=](std::string& zip, const ZipLayout& l) {
      for (const auto& m : l.members)
        if (m.name == name) Put(zip, m.central + field, width, value);
    };
  };
  // where is a fraction of the packed size and must stay below 1, or the index would leave the
  // data. 0.999 hits the last byte of members under 1000 bytes: 500 packed bytes give 499. XOR
  // with a nonzero value is sure to change the byte.
  auto flip = [&](const char* name, double where) {
    return [=](std::string& zip, const ZipLayout& l) {
      for (const auto& m : l.members)
        if (m.name == name) zip[m.data + static_cast<size_t>(m.packed * where)] ^= 0x55;
    };
  };
  // Real sizes and offsets make values that are wrong by a known amount, such as one byte too
  // many. In the table, damage to a local header or to data loses that member, while damage to a
  // central entry loses none: pkzipfix must recover from the local headers.
  const MemberLayout& a = base.Member("A.TXT");
  const MemberLayout& b = base.Member("B.BIN");
  const std::vector<Damage> damages = {
      {"deflated data, first byte", flip("A.TXT", 0), AllBut({"A.TXT"}), {"A.TXT"}},
      {"deflated data, middle", flip("A.TXT", 0.5), AllBut({"A.TXT"}), {"A.TXT"}},
      {"stored data, middle", flip("B.BIN", 0.5), AllBut({"B.BIN"}), {"B.BIN"}},
      {"deflated data, last byte", flip("SUB/C.TXT", 0.999), AllBut({"SUB/C.TXT"}), {"SUB/C.TXT"}},
      {"local signature", local("B.BIN", 0, 4, 0x04034b51), AllBut({"B.BIN"})},
      {"local method", local("A.TXT", 8, 2, 0), AllBut({"A.TXT"})},
      {"local name length", local("A.TXT", 26, 2, 200), AllBut({"A.TXT"})},
      {"local extra length", local("B.BIN", 28, 2, 9), AllBut({"B.BIN"})},
      {"local CRC", local("B.BIN", 14, 4, 0x12345678), AllBut({"B.BIN"})},
      {"central CRC", central("A.TXT", 16, 4, 0x12345678), AllBut({})},
      {"central method", central("B.BIN", 10, 2, 8), AllBut({})},
      {"central size too small", central("A.TXT", 24, 4, a.packed), AllBut({})},
      {"central size too big", central("B.BIN", 24, 4, b.packed + 1), AllBut({})},
      {"central packed size too small", central("A.TXT", 20, 4, a.packed / 2), AllBut({})},
      {"central packed size past the end", central("B.BIN", 20, 4, 0x7FFFFFF0), AllBut({})},
      {"central offset one off", central("B.BIN", 42, 4, b.local + 1), AllBut({})},
      {"central offset into another member", central("B.BIN", 42, 4, a.data + 10), AllBut({})},
      {"central offset past the end", central("A.TXT", 42, 4, 0xFFFFFFF0), AllBut({})},
      {"central name length", central("A.TXT", 28, 2, 0xFFFF), AllBut({})},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    std::string zip = base.bytes;
    damage.apply(zip, base.layout);
    CheckDamaged(zip, damage.intact, damage.reported);
  }
}

TEST(DamagedArchive, BrokenCentralDirectory) {
  const Base& base = TheBase();
  // The directory fills the bytes from dir to end. Zeroing keeps the length, so the end record
  // stays where it was; erasing moves it down to dir with its fields unchanged. In that record, 8
  // and 10 hold the entry counts, 12 the directory's size and 16 its offset.
  const size_t dir = base.layout.directory, end = base.layout.end_record;
  using Edit = std::function<void(std::string&)>;
  const std::vector<std::pair<const char*, Edit>> damages = {
      {"zeroed", [&](std::string& z) { z.replace(dir, end - dir, end - dir, '\0'); }},
      {"cut away, end record kept", [&](std::string& z) { z.erase(dir, end - dir); }},
      {"end record gone", [&](std::string& z) { z.resize(end); }},
      {"more entries than there are", [&](std::string& z) { Put(z, end + 8, 2, 9); Put(z, end + 10, 2, 9); }},
      {"fewer entries than there are", [&](std::string& z) { Put(z, end + 8, 2, 1); Put(z, end + 10, 2, 1); }},
      {"offset into the data", [&](std::string& z) { Put(z, end + 16, 4, 100); }},
      {"size past the start", [&](std::string& z) { Put(z, end + 12, 4, 0xFFFFFF); }},
      {"second entry's signature", [&](std::string& z) { z[base.layout.members[1].central] = 'X'; }},
  };
  // The members themselves are whole: pkzipfix keeps every one.
  for (const auto& [what, edit] : damages) {
    SCOPED_TRACE(what);
    std::string zip = base.bytes;
    edit(zip);
    CheckDamaged(zip, base.Names());
  }
}

// Every byte of every header flipped in turn: whatever the tools make of it, they end by
// themselves, a test fails exactly when its report says "error", and nothing lands
// outside the target.
TEST(DamagedArchive, EveryHeaderByteFlippedEndsCleanly) {
  const Base& base = TheBase();
  std::vector<size_t> positions;
  for (const auto& m : base.layout.members) {
    // From local up to data is the fixed header with the name and extra field; the member's data
    // is left out. The second loop adds the central directory and the end record.
    for (size_t at = m.local; at < m.data; ++at) positions.push_back(at);
  }
  for (size_t at = base.layout.directory; at < base.bytes.size(); ++at) positions.push_back(at);
  for (size_t at : positions) {
    std::string zip = base.bytes;
    zip[at] ^= 0xFF;
    // A new drive for each byte, so files extracted in one round cannot hide or cause a failure in
    // the next.
    ArchiveDrive c(zip);
    Guarded test = c.Run("pkunzip", {"-t", "ARC.ZIP"});
    ASSERT_TRUE(test.Clean()) << "byte " << at << "\n" << test.out;
    // A flipped flag can make a member look encrypted: then it is unchecked, never "OK".
    ASSERT_EQ(test.status != 0, test.Says("error") || test.Says("warning: "))
        << "byte " << at << "\n" << test.out;
    Guarded extract = c.Run("pkunzip", {"-o", "ARC.ZIP", "C:\\OUT\\"});
    ASSERT_TRUE(extract.Clean()) << "byte " << at << "\n" << extract.out;
    // Checked before pkzipfix runs and only at the root: a damaged name may be extracted as
    // something else, so what lands in OUT is not compared here.
    for (const auto& entry : fs::directory_iterator(c.root()))
      ASSERT_TRUE(entry.path().filename() == "ARC.ZIP" || entry.path().filename() == "OUT" ||
                  entry.path().filename() == "DOS")
          << "byte " << at << ": " << entry.path();
    Guarded fix = c.Run("pkzipfix", {"ARC.ZIP"});
    ASSERT_TRUE(fix.Clean()) << "byte " << at << "\n" << fix.out;
    ASSERT_EQ(fix.status != 0, fix.Says("error")) << "byte " << at << "\n" << fix.out;
  }
}

TEST(HostileArchive, DuplicateNamesAreErrorsAndNeverSilentlyMerged) {
  struct Sample {
    const char* file;
    const char* host_name;  // as extracted
    const char* first;      // the first member's contents
  };
  // C3 A9 is the UTF-8 form of the accented letter, so the file is looked for under its host name
  // and not under the bytes of a DOS code page.
  for (const Sample& sample : {Sample{"dupname.zip", "A.TXT", "first A"},
                               Sample{"dupcp437.zip", "CAF\xC3\xA9.TXT", "first"}}) {
    SCOPED_TRACE(sample.file);
    ArchiveDrive c(ReadHostFile(kSamples / sample.file));
    Guarded test = c.Run("pkunzip", {"-t", "ARC.ZIP"});
    ASSERT_TRUE(test.Clean()) << test.out;
    EXPECT_EQ(test.status, 1) << test.out;
    EXPECT_TRUE(test.Says("error")) << test.out;
    // Extraction never lets the second silently replace the first.
    Guarded extract = c.Run("pkunzip", {"ARC.ZIP", "C:\\OUT\\"});
    ASSERT_TRUE(extract.Clean()) << extract.out;
    // Extraction may also refuse and leave no file, which is accepted; a file that is there must
    // hold the first member's contents.
    if (fs::exists(c.root() / "OUT" / sample.host_name)) {
      EXPECT_EQ(ReadHostFile(c.root() / "OUT" / sample.host_name), sample.first) << extract.out;
    }
    // pkzipfix writes its archive, holding every member it calls recovered.
    Guarded fix = c.Run("pkzipfix", {"ARC.ZIP"});
    ASSERT_TRUE(fix.Clean()) << fix.out;
    size_t recovered = 0;
    // Counts the report's member lines; the two spaces after the word belong to their layout, so
    // they are part of the search text.
    for (size_t at = fix.out.find("recovered  "); at != std::string::npos;
         at = fix.out.find("recovered  ", at + 1))
      ++recovered;
    const fs::path fixed = c.root() / "DOS" / "PKFIXED.ZIP";
    ASSERT_TRUE(fs::exists(fixed)) << fix.out;
    const std::string held = HostCommand("unzip -Z1 '" + fixed.string() + "' | wc -l");
    // wc ends its number with a newline and HostCommand puts another before the status, so two
    // members read "2\n\nstatus 0".
    EXPECT_EQ(held, std::to_string(recovered) + "\n\nstatus 0") << fix.out;
  }
}

TEST(HostileArchive, Zip64FieldsOutOfRangeTestAsErrorAndExtractNothing) {
  for (const char* sample : {"z64size.zip", "z64offs.zip", "z64end.zip"}) {
    SCOPED_TRACE(sample);
    ArchiveDrive c(ReadHostFile(kSamples / sample));
    Guarded test = c.Run("pkunzip", {"-t", "ARC.ZIP"});
    ASSERT_TRUE(test.Clean()) << test.out;
    EXPECT_EQ(test.status, 1) << test.out;
    EXPECT_TRUE(test.Says("error")) << test.out;
    Guarded list = c.Run("pkunzip", {"-v", "ARC.ZIP"});
    ASSERT_TRUE(list.Clean()) << list.out;
    Guarded extract = c.Run("pkunzip", {"ARC.ZIP", "C:\\OUT\\"});
    ASSERT_TRUE(extract.Clean()) << extract.out;
    // Stricter than for the damaged archives: extraction must fail and leave OUT empty. The
    // listing and pkzipfix need only end cleanly, whatever their status.
    EXPECT_EQ(extract.status, 1) << extract.out;
    EXPECT_TRUE(fs::is_empty(c.root() / "OUT")) << extract.out;
    Guarded fix = c.Run("pkzipfix", {"ARC.ZIP"});
    ASSERT_TRUE(fix.Clean()) << fix.out;
  }
}

// The overlap-style zip bomb: thousands of central entries share one member's data, 48 MiB
// of zeros in 48 KiB. Decoding each would mean terabytes; it must be seen for what it is.
std::string OverlapBomb(int entries) {
  const std::string zeros(48 << 20, '\0');
  z_stream z{};
  // Negative window bits make raw deflate without the zlib header and trailer, the form a ZIP
  // member holds.
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  // deflateBound gives room for the worst case, so the single deflate call with Z_FINISH can
  // complete; the string is then cut to the bytes really written. It has to be asked after
  // deflateInit2, since the bound depends on those settings.
  std::string kernel(deflateBound(&z, zeros.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
  z.avail_in = static_cast<uInt>(zeros.size());
  z.next_out = reinterpret_cast<Bytef*>(kernel.data());
  z.avail_out = static_cast<uInt>(kernel.size());
  deflate(&z, Z_FINISH);
  kernel.resize(z.total_out);
  deflateEnd(&z);
  const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(zeros.data()),
                                                   static_cast<uInt>(zeros.size())));
  std::string header(30, '\0');
  Put(header, 0, 4, 0x04034b50);
  Put(header, 4, 2, 20);
  Put(header, 8, 2, 8);
  Put(header, 14, 4, crc);
  Put(header, 18, 4, kernel.size());
  Put(header, 22, 4, zeros.size());
  // The only local header has the one-letter name K, which none of the central entries uses. Its
  // 30 bytes, the name and the packed data make up everything before the directory.
  Put(header, 26, 2, 1);
  std::string zip = header + "K" + kernel;
  const size_t directory = zip.size();
  for (int i = 0; i < entries; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%05d", i);
    std::string entry(46, '\0');
    Put(entry, 0, 4, 0x02014b50);
    Put(entry, 4, 2, 20);
    Put(entry, 6, 2, 20);
    Put(entry, 10, 2, 8);
    Put(entry, 16, 4, crc);
    Put(entry, 20, 4, kernel.size());
    Put(entry, 24, 4, zeros.size());
    // "F%05d" gives six characters for numbers up to 99999, matching this length. The local offset
    // at 42 stays zero, so each entry points to the header at the start of the file.
    Put(entry, 28, 2, 6);
    zip += entry + name;
  }
  std::string end(22, '\0');
  Put(end, 0, 4, 0x06054b50);
  // The counts are 16 bits wide and 65535 is the mark for ZIP64, so entries must stay below that;
  // 60000 does.
  Put(end, 8, 2, entries);
  Put(end, 10, 2, entries);
  // zip still ends with the directory at this point, so the difference is the directory's size.
  // Appending the end record first would make it 22 bytes too large.
  Put(end, 12, 4, zip.size() - directory);
  Put(end, 16, 4, directory);
  return zip + end;
}

TEST(HostileArchive, OverlappingMembersAreSeenAsABomb) {
  ArchiveDrive c(OverlapBomb(60000));
  Limits limits;
  // 60000 entries of 48 MiB come to about 2.7 TiB, so a tool that decodes each one runs into these
  // limits and fails Clean().
  limits.cpu_seconds = 30;
  limits.wall_seconds = 60;
  Guarded test = c.Run("pkunzip", {"-t", "ARC.ZIP"}, limits);
  ASSERT_TRUE(test.Clean()) << "signal " << test.signal << (test.timed_out ? ", timed out" : "");
  EXPECT_EQ(test.status, 1);
  EXPECT_TRUE(test.Says("error")) << test.out.substr(0, 2000);
  Guarded extract = c.Run("pkunzip", {"ARC.ZIP", "C:\\OUT\\"}, limits);
  ASSERT_TRUE(extract.Clean()) << "signal " << extract.signal;
  EXPECT_EQ(extract.status, 1);
  EXPECT_TRUE(fs::is_empty(c.root() / "OUT"));
  Guarded fix = c.Run("pkzipfix", {"ARC.ZIP"}, limits);
  ASSERT_TRUE(fix.Clean()) << "signal " << fix.signal;
  // pkzipfix must report K, the name in the single local header, and not the names in the
  // directory.
  EXPECT_TRUE(fix.Says("recovered  K\r")) << fix.out.substr(0, 2000);
}

}  // namespace
}  // namespace zipnav::test
