#include "program/command_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace zipnav {
namespace {

struct TextCase {
  std::string input;
  std::string expected;
};

TEST(StripExt, CutsAtTheFirstDotOfTheWholeText) {
  const TextCase cases[] = {
      {"C:\\NEW.DIR\\ARC.LZH", "C:\\NEW"},
      {"ARC.LZH", "ARC"},
      {"README", "README"},
      {"A.B.C", "A"},
      {".PROFILE", ""},
      {"", ""},
  };
  for (const TextCase& c : cases) EXPECT_EQ(StripExt(c.input), c.expected) << c.input;
}

TEST(TidyPath, CollapsesBackslashesAndCutsEveryPartTo83) {
  const TextCase cases[] = {
      {"MYARCHIVE.ZIP", "MYARCHIV.ZIP"},
      {"ABCDEFGHIJK", "ABCDEFGH"},
      {"A.B.C", "A.B.C"},
      {"SUB\\\\NEW", "SUB\\NEW"},
      {"SUB\\\\\\\\NEW", "SUB\\NEW"},          // a longer run shrinks to one
      {"\\\\SERVER", "\\\\SERVER"},             // a pair at the start stays
      {"\\\\\\X", "\\\\X"},                     // and a run there shrinks to two
      {"C:\\\\X", "C:\\\\X"},                   // a pair after a colon stays
      {"C:\\\\\\\\X", "C:\\\\X"},
      {"C:\\LONGDIRECTORY\\LONGFILENAME.TEXT", "C:\\LONGDIRE\\LONGFILE.TEX"},
      {"VERYLONGNAME.X.TOOLONG", "VERYLONG.TOO"},  // 8 before the last dot, 3 after
      {"NAME.", "NAME."},
      {"", ""},
  };
  for (const TextCase& c : cases) EXPECT_EQ(TidyPath(c.input), c.expected) << c.input;
}

TEST(JoinPath, PutsOneBackslashBetweenSoARootGivesTwo) {
  EXPECT_EQ(JoinPath("C:\\FILES", "ARC.ZIP"), "C:\\FILES\\ARC.ZIP");
  EXPECT_EQ(JoinPath("C:\\", "ARC.ZIP"), "C:\\\\ARC.ZIP");
}

// Every form of the table, written out as the program builds it, with sample operands.
TEST(CommandLines, AreBuiltExactlyAsTheTableShows) {
  const std::string pkzip = "C:\\DOS\\PKZIP.EXE", pkunzip = "C:\\DOS\\PKUNZIP.EXE",
                    pkzipfix = "C:\\DOS\\PKZIPFIX.EXE", lha = "C:\\DOS\\LHA.EXE",
                    move = "C:\\DOS\\MOVE.EXE", deltree = "C:\\DOS\\DELTREE.EXE";
  const std::string current = "C:\\FILES\\ARC.ZIP", lzh = "C:\\NEW.DIR\\ARC.LZH",
                    work = "C:\\FILES\\DOC.TXT", target = "C:\\KEEP";
  const TextCase cases[] = {
      {EraseWorkFileLine(), "erase c:\\file_id.diz > nul"},
      {ClearTempDirLine(deltree), "C:\\DOS\\DELTREE.EXE /y c:\\zipnav.tmp > nul "},
      {RunProgramLine("C:\\GAMES\\PLAY.EXE"), "C:\\GAMES\\PLAY.EXE"},
      {ConversionUnpackLine(lha, lzh), "C:\\DOS\\LHA.EXE x C:\\NEW.DIR\\ARC.LZH > nul"},
      {PackConversionLine(pkzip), "C:\\DOS\\PKZIP.EXE c:\\zipnav.$$$ c:*.* -r > nul "},
      {PlaceConversionLine(move, "C:\\NEW.DIR\\ARC.ZIP"),
       "C:\\DOS\\MOVE.EXE c:\\zipnav.$$$ C:\\NEW.DIR\\ARC.ZIP > nul"},
      {DeleteSourceLine(deltree, lzh), "C:\\DOS\\DELTREE.EXE /y C:\\NEW.DIR\\ARC.LZH > nul "},
      {FetchDescriptionLine(pkunzip, current),
       "C:\\DOS\\PKUNZIP.EXE C:\\FILES\\ARC.ZIP -o -limit=8192 file_id.diz c:\\ >nul"},
      {TestLine(pkunzip, current), "C:\\DOS\\PKUNZIP.EXE -t C:\\FILES\\ARC.ZIP> c:\\file_id.diz "},
      {RepairLine(pkzipfix, current),
       "C:\\DOS\\PKZIPFIX.EXE C:\\FILES\\ARC.ZIP > c:\\file_id.diz"},
      {ReplaceLine(move, current),
       "C:\\DOS\\MOVE.EXE /y c:\\dos\\pkfixed.zip C:\\FILES\\ARC.ZIP > nul"},
      {ListLine(pkunzip, current),
       "C:\\DOS\\PKUNZIP.EXE -c -v C:\\FILES\\ARC.ZIP > c:\\file_id.diz "},
      {ExtractTextFilesLine(pkunzip, current),
       "C:\\DOS\\PKUNZIP.EXE -o -limit=4M C:\\FILES\\ARC.ZIP *.diz *.nfo *.txt *.doc read*.* "
       "c:\\zipnav.tmp > nul"},
      {TestRepairedLine(pkunzip), "C:\\DOS\\PKUNZIP.EXE -t c:\\dos\\pkfixed.zip >> c:\\file_id.diz"},
      {RemoveTextTempDirLine(deltree), "C:\\DOS\\DELTREE.EXE /y c:\\zipnav.tmp >nul"},
      {UnpackLine(pkunzip, current), "C:\\DOS\\PKUNZIP.EXE -o C:\\FILES\\ARC.ZIP \\zipnav.tmp > nul"},
      {UnpackFromFolderLine(pkunzip, "ARC.ZIP"),
       "C:\\DOS\\PKUNZIP.EXE -o ARC.ZIP c:\\zipnav.tmp > nul"},
      {RepackLine(pkzip, current), "C:\\DOS\\PKZIP.EXE C:\\FILES\\ARC.ZIP c:*.* -r -ex > nul"},
      {RemoveRepackTempDirLine(deltree), "C:\\DOS\\DELTREE.EXE /y c:\\zipnav.tmp > nul"},
      {AddInfoFileLine(pkzip, current), "C:\\DOS\\PKZIP.EXE -a C:\\FILES\\ARC.ZIP c:\\vexor.nfo >nul"},
      {SetCommentLine(pkzip, current),
       "C:\\DOS\\PKZIP.EXE -z C:\\FILES\\ARC.ZIP < c:\\vexor.com > nul"},
      {AddMarkedLine(pkzip, current, work),
       "C:\\DOS\\PKZIP.EXE -a C:\\FILES\\ARC.ZIP C:\\FILES\\DOC.TXT >nul"},
      {CreateLine(pkzip, "C:\\FILES\\NEW.ZIP", work),
       "C:\\DOS\\PKZIP.EXE -a C:\\FILES\\NEW.ZIP C:\\FILES\\DOC.TXT >nul"},
      {DeleteMarkedLine(deltree, work), "C:\\DOS\\DELTREE.EXE /Y C:\\FILES\\DOC.TXT >nul"},
      {DeleteOneLine(deltree, current), "C:\\DOS\\DELTREE.EXE /Y C:\\FILES\\ARC.ZIP >nul"},
      {MoveLine(move, current, target), "C:\\DOS\\MOVE.EXE /Y C:\\FILES\\ARC.ZIP C:\\KEEP >nul"},
      {SaveDescriptionLine(pkzip, current),
       "C:\\DOS\\PKZIP.EXE -a C:\\FILES\\ARC.ZIP c:\\file_id.diz >nul"},
      {RemoveDescriptionLine(pkzip, current),
       "C:\\DOS\\PKZIP.EXE -d C:\\FILES\\ARC.ZIP file_id.diz >nul"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(c.input, c.expected);
}

}  // namespace
}  // namespace zipnav
