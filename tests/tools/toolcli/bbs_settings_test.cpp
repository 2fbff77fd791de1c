// The archiver settings docs/enigma-archivers.json gives a BBS package, run the way ENiGMA½
// runs them: the type found by signature (or extension), the list command's output (through
// a terminal, so with CRLF line ends) parsed by the documented expression, the description
// extracted by name, and the whole archive decompressed; each from a fresh working folder,
// on uploads with long mixed-case names and blanks in their paths.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/headless.h"
#include "tests/support/run_tool.h"
#include "tests/support/shell.h"

namespace zipnav::test {
namespace {

const fs::path kSettings = fs::path(ZIPNAV_SOURCE_DIR) / "docs/enigma-archivers.json";
const fs::path kManPage = fs::path(ZIPNAV_SOURCE_DIR) / "docs/man/zipnav-tools.1";
// Where the settings expect the installed tools.
const std::string kInstalledTools = "/usr/libexec/zipnav/";
// FILE_ID.DIZ of every upload in tests/fixtures/bbs.
const std::string kDiz = "Upload \xB0\xB1\xB2 T\x8Est \r\n  Second line \xFE \r\n";

std::vector<std::string> SplitAt(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
  return parts;
}

struct Command {
  std::string cmd;
  std::vector<std::string> args;
};

struct Archiver {
  std::map<std::string, Command> actions;  // "list", "extract", "decompress"
  std::string entry_match;
  int file_name_group = 0, byte_size_group = 0;
};

struct FileType {
  std::string sig;  // hexadecimal; empty when found by extension
  size_t offset = 0;
  std::string handler;
};

struct Settings {
  std::map<std::string, FileType> file_types;  // by MIME type
  std::map<std::string, Archiver> archivers;
};

// The settings file read by a JSON reader, one tab-separated line per item.
Settings ReadSettings() {
  const ShellRun flat = RunShell(
      "python3 -c '\n"
      "import json, sys\n"
      "d = json.load(open(sys.argv[1]))\n"
      "for mime, t in d[\"fileTypes\"].items():\n"
      "    print(\"type\", mime, t.get(\"sig\", \"\"), t.get(\"offset\", 0), t[\"archiveHandler\"], sep=\"\\t\")\n"
      "for name, a in d[\"archives\"][\"archivers\"].items():\n"
      "    for verb in (\"list\", \"extract\", \"decompress\"):\n"
      "        print(\"action\", name, verb, a[verb][\"cmd\"], *a[verb][\"args\"], sep=\"\\t\")\n"
      "    order = a[\"list\"][\"entryGroupOrder\"]\n"
      "    print(\"match\", name, a[\"list\"][\"entryMatch\"], order[\"fileName\"], order[\"byteSize\"], sep=\"\\t\")\n"
      "' " + ShellQuote(kSettings.string()));
  EXPECT_EQ(flat.status, 0) << flat.out;
  Settings settings;
  for (const std::string& line : SplitAt(flat.out, '\n')) {
    std::vector<std::string> f = SplitAt(line, '\t');
    if (f[0] == "type") settings.file_types[f[1]] = {f[2], std::stoul(f[3]), f[4]};
    if (f[0] == "action") settings.archivers[f[1]].actions[f[2]] = {f[3], {f.begin() + 4, f.end()}};
    if (f[0] == "match") {
      Archiver& archiver = settings.archivers[f[1]];
      archiver.entry_match = f[2];
      archiver.file_name_group = std::stoi(f[3]);
      archiver.byte_size_group = std::stoi(f[4]);
    }
  }
  return settings;
}

std::string Hex(const std::string& bytes) {
  std::string out;
  char two[3];
  for (unsigned char c : bytes) {
    std::snprintf(two, sizeof two, "%02x", c);
    out += two;
  }
  return out;
}

// The handler ENiGMA½ picks: the first type whose signature the file starts with at its
// offset, else the one for the extension (.arc has no signature worth the name).
std::string HandlerFor(const Settings& settings, const fs::path& archive) {
  const std::string head = ReadHostFile(archive).substr(0, 16);
  for (const auto& [mime, type] : settings.file_types)
    if (!type.sig.empty() && Hex(head).substr(type.offset * 2, type.sig.size()) == type.sig) return type.handler;
  const auto by_extension = settings.file_types.find("application/x-freearc");
  if (archive.extension() == ".Arc" && by_extension != settings.file_types.end()) return by_extension->second.handler;
  return {};
}

// A command as the package runs it: {archivePath} and {extractPath} filled in, {fileList}
// spread into one argument per name, the program from this build instead of the installed
// one, run in a fresh working folder that must stay empty.
ToolResult RunAsPackage(const Command& command, const fs::path& archive, const fs::path& extract_path,
                        const std::vector<std::string>& file_list, const fs::path& drive) {
  std::vector<std::string> args;
  for (std::string arg : command.args) {
    if (arg == "{fileList}") {
      args.insert(args.end(), file_list.begin(), file_list.end());
      continue;
    }
    for (const auto& [mark, value] : {std::pair{std::string("{archivePath}"), archive.string()},
                                      std::pair{std::string("{extractPath}"), extract_path.string()}})
      if (size_t at = arg.find(mark); at != std::string::npos) arg.replace(at, mark.size(), value);
    args.push_back(arg);
  }
  EXPECT_EQ(command.cmd.rfind(kInstalledTools, 0), 0u) << command.cmd;
  TempDir working_folder;
  ToolResult ran = RunTool(command.cmd.substr(kInstalledTools.size()), args, working_folder.path(),
                           "C=" + drive.string());
  EXPECT_TRUE(fs::is_empty(working_folder.path())) << command.cmd << ": wrote into its working folder";
  return ran;
}

struct Entry {
  std::string file_name;
  uint64_t byte_size;
};

// The listing as ENiGMA½ reads it from its terminal: line ends as CRLF, the expression
// matched with the "gm" flags, the file name trimmed.
std::vector<Entry> ParseListing(const Archiver& archiver, const std::string& output) {
  std::string through_terminal;
  for (char c : output) through_terminal += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const std::regex entry(archiver.entry_match, std::regex::ECMAScript | std::regex::multiline);
  std::vector<Entry> entries;
  for (auto it = std::sregex_iterator(through_terminal.begin(), through_terminal.end(), entry);
       it != std::sregex_iterator(); ++it) {
    std::string name = (*it)[archiver.file_name_group].str();
    name.erase(0, name.find_first_not_of(" \t\r\n"));
    name.erase(name.find_last_not_of(" \t\r\n") + 1);
    entries.push_back({name, std::stoull((*it)[archiver.byte_size_group].str())});
  }
  return entries;
}

TEST(BbsSettings, EveryUploadsDescriptionComesOutByteForByte) {
  const Settings settings = ReadSettings();
  ASSERT_EQ(settings.archivers.size(), 4u);
  const struct {
    std::string fixture, upload, handler;
  } uploads[] = {
      {"UPLOAD.ZIP", "Cool Demo By The Group.Zip", "ZipnavZip"},
      {"UPLOAD.LZH", "Cool Demo By The Group.Lzh", "ZipnavLha"},
      {"UPLOAD.ARJ", "Cool Demo By The Group.Arj", "ZipnavArj"},
      {"UPLOAD.ARC", "Cool Demo By The Group.Arc", "ZipnavArc"},
  };
  for (const auto& u : uploads) {
    TempDir sandbox;
    const fs::path drive = sandbox.path() / "drive";
    fs::create_directories(drive);
    const fs::path area = sandbox.path() / "BBS Files" / "Upload Area.New";
    fs::create_directories(area);
    const fs::path archive = area / u.upload;
    fs::copy_file(fs::path(ZIPNAV_FIXTURES_DIR) / "bbs" / u.fixture, archive);
    const std::string handler = HandlerFor(settings, archive);
    ASSERT_EQ(handler, u.handler) << u.fixture;
    const Archiver& archiver = settings.archivers.at(handler);

    const ToolResult listed = RunAsPackage(archiver.actions.at("list"), archive, {}, {}, drive);
    ASSERT_EQ(listed.exit_code, 0) << u.fixture << ": " << listed.output;
    const std::vector<Entry> entries = ParseListing(archiver, listed.output);
    ASSERT_EQ(entries.size(), 2u) << u.fixture << ": " << listed.output;
    // The short and the long description, found as the package finds them (two of its
    // default name patterns), extracted together and read at their listed paths.
    const std::regex desc("^.*FILE_ID.DIZ$", std::regex::ECMAScript | std::regex::icase);
    const std::regex desc_long("^README\\.TXT$", std::regex::ECMAScript | std::regex::icase);
    const Entry* diz = nullptr;
    const Entry* readme = nullptr;
    for (const Entry& entry : entries) {
      if (std::regex_search(entry.file_name, desc)) diz = &entry;
      if (std::regex_search(entry.file_name, desc_long)) readme = &entry;
    }
    ASSERT_NE(diz, nullptr) << u.fixture << ": " << listed.output;
    ASSERT_NE(readme, nullptr) << u.fixture << ": " << listed.output;
    EXPECT_EQ(diz->byte_size, kDiz.size()) << u.fixture;

    const fs::path extract_path = sandbox.path() / "temp extract";
    fs::create_directories(extract_path);
    const ToolResult extracted = RunAsPackage(archiver.actions.at("extract"), archive, extract_path,
                                              {diz->file_name, readme->file_name}, drive);
    EXPECT_EQ(extracted.exit_code, 0) << u.fixture << ": " << extracted.output;
    EXPECT_EQ(TreeOf(extract_path).size(), 2u) << u.fixture << ": " << extracted.output;
    EXPECT_EQ(ReadHostFile(extract_path / diz->file_name), kDiz) << u.fixture;
    EXPECT_EQ(ReadHostFile(extract_path / readme->file_name), "Just a file.\r\n") << u.fixture;

    const fs::path whole = sandbox.path() / "temp decompress";
    fs::create_directories(whole);
    const ToolResult decompressed = RunAsPackage(archiver.actions.at("decompress"), archive, whole, {}, drive);
    EXPECT_EQ(decompressed.exit_code, 0) << u.fixture << ": " << decompressed.output;
    EXPECT_EQ(TreeOf(whole).size(), 2u) << u.fixture << ": " << decompressed.output;
    EXPECT_EQ(ReadHostFile(whole / diz->file_name), kDiz) << u.fixture;
    EXPECT_EQ(TreeOf(drive), std::vector<std::string>{}) << u.fixture << ": nothing goes to drive C";
  }
}

// A member in a folder of the archive, named as listed, is read by the package at that path
// below the folder it extracts into.
TEST(BbsSettings, MembersNamedByTheirListedPathLandThere) {
  const Settings settings = ReadSettings();
  const struct {
    std::string fixture, handler, listed;
  } cases[] = {
      {"lzh/lha213_subdir.lzh", "ZipnavLha", "subdir/subdir2/hello.txt"},
      {"arj/M4.ARJ", "ZipnavArj", "SUB/NOTE.TXT"},
  };
  for (const auto& c : cases) {
    TempDir sandbox;
    const fs::path drive = sandbox.path() / "drive";
    const fs::path archive = sandbox.path() / "An Upload" / fs::path(c.fixture).filename();
    const fs::path extract_path = sandbox.path() / "temp extract";
    for (const fs::path& dir : {drive, archive.parent_path(), extract_path}) fs::create_directories(dir);
    fs::copy_file(fs::path(ZIPNAV_FIXTURES_DIR) / c.fixture, archive);
    const Archiver& archiver = settings.archivers.at(c.handler);
    const ToolResult listed = RunAsPackage(archiver.actions.at("list"), archive, {}, {}, drive);
    bool found = false;
    for (const Entry& entry : ParseListing(archiver, listed.output)) found |= entry.file_name == c.listed;
    EXPECT_TRUE(found) << c.fixture << ": " << listed.output;
    const ToolResult extracted =
        RunAsPackage(archiver.actions.at("extract"), archive, extract_path, {c.listed}, drive);
    EXPECT_EQ(extracted.exit_code, 0) << c.fixture << ": " << extracted.output;
    EXPECT_TRUE(fs::is_regular_file(extract_path / c.listed)) << c.fixture << ": " << extracted.output;
  }
}

// The man page gives the same command lines in plain form, for any other package.
TEST(BbsSettings, TheManPageShowsEveryCommandLineOfTheSettings) {
  std::string page = ReadHostFile(kManPage);
  for (const auto& [roff, plain] : {std::pair{std::string("\\-"), std::string("-")},
                                    std::pair{std::string("\\e"), std::string("\\")},
                                    std::pair{std::string("\\fB"), std::string()},
                                    std::pair{std::string("\\fI"), std::string()},
                                    std::pair{std::string("\\fR"), std::string()}})
    for (size_t at; (at = page.find(roff)) != std::string::npos;) page.replace(at, roff.size(), plain);
  for (const auto& [name, archiver] : ReadSettings().archivers) {
    for (const auto& [verb, command] : archiver.actions) {
      std::string line = command.cmd.substr(kInstalledTools.size());
      for (const std::string& arg : command.args) line += " " + arg;
      EXPECT_TRUE(Contains(page, line)) << name << " " << verb << ": " << line;
    }
    EXPECT_TRUE(Contains(page, archiver.entry_match)) << name;
  }
}

}  // namespace
}  // namespace zipnav::test
