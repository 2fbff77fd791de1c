#include "tests/support/commands.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/support/shell.h"

namespace zipnav::test {

namespace {

using Ran = ShellRun;

// Python source text for a byte string.
std::string PyBytes(const std::string& bytes) {
  std::string out = "bytes.fromhex('";
  static const char* kHex = "0123456789abcdef";
  // The hex form carries quotes, line breaks and zero bytes through the script text unchanged. The
  // unsigned type keeps the table index within 0 to 15 for bytes above 0x7F: 0xE1 gives e1.
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out + "')";
}

Ran Python(const std::string& script) {
  TempDir scratch;
  const fs::path file = scratch.path() / "script.py";
  std::ofstream(file) << script;
  return RunShell("python3 " + ShellQuote(file.string()));
}

std::string DosForm(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

dos::Config StartingIn(const std::string& start, const std::string& tool_dir) {
  dos::Config config = SessionConfig();
  config.current_dirs['C'] = DosForm("\\FILES" + (start.empty() ? "" : "/" + start));
  if (!tool_dir.empty()) config.path = DosForm("C:\\" + tool_dir) + ";" + config.path;
  return config;
}

}  // namespace

CommandSession::CommandSession(const std::string& start, const std::string& tool_dir)
    : Session(StartingIn(start, tool_dir)), files_(h.drive_c() / "FILES" / start) {
  const fs::path dos = C() / (tool_dir.empty() ? "DOS" : tool_dir);
  fs::create_directories(dos);
  const std::pair<const char*, const char*> tools[] = {
      {"PKZIP.EXE", "pkzip"}, {"PKUNZIP.EXE", "pkunzip"}, {"PKZIPFIX.EXE", "pkzipfix"},
      {"MOVE.EXE", "move"},   {"DELTREE.EXE", "deltree"}, {"LHA.EXE", "lha"}};
  for (const auto& [name, tool] : tools) {
    // create_symlink fails when the name exists, and the base session may have put a plain file
    // there.
    fs::remove(dos / name);
    fs::create_symlink(fs::path(ZIPNAV_BIN_DIR) / tool, dos / name);
  }
  fs::remove_all(C() / "FILES");
  fs::create_directories(Files());
}

void CommandSession::MakeZip(const std::string& name, const std::vector<Member>& members,
                             const std::string& comment, bool stored) const {
  const std::string method = stored ? "zipfile.ZIP_STORED" : "zipfile.ZIP_DEFLATED";
  std::string script =
      "import zipfile\n"
      "z = zipfile.ZipFile(" + ShellQuote((Files() / name).string()) + ", 'w', " + method + ")\n";
  for (const Member& m : members)
    script += "z.writestr(zipfile.ZipInfo(" + ShellQuote(m.name) + ", (2001, 5, 6, 7, 8, 10)), " +
              PyBytes(m.data) + ", " + method + ")\n";
  script += "z.comment = " + PyBytes(comment) + "\nz.close()\n";
  const Ran ran = Python(script);
  ASSERT_EQ(ran.status, 0) << ran.out;
}

void CommandSession::Damage(const std::string& name, const std::string& member) const {
  // The member's data starts after the name and extra field, whose lengths stand at offsets 26 and
  // 28 of the local header. With the header at 0, an 8-byte name, no extra field and 100
  // compressed bytes, the write lands at 30 + 8 + 0 + 50 = 88. From seven compressed bytes up, the
  // four flipped bytes stay inside the member.
  const Ran ran = Python(
      "import zipfile, struct\n"
      "path = " + ShellQuote((Files() / name).string()) + "\n"
      "i = zipfile.ZipFile(path).getinfo(" + ShellQuote(member) + ")\n"
      "f = open(path, 'r+b')\n"
      "f.seek(i.header_offset + 26)\n"
      "n, e = struct.unpack('<HH', f.read(4))\n"
      "at = i.header_offset + 30 + n + e + i.compress_size // 2\n"
      "f.seek(at)\n"
      "b = f.read(4)\n"
      "f.seek(at)\n"
      "f.write(bytes(x ^ 0x5A for x in b))\n");
  ASSERT_EQ(ran.status, 0) << ran.out;
}

std::string Describe(const fs::path& archive) {
  return Python(
             "import zipfile\n"
             "z = zipfile.ZipFile(" + ShellQuote(archive.string()) + ")\n"
             "for i in z.infolist():\n"
             "    print(i.filename, i.file_size, '%08x' % i.CRC, i.date_time)\n"
             "print('comment', z.comment)\n")
      .out;
}

bool UnzipAccepts(const fs::path& archive) {
  return RunShell("unzip -tq " + ShellQuote(archive.string())).status == 0;
}

std::vector<std::string> UnzipNames(const fs::path& archive) {
  std::vector<std::string> names;
  std::istringstream in(RunShell("unzip -Z1 " + ShellQuote(archive.string())).out);
  for (std::string line; std::getline(in, line);) names.push_back(line);
  return names;
}

}  // namespace zipnav::test
