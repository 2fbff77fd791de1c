// Enter on a file in the whole program on the headless platform, with the real tools:
// converting LHA/LZH, ARJ and ARC archives to ZIP (ARJ and ARC refused without their
// tools), running a program, and what Enter on a drive entry does.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/planted.h"
#include "tests/support/tool_session.h"

namespace zipnav::test {
namespace {

using namespace key;
using Keys = std::vector<uint16_t>;

const uint16_t kYes = BiosCodeOfChar('y'), kNo = BiosCodeOfChar('n');

// A fresh program over C:\BBS holding the given fixture as name, run through the keys;
// the tools named in `missing` are taken out of C:\DOS first.
std::unique_ptr<ToolSession> Over(const std::string& fixture, const std::string& name, const Keys& keys,
                                  const std::vector<std::string>& missing = {}) {
  auto s = std::make_unique<ToolSession>();
  fs::copy_file(fs::path(ZIPNAV_FIXTURES_DIR) / fixture, s->bbs() / name);
  for (const std::string& tool : missing) fs::remove(s->c() / "DOS" / tool);
  for (uint16_t key : keys) s->Press({key});
  s->RunToWait();
  return s;
}

std::string Popup(const Screen& screen) {
  return RowText(screen, 13) + "\n" + RowText(screen, 14);
}

// The ZIP's files (upper-cased names, dates, sizes) against the LZH extracted by 7-Zip into
// REF.
void ExpectSameFilesAndDates(ToolSession& s, const std::string& zip) {
  const std::string result = s.Python(
      "import os, time, zipfile\n"
      "z = zipfile.ZipFile('" + zip + "')\n"
      "zipped = sorted((i.filename.upper(), i.date_time, i.file_size) for i in z.infolist() if not i.is_dir())\n"
      "ref = []\n"
      "for root, dirs, files in os.walk('REF'):\n"
      "  for f in files:\n"
      "    p = os.path.join(root, f)\n"
      "    t = time.localtime(os.path.getmtime(p))\n"
      "    ref.append((os.path.relpath(p, 'REF').replace(os.sep, '/').upper(),\n"
      "                (t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec - t.tm_sec % 2),\n"
      "                os.path.getsize(p)))\n"
      "print(zipped == sorted(ref) and len(ref) > 0)\nprint(zipped)\nprint(sorted(ref))\n");
  EXPECT_EQ(result.substr(0, 5), "True\n") << result;
}

TEST(LhaConversion, MakesAZipThatTestsWholeWithTheSameFilesAndDates) {
  for (const std::string fixture :
       {"lzh/lha213_subdir.lzh", "lzh/lha213_lh5.lzh", "lzh_made/lh5_level1.lzh"}) {
    SCOPED_TRACE(fixture);
    const auto asked = Over(fixture, "OLD.LZH", {kEnter, kYes});
    EXPECT_NE(Popup(asked->screen()).find("Delete Source File (y/n) ?"), std::string::npos)
        << ScreenText(asked->screen());
    EXPECT_NE(RowText(asked->screen(), 13).find("Conversion Complete"), std::string::npos);

    const auto kept = Over(fixture, "OLD.LZH", {kEnter, kYes, kNo});
    ToolSession& s = *kept;
    ASSERT_EQ(s.Host("7z x -oREF OLD.LZH").status, 0);
    const ShellRun tested = s.Host("unzip -t OLD.ZIP");
    EXPECT_EQ(tested.status, 0) << tested.out;
    ExpectSameFilesAndDates(s, "OLD.ZIP");
    EXPECT_TRUE(fs::exists(s.bbs() / "OLD.LZH"));
    EXPECT_FALSE(s.Exists("C:\\ZIPNAV.TMP"));
    EXPECT_FALSE(s.Exists("C:\\FILE_ID.DIZ"));
    // The panel has read the directory again, the highlight on the new archive.
    EXPECT_NE(ScreenText(s.screen()).find("old.zip"), std::string::npos) << ScreenText(s.screen());
    std::string highlighted;
    for (int row = 4; row <= 22; ++row)
      if (s.screen().At(7, row).attr == 0x7A) highlighted = RowText(s.screen(), row, 7, 7);
    EXPECT_EQ(highlighted, "old.zip");

    const auto deleted = Over(fixture, "OLD.LZH", {kEnter, kYes, kYes});
    EXPECT_FALSE(fs::exists(deleted->bbs() / "OLD.LZH"));
    EXPECT_EQ(deleted->Host("unzip -t OLD.ZIP").status, 0);
  }
}

// MacLHA (MacBinary inside, levels 1 and 2), self-extracting programs, and Unix names with
// control sequences convert to a ZIP that tests whole, holding names without control bytes
// and the data fork alone.
TEST(LhaConversion, MacLhaSelfExtractingAndUnixShapesConvert) {
  struct Case {
    const char* fixture;
    std::string names;  // the ZIP's file names, sorted, one a line
  };
  const Case cases[] = {
      {"lzh_made/maclha_level1.lzh", "subdir/subdir2/hello.txt\n"},
      {"lzh_made/maclha_level2.lzh", "subdir/subdir2/hello.txt\n"},
      {"lzh_made/sfx_dos.exe", "docs/readme\ngpl-2\n"},
      {"lzh_made/sfx_dos.com", "docs/readme\ngpl-2\n"},
      {"lzh_made/level0_dirs.lzh", "subdir/deeper/last.txt\nsubdir/ff.txt\nsubdir/note.txt\n"},
      {"lzh_made/unix_names.lzh", "man/Locale::gettext.3pm.gz\n\u2190]0;PWNED\u2022\u2190[2J\u2190[6n.txt\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const auto converted = Over(c.fixture, "OLD.LZH", {kEnter, kYes, kNo});
    ToolSession& s = *converted;
    const ShellRun tested = s.Host("unzip -t OLD.ZIP");
    EXPECT_EQ(tested.status, 0) << tested.out;
    const std::string names = s.Python(
        "import zipfile\n"
        "for n in sorted(i.filename for i in zipfile.ZipFile('OLD.ZIP').infolist() if not i.is_dir()):\n"
        "  assert not any(ord(ch) < 32 or ord(ch) == 127 for ch in n), repr(n)\n"
        "  print(n)\n");
    EXPECT_EQ(names, c.names);
  }
  const auto mac = Over("lzh_made/maclha_level2.lzh", "OLD.LZH", {kEnter, kYes, kNo});
  EXPECT_EQ(mac->Python("import zipfile\n"
                        "print(zipfile.ZipFile('OLD.ZIP').read('subdir/subdir2/hello.txt'))\n"),
            "b'Hello from a Mac.\\r'\n");
}

TEST(LhaConversion, AnEmptyDirectoryIsKept) {
  const auto converted = Over("lzh_made/empty_dir.lzh", "OLD.LZH", {kEnter, kYes, kNo});
  ToolSession& s = *converted;
  const ShellRun tested = s.Host("unzip -t OLD.ZIP");
  EXPECT_EQ(tested.status, 0) << tested.out;
  EXPECT_EQ(s.Python("import zipfile\n"
                     "for i in sorted(zipfile.ZipFile('OLD.ZIP').infolist(), key=lambda i: i.filename):\n"
                     "  print(i.filename, i.is_dir())\n"),
            "sub/emptydir/ True\nsub/note.txt False\n");
}

TEST(LhaConversion, AnExistingZipIsNamedAndNothingIsConverted) {
  auto s = std::make_unique<ToolSession>();
  fs::copy_file(fs::path(ZIPNAV_FIXTURES_DIR) / "lzh/lha213_lh5.lzh", s->bbs() / "OLD.LHA");
  WriteFile(s->bbs() / "OLD.ZIP", "the user's own");
  s->Press({kEnter, kYes});
  s->RunToWait();
  EXPECT_EQ(RowText(s->screen(), 13, 36, 8), "WARNING!") << ScreenText(s->screen());
  EXPECT_EQ(RowText(s->screen(), 14, 26, 24), " OLD.ZIP Already Exists!");
  EXPECT_EQ(s->screen().At(26, 14).attr, 0x4F);
  EXPECT_EQ(ReadHostFile(s->bbs() / "OLD.ZIP"), "the user's own");
  EXPECT_FALSE(s->Exists("C:\\ZIPNAV.TMP"));

  // A name of eight characters makes the notice as wide as the popup: it is still shown whole.
  auto full = std::make_unique<ToolSession>();
  fs::copy_file(fs::path(ZIPNAV_FIXTURES_DIR) / "lzh/lha213_lh5.lzh", full->bbs() / "LONGNAME.LZH");
  WriteFile(full->bbs() / "LONGNAME.ZIP", "the user's own");
  full->Press({kEnter, kYes});
  full->RunToWait();
  EXPECT_NE(ScreenText(full->screen()).find(" LONGNAME.ZIP Already Exists!"), std::string::npos)
      << ScreenText(full->screen());
  EXPECT_EQ(ReadHostFile(full->bbs() / "LONGNAME.ZIP"), "the user's own");
}

// Damaged data, a cut header, an absolute name, a link, names DOS makes one file: LHA
// extracts some members or none, and PKZIP would pack those into an archive that tests
// whole. No ZIP reaches the file area (the one made on drive C is removed), and the source
// is never offered for deletion.
TEST(LhaConversion, AFailedConversionLeavesNoZipAndNeverOffersToDeleteTheSource) {
  for (const std::string fixture :
       {"lzh_made/damaged_data.lzh", "lzh_made/cut_in_header.lzh",
        "lzh_made/hostile_absolute.lzh", "lzh_made/hostile_link.lzh", "lzh_made/case_twins.lzh"}) {
    SCOPED_TRACE(fixture);
    const auto s = Over(fixture, "OLD.LZH", {kEnter, kYes});
    EXPECT_NE(RowText(s->screen(), 13).find("Conversion Failed"), std::string::npos)
        << ScreenText(s->screen());
    EXPECT_EQ(RowText(s->screen(), 14, 26, 26), " No ZIP Made, Source Kept!");
    EXPECT_EQ(s->screen().At(26, 14).attr, 0x4F);
    EXPECT_FALSE(fs::exists(s->bbs() / "OLD.ZIP"));
    EXPECT_FALSE(s->Exists("C:\\ZIPNAV.$$$"));
    EXPECT_FALSE(s->Exists("C:\\ZIPNAV.TMP"));

    const auto after = Over(fixture, "OLD.LZH", {kEnter, kYes, kYes, kYes});
    EXPECT_TRUE(fs::exists(after->bbs() / "OLD.LZH"));
    EXPECT_EQ(ReadHostFile(after->bbs() / "OLD.LZH"),
              ReadHostFile(fs::path(ZIPNAV_FIXTURES_DIR) / fixture));
    EXPECT_FALSE(fs::exists(after->bbs() / "OLD.ZIP"));
  }
}

// A dot in a folder's name is no extension: the ZIP goes beside its source.
TEST(LhaConversion, AFolderWithADotInItsNameGetsTheZip) {
  dos::Config config = BbsConfig();
  config.current_dirs['C'] = "\\BBS\\NEW.DIR";
  auto s = std::make_unique<ToolSession>(config);
  fs::create_directories(s->bbs() / "NEW.DIR");
  fs::copy_file(fs::path(ZIPNAV_FIXTURES_DIR) / "lzh/lha213_lh5.lzh", s->bbs() / "NEW.DIR" / "ARC.LZH");
  WriteFile(s->bbs() / "NEW.ZIP", "the user's own");
  s->Press({kEnter, kYes, kNo});
  s->RunToWait();
  EXPECT_EQ(s->Host("unzip -tq NEW.DIR/ARC.ZIP").status, 0) << ScreenText(s->screen());
  EXPECT_EQ(ReadHostFile(s->bbs() / "NEW.ZIP"), "the user's own");
}

// A link at C:\ZIPNAV.TMP, to a folder outside or to drive C's root, is taken away itself:
// the conversion unpacks into a directory of its own and nothing the link led to changes.
TEST(LhaConversion, ALinkAtTheTemporaryDirectoryIsRemovedNotFollowed) {
  for (const bool to_root : {false, true}) {
    SCOPED_TRACE(to_root ? "to drive C's root" : "to a folder outside");
    auto s = std::make_unique<ToolSession>();
    fs::copy_file(fs::path(ZIPNAV_FIXTURES_DIR) / "lzh/lha213_lh5.lzh", s->bbs() / "OLD.LZH");
    Outside outside;
    const auto before = outside.Tree();
    s->h().keyboard.Then([&] {
      fs::create_directory_symlink(to_root ? s->c() : outside.path() / "folder", s->c() / "ZIPNAV.TMP");
    });
    s->Press({kEnter, kYes});
    s->RunToWait();
    EXPECT_NE(Popup(s->screen()).find("Delete Source File (y/n) ?"), std::string::npos) << ScreenText(s->screen());
    EXPECT_EQ(outside.Tree(), before);
    EXPECT_FALSE(fs::exists(s->c() / "GPL-2"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(s->c() / "ZIPNAV.TMP")));
    EXPECT_EQ(s->Host("unzip -Z1 OLD.ZIP").out, "gpl-2\n");
  }
}

TEST(LhaConversion, NothingIsUnpackedWhenTheTemporaryDirectoryCannotBeMade) {
  auto s = std::make_unique<ToolSession>();
  fs::copy_file(fs::path(ZIPNAV_FIXTURES_DIR) / "lzh/lha213_lh5.lzh", s->bbs() / "OLD.LZH");
  WriteFile(s->c() / "ZIPNAV.TMP", "a file in the way");
  s->Press({kEnter, kYes});
  s->RunToWait();
  EXPECT_EQ(RowText(s->screen(), 14, 26, 26), " Cannot Use C:\\ZIPNAV.TMP!") << ScreenText(s->screen());
  EXPECT_EQ(s->h().dos->CurrentDir(), "C:\\BBS");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(s->bbs())) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"OLD.LZH"});
  EXPECT_EQ(ReadHostFile(s->c() / "ZIPNAV.TMP"), "a file in the way");
}

// The ZIP a conversion made holds every file of the ARJ or ARC archive (made from
// arj_arc_source by Debian's arj, with the folder, or arc), byte for byte, with its date.
void ExpectSourceFiles(ToolSession& s, const std::string& zip, bool made_by_arj) {
  const std::string result = s.Python(
      "import calendar, time, zipfile\n"
      "src = '" + (fs::path(ZIPNAV_FIXTURES_DIR) / "arj_arc_source").string() + "/'\n"
      "z = zipfile.ZipFile('" + zip + "')\n"
      "names = ['EMPTY.TXT', 'PACKED.BIN', 'RAND.BIN', 'RUNS.BIN', 'SKEW.BIN', 'TEXT.TXT']\n"
      "names += ['SUB/NOTE.TXT'] if " + (made_by_arj ? "True" : "False") + " else []\n"
      "got = sorted(i.filename.upper() for i in z.infolist() if not i.is_dir())\n"
      "ok = got == sorted(names)\n"
      "for n in names:\n"
      "  info = z.getinfo(next(i.filename for i in z.infolist() if i.filename.upper() == n))\n"
      "  ok = ok and z.read(info) == open(src + n, 'rb').read()\n"
      "  # ARJ for Unix keeps the moment, ARC the DOS clock time it was made at (in UTC).\n"
      "  utc = (1999, 12, 31, 23, 59, 58) if n == 'TEXT.TXT' else (1994, 5, 6, 7, 8, 10)\n"
      "  want = time.localtime(calendar.timegm(utc + (0, 0, 0)))[:6] if " +
          (made_by_arj ? "True" : "False") + " else utc\n"
      "  ok = ok and info.date_time == want\n"
      "  if not ok: print(n, info.date_time, want)\n"
      "print(ok, got)\n");
  EXPECT_EQ(result.substr(0, 5), "True ") << result;
}

TEST(ArjArcConversion, MakesAZipThatTestsWholeWithEveryMemberAndItsDate) {
  struct Case {
    const char* fixture;
    const char* name;
    bool made_by_arj;
  };
  for (const Case& c : {Case{"arj/M1.ARJ", "OLD.ARJ", true}, Case{"arj/M4.ARJ", "OLD.ARJ", true},
                        Case{"arc/NORMAL.ARC", "OLD.ARC", false},
                        Case{"arc/OLD.ARC", "OLD.ARC", false}}) {
    SCOPED_TRACE(c.fixture);
    const std::string kind = std::string(c.name).substr(4);
    const auto converting = Over(c.fixture, c.name, {kEnter, kYes});
    EXPECT_NE(RowText(converting->screen(), 13).find("Conversion Complete"), std::string::npos)
        << ScreenText(converting->screen());
    EXPECT_EQ(RowText(converting->screen(), 14, 26, 27), " Delete Source File (y/n) ?");

    const auto kept = Over(c.fixture, c.name, {kEnter, kYes, kNo});
    const ShellRun tested = kept->Host("unzip -t OLD.ZIP");
    EXPECT_EQ(tested.status, 0) << tested.out;
    ExpectSourceFiles(*kept, "OLD.ZIP", c.made_by_arj);
    EXPECT_TRUE(fs::exists(kept->bbs() / c.name));
    EXPECT_FALSE(kept->Exists("C:\\ZIPNAV.TMP"));

    const auto deleted = Over(c.fixture, c.name, {kEnter, kYes, kYes});
    EXPECT_FALSE(fs::exists(deleted->bbs() / c.name)) << kind;
    EXPECT_EQ(deleted->Host("unzip -t OLD.ZIP").status, 0);
  }
}

TEST(ArjArcConversion, AnArchiveThatDidNotUnpackWholeKeepsItsSource) {
  for (const std::string fixture :
       {"arj/BADDATA.ARJ", "arj/GARBLED.ARJ", "arj/VOLUMES.ARJ", "arc/BADDATA.ARC", "arc/UNKNOWN.ARC"}) {
    SCOPED_TRACE(fixture);
    const std::string name = "OLD" + fixture.substr(fixture.size() - 4);
    const auto s = Over(fixture, name, {kEnter, kYes});
    EXPECT_NE(RowText(s->screen(), 13).find("Conversion Failed"), std::string::npos)
        << ScreenText(s->screen());
    EXPECT_EQ(RowText(s->screen(), 14, 26, 26), " No ZIP Made, Source Kept!");
    EXPECT_FALSE(fs::exists(s->bbs() / "OLD.ZIP")) << "a failed conversion leaves no ZIP";

    const auto after = Over(fixture, name, {kEnter, kYes, kYes, kYes});
    EXPECT_EQ(ReadHostFile(after->bbs() / name), ReadHostFile(fs::path(ZIPNAV_FIXTURES_DIR) / fixture));
    EXPECT_FALSE(after->Exists("C:\\ZIPNAV.TMP"));
  }
}

TEST(SelectAction, ArcAndArjAreRefusedWithoutTheirToolsAndNothingChanges) {
  for (const std::string kind : {"ARC", "ARJ"}) {
    const std::string name = "OLD." + kind;
    const std::vector<std::string> missing = {kind + ".EXE"};
    const auto asked = Over("lzh/lha213_lh5.lzh", name, {kEnter}, missing);
    EXPECT_NE(RowText(asked->screen(), 13).find(kind + " Archive"), std::string::npos) << kind;
    EXPECT_EQ(RowText(asked->screen(), 14, 26, 28), " Convert to ZIP File (y/n) ?");
    EXPECT_EQ(asked->screen().CursorCol(), 54);

    const auto refused = Over("lzh/lha213_lh5.lzh", name, {kEnter, kYes}, missing);
    EXPECT_EQ(RowText(refused->screen(), 14, 30, 20), " Cannot convert yet!") << kind;
    EXPECT_EQ(RowText(refused->screen(), 13, 35, 11), kind + " Archive");

    const auto main_screen = Over("lzh/lha213_lh5.lzh", name, {}, missing);
    for (const Keys& keys : {Keys{kEnter, kYes, kEnter}, Keys{kEnter, kNo}}) {
      const auto done = Over("lzh/lha213_lh5.lzh", name, keys, missing);
      EXPECT_EQ(done->screen().SaveAll().cells, main_screen->screen().SaveAll().cells) << kind;
      EXPECT_FALSE(fs::exists(done->bbs() / "OLD.ZIP"));
    }
  }
}

TEST(SelectAction, AFileOfNoKnownKindGetsTheNotZipError) {
  ToolSession s;
  WriteFile(s.bbs() / "NOTES.TXT", "plain text");
  s.Press({kF5, kEnter});  // all files
  s.RunToWait();
  EXPECT_EQ(RowText(s.screen(), 11, 37, 6), "Error!") << ScreenText(s.screen());
  EXPECT_EQ(RowText(s.screen(), 12, 27, 26), "The file you have selected");
}

TEST(SelectAction, AProgramRunsWithTheTerminalAndTheScreenComesBack) {
  auto run = [](const Keys& keys) {
    auto s = std::make_unique<ToolSession>();
    const fs::path program = s->bbs() / "HELLO.EXE";
    WriteFile(program, "#!/bin/sh\necho ran > RAN.TXT\n");
    fs::permissions(program, fs::perms::owner_all);
    s->Press({kF5});  // all files
    for (uint16_t key : keys) s->Press({key});
    s->RunToWait();
    return s;
  };
  const auto before = run({});
  const auto asked = run({kEnter});
  EXPECT_EQ(RowText(asked->screen(), 14, 25, 30), " Execute Selected File (y/n) ?");
  EXPECT_EQ(asked->screen().CursorCol(), 55);

  const auto waiting = run({kEnter, kYes});
  EXPECT_TRUE(fs::exists(waiting->bbs() / "RAN.TXT"));
  ASSERT_FALSE(waiting->h().console.lines.empty());
  EXPECT_EQ(waiting->h().console.lines.back(), "Press a key to return to ZIPNAV");
  EXPECT_EQ(waiting->h().console.suspends, 1);
  EXPECT_EQ(waiting->screen().At(40, 12), (Cell{' ', 0x00}));

  const auto back = run({kEnter, kYes, BiosCodeOfChar('x')});
  EXPECT_EQ(back->screen().SaveAll().cells, before->screen().SaveAll().cells);
  const auto declined = run({kEnter, kNo});
  EXPECT_FALSE(fs::exists(declined->bbs() / "RAN.TXT"));
  EXPECT_EQ(declined->screen().SaveAll().cells, before->screen().SaveAll().cells);
}

TEST(SelectAction, EnterOnADriveEntryIsThePanels) {
  TempDir d;
  dos::Config config = BbsConfig();
  config.drives['D'] = d.path();
  ToolSession s(config);
  MakeZip(s, "DEMO.ZIP", {{"FILE_ID.DIZ", "text\r\n"}});
  s.Press({kF7, kHome, kEnter});  // drive entries shown; D is first
  s.RunToWait();
  EXPECT_NE(RowText(s.screen(), 3).find("D:\\"), std::string::npos) << ScreenText(s.screen());
  EXPECT_EQ(s.h().console.suspends, 0);
  EXPECT_FALSE(s.Exists("C:\\FILE_ID.DIZ"));
}

// Drive C holding the work file in two case spellings (an archive with both twins was
// fetched): both go before the next fetch, so an archive without a description always asks.
TEST(SelectAction, AStaleWorkFileInAnyCaseNeverPassesForTheNextDescription) {
  auto s = std::make_unique<ToolSession>();
  ASSERT_EQ(s->Host("printf 'x' > X.TXT && zip -q PLAIN.ZIP X.TXT").status, 0);
  WriteFile(s->c() / "FILE_ID.DIZ", "another archive's text");
  WriteFile(s->c() / "file_id.diz", "another archive's twin");
  s->Press({kEnter});
  s->RunToWait();
  EXPECT_NE(RowText(s->screen(), 12).find("Surprise!"), std::string::npos) << ScreenText(s->screen());
  EXPECT_FALSE(fs::exists(s->c() / "FILE_ID.DIZ"));
  EXPECT_FALSE(fs::exists(s->c() / "file_id.diz"));
}

// What a run that ended early left on drive C (the packing copy, the work file, the
// temporary directory) is gone once the program has started again.
TEST(SelectAction, TheNextStartRemovesWhatAnEarlierRunLeftOnDriveC) {
  auto s = std::make_unique<ToolSession>();
  s->RunToWait();  // the earlier run, which ends early: it never reaches its exit
  WriteFile(s->c() / "ZIPNAV.$$$", "a half-made copy");
  WriteFile(s->c() / "file_id.diz", "a description");
  WriteFile(s->c() / "ZIPNAV.TMP" / "MEMBER.TXT", "an extracted member");
  s->RunToWait();
  EXPECT_FALSE(fs::exists(s->c() / "ZIPNAV.$$$"));
  EXPECT_FALSE(fs::exists(s->c() / "file_id.diz"));
  EXPECT_FALSE(fs::exists(s->c() / "ZIPNAV.TMP"));
}

}  // namespace
}  // namespace zipnav::test
