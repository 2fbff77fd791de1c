// The real zipnav binary in a pseudo-terminal while another process plants links, FIFOs and
// directories at its work file, and on a full drive C: nothing outside drive C is written and
// every command says what it could not do.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/e2e/harness.h"
#include "tests/support/headless.h"
#include "tests/support/planted.h"
#include "tests/support/small_disk.h"

namespace zipnav::e2e {
namespace {

namespace fs = std::filesystem;
using test::Outside;
using test::Planted;

class RealWorkFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::SeedBuiltDriveC(drive_.path()));
    fs::create_directories(drive_.path() / "FILES");
    const std::string make =
        "cd '" + (drive_.path() / "FILES").string() +
        "' && python3 -c \"import zipfile; z = zipfile.ZipFile('GOOD.ZIP', 'w', zipfile.ZIP_DEFLATED); "
        "z.writestr('FILE_ID.DIZ', 'Planted test\\r\\n'); z.writestr('A.TXT', 'a' * 3000); z.close()\"";
    ASSERT_EQ(std::system(make.c_str()), 0);
  }

  Options Start(const std::vector<std::string>& more_env = {}) const {
    Options options{{BinPath("zipnav"), "-n"},
                    {{"ZIPNAV_DRIVES", "C=" + drive_.path().string()}, {"ZIPNAV_SOUND", "off"}},
                    (drive_.path() / "FILES").string()};
    for (const std::string& entry : more_env) {
      const size_t equals = entry.find('=');
      options.env.push_back({entry.substr(0, equals), entry.substr(equals + 1)});
    }
    return options;
  }

  void Quit(PtyTerminal& term) {
    term.Send(Encode(Terminal::kXterm, Key::kEsc));
    ASSERT_TRUE(term.WaitForText("Are You Sure (Y/N) ?")) << term.ScreenText();
    term.Send("y");
    EXPECT_EQ(term.WaitExit(), 0);
  }

  test::TempDir drive_;
};

TEST_F(RealWorkFiles, WhatIsPlantedAtTheWorkFileWhileItRunsNeverTakesAWriteOut) {
  struct Case {
    Planted kind;
    Key key;
    const char* shows;
  };
  const Case cases[] = {
      {Planted::kLinkToFile, Key::kF2, "No Errors in ZIP"},
      {Planted::kHardLink, Key::kF2, "No Errors in ZIP"},
      {Planted::kFifo, Key::kF3, "Searching ZIP"},
      {Planted::kDirectory, Key::kEnter, "Planted test"},
  };
  for (const Case& c : cases) {
    Outside outside;
    const auto before = outside.Tree();
    PtyTerminal term(Start());
    ASSERT_TRUE(term.WaitForText("good.zip")) << term.ScreenText();
    outside.Plant(c.kind, drive_.path() / "FILE_ID.DIZ");
    term.Send(Encode(Terminal::kXterm, c.key));
    ASSERT_TRUE(term.WaitForText(c.shows)) << term.ScreenText();
    EXPECT_EQ(outside.Tree(), before) << c.shows;
    EXPECT_TRUE(test::IsOwnPlainFile(drive_.path() / "FILE_ID.DIZ")) << c.shows;
    term.Send(Encode(Terminal::kXterm, Key::kEsc));
    ASSERT_TRUE(term.WaitFor([&] { return !term.Contains(c.shows); })) << term.ScreenText();
    Quit(term);
  }
}

// Drive C full for the program and its tools alike: Enter says so and offers nothing.
TEST_F(RealWorkFiles, EnterOnAFullDriveCSaysSoAndNeverOffersToCreateADescription) {
  test::SmallDisk disk(drive_.path());
  disk.Fill(0);
  PtyTerminal term(Start(disk.Env()));
  ASSERT_TRUE(term.WaitForText("good.zip")) << term.ScreenText();
  term.Send(Encode(Terminal::kXterm, Key::kEnter));
  ASSERT_TRUE(term.WaitForText("Not Enough Disk Space on C:")) << term.ScreenText();
  EXPECT_FALSE(term.Contains("create one")) << term.ScreenText();
  term.Send(" ");
  ASSERT_TRUE(term.WaitFor([&] { return !term.Contains("Not Enough Disk Space"); })) << term.ScreenText();
  Quit(term);
}

}  // namespace
}  // namespace zipnav::e2e
