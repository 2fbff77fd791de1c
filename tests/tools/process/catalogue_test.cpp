// The web catalogue: text from archives drawn as the DOS screen draws it, and the site
// written by one rename a page, only where something changed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>

#include "tests/support/headless.h"
#include "tests/support/shell.h"
#include "tools/process/art_html.h"

namespace zipnav {
namespace {

namespace fs = std::filesystem;
using test::RunShell;
using test::ShellQuote;

TEST(CatalogueArt, DrawsAsTheScreenDoes) {
  struct Case {
    const char* what;
    std::string cp437, html;
  };
  const Case cases[] = {
      {"glyphs, markup escaped", "\xC9\xCD<b>&\"'\x01", "╔═&lt;b&gt;&amp;&quot;&#39;☺\n"},
      {"CR LF, LF and a lone CR end or restart lines", "ab\r\ncd\nxy\rz", "ab\ncd\nzy\n"},
      {"bright red on blue, then reset", "\x1B[1;31;44mRED\x1B[0m ok", "<span class=\"f12 b1\">RED</span> ok\n"},
      {"blink is a bright background, as BBS art means it", "\x1B[5;40;30mX", "<span class=\"f0 b8\">X</span>\n"},
      {"bright colours of 90-97", "\x1B[92mG", "<span class=\"f10 b0\">G</span>\n"},
      {"cursor forward leaves blank cells", "a\x1B[3Cb", "a   b\n"},
      {"cursor up draws over an earlier line", "abc\r\n\x1B[1A\x1B[1CX", "aXc\n"},
      {"a clear screen starts over", "gone\x1B[2Jkept", "kept\n"},
      {"Ctrl+Z ends the text", "seen\x1Aunseen", "seen\n"},
      {"title, clipboard and DCS strings dropped whole", "a\x1B]0;t\x07" "b\x1B]52;c;eA==\x1B\\c\x1BPq#0\x1B\\d",
       "abcd\n"},
      {"a C1 byte is its CP437 glyph", "\x9B" "31m", "¢31m\n"},
      {"an unfinished sequence draws nothing", "ok\x1B[12;", "ok\n"},
      {"trailing empty lines go", "one\r\n\r\n\r\n", "one\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(process::ArtHtml(c.cp437), c.html) << c.what;
}

TEST(CatalogueArt, CursorMovesStayWithinBounds) {
  const std::string far = "\x1B[9999;9999H*\x1B[99999999C*";
  const std::string html = process::ArtHtml(far);
  EXPECT_LT(html.size(), 2000u * 2 + 400 * 2);
  EXPECT_EQ(html.back(), '\n');
}

TEST(CatalogueArt, NamesThatAreNoUtf8OrHoldControlsAreShownSafely) {
  EXPECT_EQ(process::EscapeHtml("ok \xFF<\x1B\xC2\x9B"), "ok \xEF\xBF\xBD&lt;\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(process::EscapeHtml("caf\xC3\xA9"), "caf\xC3\xA9");
}

// zipnav-process --html run as a user runs it, twice over one area.
class CatalogueSite : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TMPDIR", dir_.path().c_str(), 1);
    fs::create_directories(area());
    dir_.Write("src/FILE_ID.DIZ", "First\r\n");
    Zip("ONE.ZIP");
    dir_.Write("src/FILE_ID.DIZ", "Second\r\n");
    Zip("TWO.ZIP");
  }
  void Zip(const std::string& name) {
    fs::remove(area() / name);
    ASSERT_EQ(RunShell("zip -q -X " + ShellQuote((area() / name).string()) + " FILE_ID.DIZ", dir_.path() / "src").status, 0);
  }
  fs::path area() const { return dir_.path() / "area"; }
  fs::path out() const { return dir_.path() / "www"; }
  void Catalogue() {
    const test::ShellRun run = RunShell(ShellQuote(std::string(ZIPNAV_BIN_DIR) + "/zipnav-process") + " --html " +
                                        ShellQuote(out().string()) + " " + ShellQuote(area().string()) + " 2>&1");
    ASSERT_EQ(run.status, 0) << run.out;
  }
  // Each file of the site by its inode: a page replaced by rename has a new one.
  std::map<std::string, ino_t> Inodes() const {
    std::map<std::string, ino_t> inodes;
    for (const fs::directory_entry& e : fs::directory_iterator(out())) {
      struct stat st {};
      stat(e.path().c_str(), &st);
      inodes[e.path().filename().string()] = st.st_ino;
    }
    return inodes;
  }
  std::string PageHolding(const std::string& text) const {
    for (const fs::directory_entry& e : fs::directory_iterator(out())) {
      const std::string name = e.path().filename().string();
      if (name.starts_with("a-") && test::ReadHostFile(e.path()).find(text) != std::string::npos) return name;
    }
    return {};
  }
  test::TempDir dir_;
};

TEST_F(CatalogueSite, ARerunRewritesOnlyWhatChangedAndRemovesWhatIsGone) {
  Catalogue();
  const std::map<std::string, ino_t> first = Inodes();
  const std::string one = PageHolding("ONE.ZIP"), two = PageHolding("TWO.ZIP");
  ASSERT_FALSE(one.empty());
  ASSERT_FALSE(two.empty());
  for (const auto& [name, inode] : first) EXPECT_FALSE(name.starts_with(".zipnav-catalogue.X")) << name;

  Catalogue();
  EXPECT_EQ(Inodes(), first) << "nothing changed, nothing written";

  dir_.Write("src/FILE_ID.DIZ", "Second, new\r\n");
  Zip("TWO.ZIP");
  fs::remove(area() / "ONE.ZIP");
  Catalogue();
  const std::map<std::string, ino_t> third = Inodes();
  EXPECT_FALSE(third.count(one)) << "the page of an archive that is gone goes";
  EXPECT_NE(third.at(two), first.at(two));
  EXPECT_NE(test::ReadHostFile(out() / two).find("Second, new"), std::string::npos);
  EXPECT_EQ(third.at("catalogue.css"), first.at("catalogue.css"));
  EXPECT_EQ(third.at("catalogue.js"), first.at("catalogue.js"));
}

TEST_F(CatalogueSite, ShardsIntoOneFolderWriteTheCatalogueOneRunWrites) {
  // Six directories, so that the shards' split (by a hash of each folder) leaves none empty
  // but by a rare chance.
  for (const char* sub : {"A", "B", "C", "D", "E"}) {
    fs::create_directories(area() / sub);
    fs::copy_file(area() / "ONE.ZIP", area() / sub / "THREE.ZIP");
  }
  const std::string process = ShellQuote(std::string(ZIPNAV_BIN_DIR) + "/zipnav-process");
  const fs::path whole = dir_.path() / "whole", sharded = dir_.path() / "sharded";
  ASSERT_EQ(RunShell(process + " -r --html " + ShellQuote(whole.string()) + " " + ShellQuote(area().string())).status, 0);
  for (int k = 0; k < 3; ++k)
    ASSERT_EQ(RunShell(process + " -r --shard " + std::to_string(k) + "/3 --html " + ShellQuote(sharded.string()) + " " +
                       ShellQuote(area().string())).status, 0);
  std::set<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(whole)) names.insert(e.path().filename().string());
  for (const fs::directory_entry& e : fs::directory_iterator(sharded)) names.insert(e.path().filename().string());
  for (const std::string& name : names) {
    if (name.starts_with(".zipnav-catalogue.lock")) continue;
    ASSERT_TRUE(fs::exists(whole / name) && fs::exists(sharded / name)) << name;
    EXPECT_EQ(test::ReadHostFile(whole / name), test::ReadHostFile(sharded / name)) << name;
  }
}

}  // namespace
}  // namespace zipnav
