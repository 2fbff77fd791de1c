// The readers of the tools' reports and the percentage line: the report scan, the member
// names of a test report, the percentage text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/progress.h"
#include "program/reports.h"

namespace zipnav {
namespace {

TEST(ReportHasErrors, OnlyTheLowerCaseWordWithinTheFirst79Characters) {
  const std::string pad75(75, ' ');
  struct Case {
    std::vector<std::string> report;
    bool damaged;
  };
  const Case cases[] = {
      {{}, false},
      {{"Testing ZIP: C:\\FILES\\A.ZIP", "  OK     A.TXT", "1 members tested, all OK"}, false},
      {{"  error  B.TXT (bad CRC)"}, true},
      {{"ERROR in B.TXT", "Error: no"}, false},     // capitals do not count
      {{pad75 + "erro" + "r"}, false},              // ends at character 80
      {{std::string(74, ' ') + "error"}, true},     // ends at character 79
      {{"  error  B.TXT", "all fine after"}, true}, // the scan goes on to the end
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReportHasErrors(c.report), c.damaged) << ::testing::PrintToString(c.report);
}

TEST(ReportSaysNotAZip, OnlyTheTestersLineForAFileThatIsNoZip) {
  struct Case {
    std::vector<std::string> report;
    bool not_a_zip;
  };
  const Case cases[] = {
      {{"error: cannot read C:\\FILES\\NOTES.ZIP (Not a zip archive)"}, true},
      {{"error: cannot read C:\\FILES\\A.ZIP (Read error)"}, false},
      {{"  error  B.TXT (bad CRC)", "error: 1 of 3 members damaged"}, false},
      {{"  OK     NOT A ZIP (NOT A ZIP ARCHIVE).TXT"}, false},
      {{}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReportSaysNotAZip(c.report), c.not_a_zip) << ::testing::PrintToString(c.report);
}

TEST(TestedMembers, NamesEveryMemberLineWhateverItsOutcome) {
  const std::vector<std::string> report = {
      "Testing ZIP: C:\\FILES\\A.ZIP",
      "  OK     DOCS/READ (ME).TXT",
      "  SKIP   OLD.BIN (imploded)",
      "  error  B (2).TXT (bad CRC)",
      "error: 1 of 3 members damaged",
  };
  EXPECT_EQ(TestedMembers(report),
            (std::vector<std::string>{"DOCS/READ (ME).TXT", "OLD.BIN", "B (2).TXT"}));
}

TEST(ListedMembers, TakesEverySizeFormTheListingPrints) {
  // Sizes too wide for their column come in units of 1024; the name keeps its blanks.
  const std::vector<std::string> listing = {
      "Searching ZIP: C:\\FILES\\BIG.ZIP",
      "",
      "    Length  Method        Size  Ratio    Date     Time    CRC-32  Name",
      "  --------  --------  --------  -----  --------  -----  --------  ----",
      "       120  Deflated        80    33%  05-06-01  07:08  0badf00d  SMALL.TXT",
      " 100000000  Stored      97656K     0%  05-06-01  07:08  12345678  BIG.BIN",
      "  9765625K  Deflated     4768K   100%  05-06-01  07:08  abcdef01  HUGE/ZERO S.BIN",
      "      512M  Stored         512M    0%  05-06-01  07:08  00000000  M.BIN",
      "       12X  Stored          12     0%  05-06-01  07:08  00000000  BADUNIT.BIN",
      "         K  Stored          12     0%  05-06-01  07:08  00000000  NODIGITS.BIN",
      "  --------            --------  -----                             ----",
      " 109765745K              102424K     6%                             4",
  };
  EXPECT_EQ(ListedMembers(listing),
            (std::vector<ListedMember>{{"SMALL.TXT", "0badf00d", "120"},
                                       {"BIG.BIN", "12345678", "100000000"},
                                       {"HUGE/ZERO S.BIN", "abcdef01", "9765625K"},
                                       {"M.BIN", "00000000", "512M"}}));
}

TEST(ProgressText, WholePercentagesWithHalvesRoundedUpInThreeCharacters) {
  struct Case {
    int i, count;
    const char* text;
  };
  const Case cases[] = {{1, 3, " Maximizing.. 33%"}, {2, 3, " Maximizing.. 67%"},
                        {3, 3, " Maximizing..100%"}, {1, 8, " Maximizing.. 13%"},
                        {3, 8, " Maximizing.. 38%"}, {1, 200, " Maximizing..  1%"},
                        {1, 201, " Maximizing..  0%"}, {1, 2, " Maximizing.. 50%"}};
  for (const Case& c : cases)
    EXPECT_EQ(ProgressText(" Maximizing..", c.i, c.count), c.text) << c.i << "/" << c.count;
}

}  // namespace
}  // namespace zipnav
