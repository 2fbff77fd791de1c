/*
 * Checks how the host names of a directory become unique 8.3 names, along with the validity and
 * case-folding helpers. Fixed tables give the exact alias for each kind of name. A larger mixed
 * list is then tested for properties that must hold whatever the aliases are: valid, unique,
 * without blanks, and independent of the order of the listing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "platform/dos/names.h"

namespace zipnav::dos {
namespace {

// Keyed by host name so that a table can be compared whole; the order of NameDirectory's result is
// lost here and is checked by the shuffling test instead.
std::map<std::string, std::string> Named(std::vector<std::string> hosts) {
  std::map<std::string, std::string> out;
  for (auto& entry : NameDirectory(std::move(hosts))) out[entry.host] = entry.dos;
  return out;
}

// One directory listing with the alias expected for each of its names. Names are listed together
// because an alias depends on its neighbours.
struct NamingCase {
  const char* why;
  std::vector<std::string> hosts;
  std::map<std::string, std::string> expected;
};

TEST(DosNames, DirectoryTable) {
  // A name that had to be altered gets a number even if it would fit: a+b.txt becomes A_B~1.TXT.
  // Numbers follow byte order, so Readme.txt comes before readme.TXT. Names that are already valid
  // are served first: readme~1.txt keeps README~1.TXT, and "readme file.txt" moves on to ~2
  // although it sorts earlier.
  const NamingCase cases[] = {
      {"valid 8.3 is upper-cased", {"readme.txt", "FILES", "a"},
       {{"readme.txt", "README.TXT"}, {"FILES", "FILES"}, {"a", "A"}}},
      {"long name with blanks", {"Long File Name.zip"}, {{"Long File Name.zip", "LONGFI~1.ZIP"}}},
      {"leading dot", {".profile"}, {{".profile", "PROFIL~1"}}},
      {"several dots keep the last extension", {"archive.tar.gz"}, {{"archive.tar.gz", "ARCHIV~1.GZ"}}},
      {"long extension is cut", {"page.html"}, {{"page.html", "PAGE~1.HTM"}}},
      {"characters DOS refuses become _", {"a+b.txt", "x[1].c"},
       {{"a+b.txt", "A_B~1.TXT"}, {"x[1].c", "X_1_~1.C"}}},
      {"device names are never a file's name", {"nul", "Con.txt", "lpt1"},
       {{"nul", "NUL~1"}, {"Con.txt", "CON~1.TXT"}, {"lpt1", "LPT1~1"}}},
      {"exact upper-case twin keeps its name", {"README.TXT", "readme.txt"},
       {{"README.TXT", "README.TXT"}, {"readme.txt", "README~1.TXT"}}},
      {"twins without an exact one both get aliases, in sorted order", {"readme.TXT", "Readme.txt"},
       {{"Readme.txt", "README~1.TXT"}, {"readme.TXT", "README~2.TXT"}}},
      {"an alias never takes a plain name", {"readme file.txt", "readme~1.txt"},
       {{"readme file.txt", "README~2.TXT"}, {"readme~1.txt", "README~1.TXT"}}},
      {"CP437 letters are kept and folded", {"caf\xC3\xA9.txt"}, {{"caf\xC3\xA9.txt", "CAF\x90.TXT"}}},
      {"characters outside CP437 become _", {"\xE6\x97\xA5\xE6\x9C\xAC.txt"},
       {{"\xE6\x97\xA5\xE6\x9C\xAC.txt", "__~1.TXT"}}},
      {"malformed UTF-8", {"bad\xFF.txt"}, {{"bad\xFF.txt", "BAD_~1.TXT"}}},
      {"only dots", {"..."}, {{"...", "_~1"}}},
      {"path separators never reach a DOS name", {"back\\slash.txt", "c:x"},
       {{"back\\slash.txt", "BACK_S~1.TXT"}, {"c:x", "C_X~1"}}},
      {"trailing dot", {"name."}, {{"name.", "NAME~1"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Named(c.hosts), c.expected) << c.why;
}

TEST(DosNames, NumbersPastNineShortenTheBase) {
  std::vector<std::string> hosts;
  // The names run from 100 to 111 and are numbered from 1, so 109 gets ~10. That tail takes three
  // characters, and the base drops from six letters to five to stay within eight.
  for (int i = 0; i < 12; ++i) hosts.push_back("longname_" + std::to_string(100 + i) + ".txt");
  auto named = Named(hosts);
  EXPECT_EQ(named["longname_100.txt"], "LONGNA~1.TXT");
  EXPECT_EQ(named["longname_108.txt"], "LONGNA~9.TXT");
  EXPECT_EQ(named["longname_109.txt"], "LONGN~10.TXT");
  EXPECT_EQ(named["longname_111.txt"], "LONGN~12.TXT");
}

// Names a BBS upload directory really holds, and some hostile ones.
std::vector<std::string> TrickyNames() {
  // Twins that differ only in case, names that already look like aliases, device names, stray dots
  // and blanks, and characters within and outside CP437, all competing in one directory.
  std::vector<std::string> names = {"README.TXT", "readme.txt", "ReadMe.Txt", "readme~1.txt",
                                    "README~2.TXT", ".hidden", "..dots", "a b", "a  b", "nul",
                                    "NUL.TXT", "x.y.z", "file.", "caf\xC3\xA9", "CAF\xC3\x89",
                                    "\xE2\x98\xBA", "tab\tname", "UPPER", "upper", "Upper"};
  // Each spelling adds forty names with the same beginning, so their numbers must run well past
  // nine.
  for (int i = 0; i < 40; ++i) {
    names.push_back("Some Long Upload Name " + std::to_string(i) + ".zip");
    names.push_back("some_long_upload_name_" + std::to_string(i) + ".ZIP");
  }
  return names;
}

TEST(DosNames, EveryAliasIsUniqueValidAndFreeOfBlanks) {
  std::set<std::string> seen;
  for (const auto& entry : NameDirectory(TrickyNames())) {
    ASSERT_FALSE(entry.dos.empty()) << entry.host;
    EXPECT_TRUE(IsValidDosName(entry.dos)) << entry.host << " -> " << entry.dos;
    EXPECT_FALSE(IsDeviceName(entry.dos)) << entry.dos;
    EXPECT_EQ(entry.dos.find(' '), std::string::npos) << entry.dos;
    // insert reports false for a name already in the set, which is how a duplicate shows.
    EXPECT_TRUE(seen.insert(entry.dos).second) << "duplicate " << entry.dos;
  }
}

TEST(DosNames, ShuffledListingGivesTheSameAliases) {
  auto names = TrickyNames();
  const auto reference = NameDirectory(names);
  // A fixed seed repeats the same shuffles on each run, so a failure can be reproduced.
  std::mt19937 random(7);
  for (int round = 0; round < 5; ++round) {
    std::shuffle(names.begin(), names.end(), random);
    const auto again = NameDirectory(names);
    ASSERT_EQ(again.size(), reference.size());
    // Compared by position, so the order of the result must not depend on the listing either, not
    // just the aliases.
    for (size_t i = 0; i < again.size(); ++i) {
      EXPECT_EQ(again[i].host, reference[i].host);
      EXPECT_EQ(again[i].dos, reference[i].dos);
    }
  }
}

TEST(DosNames, Validity) {
  // Up to eight characters, then optionally a dot and one to three more. Lower case is refused,
  // not folded, so callers must fold first. Byte 90, a CP437 capital, is accepted, while FF, its
  // no-break space, is not.
  const std::pair<const char*, bool> cases[] = {
      {"A", true},          {"ABCDEFGH.TXT", true}, {"ABCDEFGHI", false}, {"A.TXTX", false},
      {"A.B.C", false},     {".A", false},          {"A.", false},        {"a.txt", false},
      {"A B", false},       {"A*", false},          {"A?", false},        {"A+B", false},
      {"~1", true},         {"!#$%&'()", true},     {"-@^_`{}~", true},   {"CAF\x90", true},
      {"A\xFF", false},     {"", false},            {"A;B", false},       {"A,B", false},
  };
  for (const auto& [name, valid] : cases) EXPECT_EQ(IsValidDosName(name), valid) << name;
}

// Upper folds ASCII only, where DosUpper folds CP437 too: the tools' reports and the panel's
// names are compared in ASCII case.
TEST(DosNames, UpperFoldsAsciiOnly) {
  const struct {
    std::string in, upper, dos_upper;
  } cases[] = {
      {"readme.txt", "README.TXT", "README.TXT"},
      {"C:\\Files\\a~1.zip", "C:\\FILES\\A~1.ZIP", "C:\\FILES\\A~1.ZIP"},
      {"\x84\x81.txt", "\x84\x81.TXT", "\x8e\x9a.TXT"},  // CP437 a-umlaut, u-umlaut
      {"", "", ""},
  };
  // Only the row with bytes 84 and 81 tells the two apart: Upper leaves them and raises just the
  // extension, while DosUpper turns them into 8E and 9A.
  for (const auto& c : cases) {
    EXPECT_EQ(Upper(c.in), c.upper) << c.in;
    EXPECT_EQ(DosUpper(c.in), c.dos_upper) << c.in;
  }
}

}  // namespace
}  // namespace zipnav::dos
