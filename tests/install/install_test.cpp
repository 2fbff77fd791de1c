// The build installed into a temporary prefix, and the installed binary run from there on
// the default drive C, in a pseudo-terminal, as a user would start it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "tests/e2e/harness.h"
#include "tests/support/headless.h"

namespace zipnav::e2e {
namespace {

namespace fs = std::filesystem;
using test::ReadHostFile;

// Each name is checked as a link in libexec/zipnav and, when tool links are configured, as
// bin/zipnav- plus the name. The layout test compares whole sets, so a tool added to the install
// but not here fails it.
constexpr const char* kTools[] = {"command", "pkzip", "pkunzip", "pkzipfix", "lha",
                                  "arj",     "arc",   "move",    "deltree"};
constexpr const char* kManPages[] = {"zipnav.1.gz", "zipnav-tools.1.gz", "zipnav-process.1.gz"};

// The build tree is the parent of ZIPNAV_BIN_DIR. CMakeCache.txt, cmake --install and
// CPackConfig.cmake are all taken from it, so it must be configured and built before these tests
// run.
const fs::path kBuildDir = fs::path(ZIPNAV_BIN_DIR).parent_path();

// Single quotes keep spaces and $ literal for the shell; the path itself must hold no single
// quote.
std::string Quote(const fs::path& path) { return "'" + path.string() + "'"; }

// Runs a shell command; its exit status and what it wrote to stdout and stderr.
std::pair<int, std::string> Shell(const std::string& command, const fs::path& log) {
  // The redirection is glued to the end of the text, so in "cd X && zip ..." it covers only the
  // last command. A command with a redirection of its own needs parentheses around it.
  const int status = std::system((command + " > " + Quote(log) + " 2>&1").c_str());
  // A command ended by a signal yields -1, which no caller can mistake for success. The > above
  // empties the log at each call, so callers may reuse one log path.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadHostFile(log)};
}

// The cache entry must read exactly ON; another spelling of true counts as not configured.
bool ToolLinksConfigured() {
  return ReadHostFile(kBuildDir / "CMakeCache.txt").find("ZIPNAV_INSTALL_TOOL_LINKS:BOOL=ON") != std::string::npos;
}

// Every entry below root that is not a directory, relative to it.
std::set<std::string> FilesBelow(const fs::path& root) {
  std::set<std::string> found;
  // The iterator does not descend into linked directories, but is_directory() does follow links.
  // Without the is_symlink() test a link to a directory would go missing from the result.
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // lexically: fs::relative would follow a link to what it names
    if (!entry.is_directory() || entry.is_symlink())
      found.insert(entry.path().lexically_relative(root).string());
  }
  return found;
}

// Gives each test a fresh install under root_, with its own file area and its own data directory
// for drive C, so tests can move the prefix or edit drive C without affecting each other.
class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("ZIPNAV_DRIVES");  // the default drive C is what an installed user meets
    // A failed ASSERT inside Install only returns from Install; this wrapper makes SetUp stop as
    // well.
    ASSERT_NO_FATAL_FAILURE(Install(prefix()));
    // A file area of the user's, holding a real ZIP made by Info-ZIP.
    fs::create_directories(area());
    // The temporary stream closes at the end of the statement, so the text is on disk before zip
    // reads it.
    std::ofstream(area() / "readme.txt") << "Release notes\r\n";
    ASSERT_EQ(Shell("cd " + Quote(area()) + " && zip -q -X UPLOAD.ZIP readme.txt", root_.path() / "zip.log").first, 0);
  }

  void Install(const fs::path& to) {
    // As make install does it.
    auto [status, output] = Shell("cmake --install " + Quote(kBuildDir) + " --prefix " + Quote(to) + " --strip",
                                  root_.path() / "install.log");
    ASSERT_EQ(status, 0) << output;
  }

  fs::path prefix() const { return root_.path() / "usr"; }
  fs::path area() const { return root_.path() / "AREA" / "FILES"; }
  // Must match the XDG_DATA_HOME that Start() sets, with zipnav/drive_c below it.
  fs::path drive_c() const { return root_.path() / "xdg" / "zipnav" / "drive_c"; }

  // The prefix is a parameter because the moved install runs from another directory with the same
  // data directory. XDG_DATA_HOME and HOME both lie under root_, which keeps the run out of the
  // real home.
  Options Start(const fs::path& installed, const std::string& arg) const {
    return Options{{(installed / "bin" / "zipnav").string(), arg},
                   {{"XDG_DATA_HOME", (root_.path() / "xdg").string()},
                    {"HOME", (root_.path() / "home").string()},
                    {"ZIPNAV_SOUND", "off"}},
                   area().string()};
  }

  // Runs the installed binary with -v, which seeds drive C, lists the files and ends.
  void ListFiles(const fs::path& installed) {
    PtyTerminal term(Start(installed, "-v"));
    ASSERT_EQ(term.WaitExit(), 0) << term.ScreenText();
    EXPECT_TRUE(term.Contains("PKZIP.EXE   = C:\\DOS\\PKZIP.EXE")) << term.ScreenText();
  }

  // Compares the raw link targets with absolute paths below the given prefix, so a link still
  // naming an earlier prefix fails even if its last part is right.
  void ExpectToolLinksInto(const fs::path& installed) {
    const fs::path tools = installed / "libexec" / "zipnav";
    const std::pair<const char*, const char*> links[] = {
        {"DOS/PKZIP.EXE", "pkzip"}, {"DOS/PKUNZIP.EXE", "pkunzip"}, {"DOS/PKZIPFIX.EXE", "pkzipfix"},
        {"DOS/LHA.EXE", "lha"},     {"DOS/MOVE.EXE", "move"},       {"DOS/DELTREE.EXE", "deltree"},
        {"DOS/ARJ.EXE", "arj"},     {"DOS/ARC.EXE", "arc"},         {"COMMAND.COM", "command"}};
    for (const auto& [at, tool] : links) {
      std::error_code ec;
      // With an error code read_symlink returns an empty path for a missing link, so the
      // comparison fails with the reason and the loop goes on; the other overload would throw.
      EXPECT_EQ(fs::read_symlink(drive_c() / at, ec), tools / tool) << at << ": " << ec.message();
    }
  }

  test::TempDir root_;
};

TEST_F(Installed, LaysOutTheBinaryToolsDataFilesAndManPagesAndNothingElse) {
  std::set<std::string> expected = {"bin/zipnav", "bin/zipnav-process", "libexec/zipnav/zipnav-tools",
                                    "share/zipnav/ZIPNAV.GRP", "share/zipnav/ZIPNAV.SYS",
                                    "share/doc/zipnav/enigma-archivers.json"};
  for (const char* page : kManPages) expected.insert(std::string("share/man/man1/") + page);
  for (const char* tool : kTools) {
    expected.insert(std::string("libexec/zipnav/") + tool);
    if (ToolLinksConfigured()) expected.insert(std::string("bin/zipnav-") + tool);
  }
  EXPECT_EQ(FilesBelow(prefix()), expected);

  for (const char* tool : kTools) {
    // Each tool is a link to the one program that holds them all.
    const fs::path binary = prefix() / "libexec/zipnav" / tool;
    EXPECT_EQ(fs::read_symlink(binary), fs::path("zipnav-tools")) << binary;
    EXPECT_EQ(access(binary.c_str(), X_OK), 0) << binary;
    if (ToolLinksConfigured()) {
      // Relative, so the links survive a moved prefix.
      const fs::path link = prefix() / "bin" / (std::string("zipnav-") + tool);
      EXPECT_EQ(fs::read_symlink(link), fs::path("../libexec/zipnav") / tool);
      EXPECT_TRUE(fs::equivalent(link, binary));
    }
  }
  EXPECT_EQ(access((prefix() / "bin/zipnav").c_str(), X_OK), 0);
  for (const char* name : {"ZIPNAV.GRP", "ZIPNAV.SYS"})
    EXPECT_EQ(ReadHostFile(prefix() / "share/zipnav" / name),
              ReadHostFile(fs::path(ZIPNAV_SOURCE_DIR) / "data" / name));
}

TEST_F(Installed, BinariesAreStrippedWithTheirBuildIdKept) {
  std::vector<fs::path> binaries = {prefix() / "bin/zipnav", prefix() / "bin/zipnav-process",
                                    prefix() / "libexec/zipnav/zipnav-tools"};
  for (const fs::path& binary : binaries) {
    // --wide prints section names in full; the narrow layout would cut .note.gnu.build-id short
    // and the search below would miss it.
    auto [status, sections] = Shell("readelf -S --wide " + Quote(binary), root_.path() / "readelf.log");
    ASSERT_EQ(status, 0) << sections;
    EXPECT_EQ(sections.find(".symtab"), std::string::npos) << binary;
    EXPECT_NE(sections.find(".note.gnu.build-id"), std::string::npos) << binary;
  }
}

TEST_F(Installed, ManPagesNameTheInstalledPaths) {
  for (const char* page : kManPages) {
    auto [status, text] = Shell("gzip -dc " + Quote(prefix() / "share/man/man1" / page), root_.path() / "man.txt");
    ASSERT_EQ(status, 0) << page;
    EXPECT_EQ(text.find("PREFIX"), std::string::npos) << page;
    // The prefix is a temporary directory chosen by the test, so the page can name it only if the
    // path is filled in at install time.
    EXPECT_NE(text.find(prefix().string() + "/libexec/zipnav/"), std::string::npos) << page;
  }
}

// The Debian package as make package builds it, checked by lintian.
TEST(Package, LintianFindsNoErrorOrWarning) {
  if (std::system("command -v lintian >/dev/null && command -v cpack >/dev/null && command -v dpkg-shlibdeps >/dev/null") != 0)
    GTEST_SKIP() << "lintian, cpack or dpkg-shlibdeps (dpkg-dev) is not installed";
  test::TempDir out;
  auto [status, output] = Shell("cpack --config " + Quote(kBuildDir / "CPackConfig.cmake") + " -B " + Quote(out.path()),
                                out.path() / "cpack.log");
  ASSERT_EQ(status, 0) << output;
  fs::path deb;
  for (const auto& entry : fs::directory_iterator(out.path()))
    if (entry.path().extension() == ".deb") deb = entry.path();
  ASSERT_FALSE(deb.empty()) << output;
  auto [lint_status, lint] = Shell("lintian " + Quote(deb), out.path() / "lintian.log");
  EXPECT_EQ(lint_status, 0) << lint;
  // Only tags count: lintian also says when it runs as root.
  for (const char* level : {"E: ", "W: "}) EXPECT_EQ(lint.find(level), std::string::npos) << lint;
  auto [list_status, listing] = Shell("dpkg-deb -c " + Quote(deb), out.path() / "contents.log");
  EXPECT_NE(listing.find("./usr/share/doc/zipnav/changelog.Debian.gz"), std::string::npos) << listing;
  EXPECT_NE(listing.find("./usr/share/man/man1/zipnav-tools.1.gz"), std::string::npos) << listing;
  // The licence the project's LICENSE gives, in the package's copyright file.
  auto [copyright_status, copyright] =
      Shell("dpkg-deb --fsys-tarfile " + Quote(deb) + " | tar -xO ./usr/share/doc/zipnav/copyright",
            out.path() / "copyright.log");
  EXPECT_NE(copyright.find("Files: *\nCopyright: 2027 ZIPNAV developers\nLicense: Expat\n"), std::string::npos)
      << copyright;
  EXPECT_NE(copyright.find("Permission is hereby granted, free of charge"), std::string::npos) << copyright;
  EXPECT_NE(test::ReadHostFile(fs::path(ZIPNAV_SOURCE_DIR) / "LICENSE").find("MIT License"), std::string::npos);
  // The ZIP tools load libzip at their first call of it: no linked library names it.
  auto [depends_status, depends] = Shell("dpkg-deb -f " + Quote(deb) + " Depends", out.path() / "depends.log");
  EXPECT_NE(depends.find("libzip4 (>= "), std::string::npos) << depends;
  EXPECT_NE(depends.find("libdeflate0"), std::string::npos) << depends;
}

TEST_F(Installed, InstalledToolAnswersFromAShell) {
  // Straight from libexec, with the default drive C and the host directory seen as Z:.
  auto [status, output] = Shell("cd " + Quote(area()) + " && XDG_DATA_HOME=" + Quote(root_.path() / "xdg") + " " +
                                    Quote(prefix() / "libexec/zipnav/pkunzip") + " -t UPLOAD",
                                root_.path() / "pkunzip.log");
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("README.TXT"), std::string::npos) << output;
  EXPECT_NE(output.find("all OK"), std::string::npos) << output;
}

TEST_F(Installed, InstalledProcessTestsWithTheInstalledTools) {
  auto [status, output] = Shell("XDG_DATA_HOME=" + Quote(root_.path() / "xdg") + " TMPDIR=" + Quote(root_.path()) +
                                    " " + Quote(prefix() / "bin/zipnav-process") + " --test " + Quote(area()),
                                root_.path() / "process.log");
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("UPLOAD.ZIP: clean"), std::string::npos) << output;
}

TEST_F(Installed, ManPagesRenderAndPassTheLinters) {
  if (std::system("command -v mandoc >/dev/null && command -v lexgrog >/dev/null") != 0)
    GTEST_SKIP() << "mandoc or lexgrog (man-db) is not installed";
  for (const char* page : kManPages) {
    const fs::path path = prefix() / "share/man/man1" / page;
    const fs::path log = root_.path() / "man.log";
    auto [lint_status, lint] = Shell("mandoc -W warning -Tlint " + Quote(path), log);
    EXPECT_EQ(lint_status, 0) << page << ":\n" << lint;
    auto [whatis_status, whatis] = Shell("lexgrog " + Quote(path), log);
    EXPECT_EQ(whatis_status, 0) << page << ":\n" << whatis;
    // The parentheses let the inner redirection drop the rendered page while warnings on stderr
    // still reach the log. Without them the log's redirection, coming last, would win and the page
    // itself would land in the log.
    auto [man_status, rendered] = Shell("(MANWIDTH=80 man --warnings -l " + Quote(path) + " >/dev/null)", log);
    EXPECT_EQ(man_status, 0) << page;
    EXPECT_EQ(rendered, "") << page << ": warnings while rendering";
  }
}

TEST_F(Installed, FirstRunSeedsDriveCAndStartsInTheHostDirectoryShowingItsZip) {
  PtyTerminal term(Start(prefix(), "-n"));
  ASSERT_TRUE(term.WaitForText("Keyboard Reference.")) << term.ScreenText();
  ASSERT_TRUE(term.WaitForText("upload.zip")) << term.ScreenText();

  // The panel header names the host directory as drive Z: sees it (cut in the middle).
  const std::string header = term.RowText(3);
  const size_t drive = header.find("Z:");
  EXPECT_NE(drive, std::string::npos) << header;
  // The search starts at the drive letter, so the path must follow it; a missing drive gives npos
  // and fails here too.
  EXPECT_NE(header.find("\\AREA\\FILES\\*.ZIP", drive), std::string::npos) << header;

  // F2 runs PKUNZIP through COMMAND.COM and the \DOS links: every tool is reachable.
  term.Send(Encode(Terminal::kXterm, Key::kF2));
  ASSERT_TRUE(term.WaitForText("No Errors in ZIP !", std::chrono::seconds(20))) << term.ScreenText();
  term.Send(" ");
  term.Send(Encode(Terminal::kXterm, Key::kEsc));
  ASSERT_TRUE(term.WaitForText("Are You Sure (Y/N) ?")) << term.ScreenText();
  term.Send("y");
  // The program must have ended before drive C is examined below.
  EXPECT_EQ(term.WaitExit(), 0);

  ExpectToolLinksInto(prefix());
  for (const char* name : {"ZIPNAV.GRP", "ZIPNAV.SYS"}) {
    EXPECT_FALSE(fs::is_symlink(drive_c() / "DOS" / name)) << name << " is the user's to edit";
    EXPECT_EQ(ReadHostFile(drive_c() / "DOS" / name), ReadHostFile(prefix() / "share/zipnav" / name)) << name;
  }
}

TEST_F(Installed, MovedInstallRepointsTheLinksAndKeepsTheUsersDataFiles) {
  ASSERT_NO_FATAL_FAILURE(ListFiles(prefix()));
  ExpectToolLinksInto(prefix());

  const fs::path moved = root_.path() / "opt";
  // The links in drive C hold absolute targets, so after the rename they point at nothing until
  // the next run repairs them. From here on prefix() names no directory.
  fs::rename(prefix(), moved);
  // Both files are rewritten between the two runs: the first has seeded them, and the second must
  // leave the new text alone.
  std::ofstream(drive_c() / "DOS/ZIPNAV.SYS", std::ios::trunc) << "Packed by The Sysop\r\n";
  std::ofstream(drive_c() / "DOS/ZIPNAV.GRP", std::ios::trunc) << "*\r\nMine\r\nart\r\n#\r\n";

  ASSERT_NO_FATAL_FAILURE(ListFiles(moved));
  ExpectToolLinksInto(moved);
  EXPECT_EQ(ReadHostFile(drive_c() / "DOS/ZIPNAV.SYS"), "Packed by The Sysop\r\n");
  EXPECT_EQ(ReadHostFile(drive_c() / "DOS/ZIPNAV.GRP"), "*\r\nMine\r\nart\r\n#\r\n");
}

TEST_F(Installed, LeavesADriveCTheUserMapsAlone) {
  test::TempDir own_c;
  Options options = Start(prefix(), "-v");
  options.env.push_back({"ZIPNAV_DRIVES", "C=" + own_c.path().string() + ";Z=/"});
  PtyTerminal term(options);
  ASSERT_EQ(term.WaitExit(), 1) << term.ScreenText();
  EXPECT_TRUE(term.Contains("Error: ZIPNAV.GRP must be in current path!")) << term.ScreenText();
  EXPECT_TRUE(fs::is_empty(own_c.path()));
  EXPECT_FALSE(fs::exists(drive_c()));
}

// A binary run by hand from a fresh HOME, not installed: the build's own, or one copied
// somewhere alone.
class RunByHand : public ::testing::Test {
 protected:
  void SetUp() override { unsetenv("ZIPNAV_DRIVES"); }
  Options Start(const fs::path& program, const std::string& arg) const {
    return Options{{program.string(), arg},
                   {{"XDG_DATA_HOME", ""}, {"HOME", (root_.path() / "home").string()}, {"ZIPNAV_SOUND", "off"}},
                   root_.path().string()};
  }
  fs::path drive_c() const { return root_.path() / "home/.local/share/zipnav/drive_c"; }
  test::TempDir root_;
};

TEST_F(RunByHand, TheBuildsBinarySeedsDriveCFromTheBuildsOwnData) {
  PtyTerminal term(Start(kBuildDir / "bin/zipnav", "-v"));
  ASSERT_EQ(term.WaitExit(), 0) << term.ScreenText();
  EXPECT_TRUE(term.Contains("PKZIP.EXE   = C:\\DOS\\PKZIP.EXE")) << term.ScreenText();
  for (const char* name : {"ZIPNAV.GRP", "ZIPNAV.SYS"})
    EXPECT_EQ(ReadHostFile(drive_c() / "DOS" / name), ReadHostFile(fs::path(ZIPNAV_SOURCE_DIR) / "data" / name))
        << name;
  EXPECT_EQ(fs::read_symlink(drive_c() / "DOS/PKZIP.EXE"), kBuildDir / "bin/pkzip");
}

TEST_F(RunByHand, ABinaryWithNothingToSeedFromSaysWhatToDoAndFails) {
  const fs::path alone = root_.path() / "alone" / "zipnav";
  fs::create_directories(alone.parent_path());
  fs::copy_file(kBuildDir / "bin/zipnav", alone);
  PtyTerminal term(Start(alone, "-n"));
  ASSERT_EQ(term.WaitExit(), 1) << term.ScreenText();
  EXPECT_TRUE(term.Contains("no share/zipnav beside " + alone.parent_path().string())) << term.ScreenText();
  EXPECT_TRUE(term.Contains("ZIPNAV_DRIVES")) << term.ScreenText();
  EXPECT_FALSE(fs::exists(drive_c()));
}

TEST_F(RunByHand, HelpPrintsTheUsageAndWhereDriveCIsAndEnds) {
  for (const fs::path& program : {kBuildDir / "bin/zipnav", root_.path() / "usr/bin/zipnav"}) {
    if (program != kBuildDir / "bin/zipnav") {
      auto [status, output] = Shell("cmake --install " + Quote(kBuildDir) + " --prefix " + Quote(root_.path() / "usr"),
                                    root_.path() / "install.log");
      ASSERT_EQ(status, 0) << output;
    }
    auto [status, out] = Shell("HOME=" + Quote(root_.path() / "home") + " XDG_DATA_HOME= " + Quote(program) +
                                   " --help </dev/null",
                               root_.path() / "help.log");
    EXPECT_EQ(status, 0) << out;
    for (const char* part : {"usage: zipnav [-n | -v | --help]", "  -v ", "ZIPNAV_DRIVES", "ZIPNAV_SOUND"})
      EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
    EXPECT_NE(out.find("drive C: " + drive_c().string() + "\n"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(drive_c())) << "--help sets nothing up";
  }
}

// The demo drive as `make demo` makes it, with the build's own binary on it.
class Demo : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory_symlink(kBuildDir / "bin", root_.path() / "bin");
    auto [status, output] = Shell(Quote(fs::path(ZIPNAV_SOURCE_DIR) / "demo/make-demo.sh") + " " +
                                      Quote(root_.path()) + " " + Quote(ZIPNAV_SOURCE_DIR),
                                  root_.path() / "demo.log");
    ASSERT_EQ(status, 0) << output;
  }
  fs::path drive_c() const { return root_.path() / "demo/drive_c"; }
  Options Start() const {
    return Options{{(kBuildDir / "bin/zipnav").string(), "-n"},
                   {{"ZIPNAV_DRIVES", "C=" + drive_c().string() + ";Z=/"}, {"ZIPNAV_SOUND", "off"}},
                   (drive_c() / "FILES").string()};
  }
  test::TempDir root_;
};

TEST_F(Demo, AltTAndF4EachFindWhatTheyNeed) {
  PtyTerminal term(Start());
  ASSERT_TRUE(term.WaitForText("stored.zip")) << term.ScreenText();
  // From ".." down to stored.zip: badhead, damaged, music, nested, nodiz, oldtools, program.
  term.Send(Encode(Terminal::kXterm, Key::kHome));
  for (int i = 0; i < 8; ++i) term.Send(Encode(Terminal::kXterm, Key::kDown));
  term.Send(Encode(Terminal::kXterm, Key::kF4));
  ASSERT_TRUE(term.WaitForText("Press ANY KEY to Continue")) << term.ScreenText();
  EXPECT_TRUE(term.Contains(" Maximizing Compression...Done")) << term.ScreenText();
  term.Send(" ");
  term.Send(AltChar('t'));
  ASSERT_TRUE(term.WaitForText("Are You Sure")) << term.ScreenText();
  term.Send("y");
  ASSERT_TRUE(term.WaitForText("All Done! (Press a Key)")) << term.ScreenText();
  EXPECT_FALSE(term.Contains("FATAL ERROR!")) << term.ScreenText();
  term.Send(" ");
  const fs::path stored = drive_c() / "FILES/STORED.ZIP";
  auto [tested, report] = Shell("unzip -t " + Quote(stored), root_.path() / "unzip.log");
  EXPECT_EQ(tested, 0) << report;
  EXPECT_NE(report.find("VEXOR.NFO"), std::string::npos) << report;
  EXPECT_NE(report.find("DATA.DAT"), std::string::npos) << report;
}

}  // namespace
}  // namespace zipnav::e2e
