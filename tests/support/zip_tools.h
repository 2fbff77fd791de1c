#pragma once
// Running the real tools on a drive C in a temporary directory, and the peer programs
// (Info-ZIP zip and unzip, 7-Zip, Python's zipfile) that make and check archives.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/headless.h"
#include "tests/support/shell.h"

namespace zipnav::test {

using Ran = ShellRun;

inline std::string Quote(const std::string& text) { return ShellQuote(text); }
inline Ran Shell(const std::string& command) { return RunShell(command); }

// A drive C; tools run in one of its directories with the DOS machine mapped onto it.
class Drive {
 public:
  const fs::path& root() const { return c_.path(); }
  fs::path operator/(const std::string& relative) const { return root() / relative; }
  fs::path Write(const std::string& relative, std::string_view contents) const {
    return c_.Write(relative, contents);
  }

  // tool is pkzip, pkunzip or pkzipfix; cwd is relative to the drive root.
  Ran Run(const std::string& tool, const std::vector<std::string>& args, const std::string& cwd = "",
          const std::string& input = "", const std::string& program = "") const {
    fs::path in = scratch_.path() / "stdin";
    std::ofstream(in, std::ios::binary) << input;
    std::string command = "cd " + Quote((root() / cwd).string()) +
                          " && ZIPNAV_DRIVES=" + Quote("C=" + root().string());
    if (!program.empty()) command += " ZIPNAV_PROGRAM=" + Quote(program);
    command += std::string(" ") + ZIPNAV_BIN_DIR + "/" + tool;
    for (const auto& arg : args) command += " " + Quote(arg);
    return Shell(command + " < " + Quote(in.string()));
  }

  // A host command run in a directory of the drive.
  Ran Host(const std::string& command, const std::string& cwd = "") const {
    return Shell("cd " + Quote((root() / cwd).string()) + " && " + command);
  }

  // Runs a Python script with the drive root as its working directory.
  Ran Python(const std::string& script) const {
    fs::path file = scratch_.path() / "script.py";
    std::ofstream(file) << script;
    return Host("python3 " + Quote(file.string()));
  }

 private:
  TempDir c_;
  TempDir scratch_;
};

// pkunzip's report (option -t or -v) on an archive, and on the same archive with download
// padding after it: the padding sends pkunzip through libzip's reading of the directory
// instead of its own, and both must say the same.
struct BothWays {
  Ran plain, padded;
};
inline BothWays PkunzipBothWays(const Drive& d, const std::string& option, const std::string& archive) {
  EXPECT_EQ(d.Host("cp " + archive + " PADDED.ZIP && printf '\\032\\032' >> PADDED.ZIP").status, 0);
  BothWays both{d.Run("pkunzip", {option, archive}), d.Run("pkunzip", {option, "PADDED.ZIP"})};
  std::string plain = both.plain.out;
  const size_t at = plain.find(archive);
  if (at != std::string::npos) plain.replace(at, archive.size(), "PADDED.ZIP");
  EXPECT_EQ(plain, both.padded.out);
  EXPECT_EQ(both.plain.status, both.padded.status);
  return both;
}

// One line per member: stored name bytes (hex), size, CRC, method and a digest of the stored
// data, then the comment (hex): what "byte for byte" is checked against.
inline std::string Describe(const Drive& drive, const std::string& archive) {
  return drive.Python(R"(
import zipfile, hashlib, struct
path = )" + std::string("'") + archive + R"('
z = zipfile.ZipFile(path)
f = open(path, 'rb')
for i in z.infolist():
    f.seek(i.header_offset)
    h = f.read(30)
    n, e = struct.unpack('<HH', h[26:30])
    f.seek(i.header_offset + 30 + n + e)
    raw = f.read(i.compress_size)
    name = i.orig_filename.encode('utf-8' if i.flag_bits & 0x800 else 'cp437')
    print(name.hex(), i.file_size, '%08x' % i.CRC, i.compress_type, hashlib.sha1(raw).hexdigest())
print('comment', z.comment.hex())
)").out;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace zipnav::test
