// The panel's pure parts: entry texts, dates, the path header, sort orders, free space.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "panel/panel.h"
#include "panel/status.h"
#include "platform/dos/dos.h"
#include "program/colour_sets.h"

namespace zipnav {
namespace {

// Checks the panel's text functions and its sort comparison without setting up a screen, keyboard
// or directory. Small builders make list entries and packed DOS stamps; the tests pass these, or
// plain strings and byte counts, straight to the panel's functions and compare the whole result,
// blanks included. They share nothing but the constant formats, so they can run in any order. List
// sizes round up while free space rounds down, and each table holds its own rule.
constexpr uint32_t DosDateTime(int year, int month, int day, int hour = 0, int minute = 0,
                               int second = 0) {
  // The date goes in the high 16 bits, the time in the low 16: 14 March 1996 gives 16 << 9 | 3 <<
  // 5 | 14 = 0x206E. The cast must come before the shift by 16, because years from 2044 on set bit
  // 15 of the date, which would land in an int's sign bit. Seconds are stored halved. Nothing is
  // range-checked: month 13 and hour 25 still fit their fields, which lets the tests build invalid
  // stamps.
  return (uint32_t((year - 1980) << 9 | month << 5 | day) << 16) |
         uint32_t(hour << 11 | minute << 5 | second / 2);
}

// With the time left at 0 the entry has no date, and its text ends after the size.
ListEntry File(std::string name, uint64_t size, uint32_t time = 0) {
  return ListEntry{dos::kArchive, time, size, std::move(name), {}, false};
}
ListEntry Dir(std::string name, uint32_t time = 0) {
  return ListEntry{dos::kDirectory, time, 0, std::move(name), {}, false};
}
// The name is the bare letter; FormatEntryText adds the brackets and the colon.
ListEntry Drive(char letter) {
  return ListEntry{kDriveEntryAttr, 0, 0, std::string(1, letter), {}, false};
}

// Taken from the main panel's own configuration, so a change of formats there also changes what
// the table below must expect.
const DirListFormats kMainFormats = MainPanelConfig(ColourSet0()).formats;

struct TextCase {
  // Becomes part of the test's name, so it must be unique in the table and use only letters,
  // digits and underscores.
  const char* name;
  ListEntry entry;
  std::string text;
};

class EntryText : public ::testing::TestWithParam<TextCase> {};

TEST_P(EntryText, FollowsTheMainPanelFormats) {
  EXPECT_EQ(FormatEntryText(GetParam().entry, kMainFormats), GetParam().text);
}

// A row is the name padded to 13, the size in 6 and, if there is one, the date in 9. The unit
// changes once the rounded-up number needs more than five digits: 102,400,001 bytes are 100,001k,
// one digit too many, so 97.66M is shown as 98M. An impossible date loses its digits but keeps its
// separators, so the row stays 28 wide.
INSTANTIATE_TEST_SUITE_P(
    Table, EntryText,
    ::testing::Values(TextCase{"directory", Dir("files", DosDateTime(1996, 3, 14)),
                               "files        "
                               " <dir>"
                               " 14/03/96"},
                      TextCase{"file_rounds_up", File("readme.txt", 1500, DosDateTime(1995, 12, 1)),
                               "readme.txt   "
                               "    2k"
                               " 01/12/95"},
                      TextCase{"parent_has_no_date", Dir(".."),
                               "..           "
                               " <dir>"},
                      TextCase{"drive_is_bracketed_only", Drive('A'), "[A:]         "},
                      TextCase{"one_byte_is_1k", File("a", 1),
                               "a            "
                               "    1k"},
                      TextCase{"empty_is_0k", File("a", 0),
                               "a            "
                               "    0k"},
                      TextCase{"1024_is_1k", File("a", 1024),
                               "a            "
                               "    1k"},
                      TextCase{"1025_is_2k", File("a", 1025),
                               "a            "
                               "    2k"},
                      TextCase{"year_2003", File("a", 0, DosDateTime(2003, 3, 5)),
                               "a            "
                               "    0k"
                               " 05/03/03"},
                      // A size that outgrows the column in k goes up a unit; the date
                      // keeps its place.
                      TextCase{"largest_in_k", File("a", 99'999ull * 1024, DosDateTime(2024, 12, 24)),
                               "a            "
                               "99999k"
                               " 24/12/24"},
                      TextCase{"2_gb_in_m", File("giant.zip", 2'000'000'000ull, DosDateTime(2024, 12, 24)),
                               "giant.zip    "
                               " 1908M"
                               " 24/12/24"},
                      TextCase{"beyond_4_gib_in_m", File("a", 5ull << 30, DosDateTime(2024, 12, 24)),
                               "a            "
                               " 5120M"
                               " 24/12/24"},
                      TextCase{"beyond_99999m_in_g", File("a", 200ull << 30, DosDateTime(2024, 12, 24)),
                               "a            "
                               "  200G"
                               " 24/12/24"},
                      TextCase{"rounds_up_in_m", File("a", (100'000ull << 10) + 1),
                               "a            "
                               "   98M"},
                      TextCase{"invalid_date_blanks_digits", File("a", 0, DosDateTime(1999, 2, 30)),
                               "a            "
                               "    0k"
                               "   /  /  "},
                      TextCase{"month_13_blanks_digits", File("a", 0, DosDateTime(1999, 13, 1)),
                               "a            "
                               "    0k"
                               "   /  /  "}),
    [](const auto& info) { return std::string(info.param.name); });

// With names_only set, size and date are gone and a directory gets a trailing backslash instead of
// <dir>; a drive keeps its brackets and the padding to 13.
TEST(EntryText, NamesOnlyAndTimePictures) {
  DirListFormats names_only;
  names_only.names_only = true;
  EXPECT_EQ(FormatEntryText(File("info.nfo", 10), names_only), "info.nfo");
  EXPECT_EQ(FormatEntryText(Dir("sub"), names_only), "sub\\");
  EXPECT_EQ(FormatEntryText(Drive('D'), names_only), "[D:]         ");

  DirListFormats with_time = kMainFormats;
  with_time.date_picture = "yyyy-mm-dd";
  with_time.time_picture = "hh:mm:ss";
  EXPECT_EQ(FormatEntryText(File("a", 0, DosDateTime(2001, 9, 8, 23, 59, 58)), with_time),
            "a            "
            "    0k"
            " 2001-09-08 23:59:58");
  EXPECT_EQ(FormatDosTime(DosDateTime(2001, 1, 1, 25, 0, 0), "hh:mm"), "  :  ");
  EXPECT_EQ(FormatDosDate(DosDateTime(2000, 2, 29), "dd/mm/yy"), "29/02/00");  // leap year
  EXPECT_EQ(FormatDosDate(DosDateTime(2100, 2, 29), "dd/mm/yy"), "  /  /  ");  // not one
}

TEST(PathHeader, ShortensBeyondTwentySixCharacters) {
  struct Case {
    std::string text, shown;
  };
  // A text over 26 characters becomes its first two, three dots and its last 21, which makes 26
  // again. The 27-character case therefore gives up four characters, \ABC, for the three dots.
  const std::vector<Case> cases = {
      {"C:\\ABCDEFGH\\IJKLMNOP\\QRSTUVWX\\*.ZIP", "C:...KLMNOP\\QRSTUVWX\\*.ZIP"},
      {"C:\\FILES\\*.ZIP", "C:\\FILES\\*.ZIP"},
      {"C:\\ABCDEFGHI\\KLMNOPQ\\*.ZIP", "C:\\ABCDEFGHI\\KLMNOPQ\\*.ZIP"},  // 26: kept
      {"C:\\ABCDEFGHIJ\\KLMNOPQ\\*.ZIP", "C:...DEFGHIJ\\KLMNOPQ\\*.ZIP"},  // 27
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortenHeader(c.text, 26), c.shown) << c.text;
    EXPECT_LE(ShortenHeader(c.text, 26).size(), 26u);
  }
}

// Takes the list by value, so one set of entries can be sorted in several orders, each time from
// the same starting sequence.
std::vector<std::string> Sorted(std::vector<ListEntry> entries, SortOrder order) {
  std::stable_sort(entries.begin(), entries.end(), [order](const ListEntry& a, const ListEntry& b) {
    return EntryBefore(a, b, order);
  });
  std::vector<std::string> names;
  for (const ListEntry& e : entries) names.push_back(e.name);
  return names;
}

TEST(SortOrders, CompareAsTheListShowsThem) {
  // Here sub stands ahead of ab.zip with the same date, so only a name comparison on equal dates
  // can put ab.zip first; the stable sort alone would leave sub ahead. The byte 0x82 must compare
  // as 130: as a signed char it would be -126 and sort before "-".
  const std::vector<ListEntry> entries = {
      File("b.zip", 5000, DosDateTime(1995, 1, 1)),  Dir("sub", DosDateTime(1994, 6, 1)),
      File("a.zip", 100, DosDateTime(1996, 1, 1)),   Dir(".."),
      File("ab.zip", 100, DosDateTime(1994, 6, 1)),  Drive('D'),
      File("-x.zip", 7000, DosDateTime(1997, 1, 1)), Drive('A'),
      File("\x82t.zip", 1, DosDateTime(1998, 1, 1)),  // CP437 é sorts by its byte, after z
  };
  // Drives first; then bytes as stored: "-" (0x2D) before "." (0x2E) before letters;
  // directories and files interleave.
  EXPECT_EQ(Sorted(entries, SortOrder::Name),
            (std::vector<std::string>{"A", "D", "-x.zip", "..", "a.zip", "ab.zip", "b.zip", "sub",
                                      "\x82t.zip"}));
  // Equal sizes fall back to name order, drives still first among the zeros.
  EXPECT_EQ(Sorted(entries, SortOrder::Size),
            (std::vector<std::string>{"A", "D", "..", "sub", "\x82t.zip", "a.zip", "ab.zip",
                                      "b.zip", "-x.zip"}));
  // Date-time 0 (drives, the added "..") comes first; equal stamps by name.
  EXPECT_EQ(Sorted(entries, SortOrder::Date),
            (std::vector<std::string>{"A", "D", "..", "ab.zip", "sub", "b.zip", "a.zip", "-x.zip",
                                      "\x82t.zip"}));
}

TEST(SortOrders, DateComparesUnsignedPackedValues) {
  // 2107 has the top bit of the packed value set; a signed compare would put it first.
  const std::vector<ListEntry> entries = {File("new", 0, DosDateTime(2107, 1, 1)),
                                          File("old", 0, DosDateTime(1980, 1, 1))};
  // The stamps are 0xFE210000 and 0x00210000. Both the input order and the names would put new
  // first, so this result can only come from the dates.
  EXPECT_EQ(Sorted(entries, SortOrder::Date), (std::vector<std::string>{"old", "new"}));
}

// Above 999,999,999 bytes comes the smallest unit whose whole count stays within 999,999. So
// 1,000,000 MB is one too many and becomes 976 GB, cut down from 976.56.
TEST(FreeSpace, BytesUpToNineDigitsThenTheFirstUnitThatFits) {
  struct Case {
    int64_t bytes;
    std::string shown;
  };
  constexpr int64_t kMB = 1 << 20, kGB = int64_t{1} << 30, kTB = int64_t{1} << 40;
  const std::vector<Case> cases = {
      {0, "          0"},
      {999, "        999"},
      {1000, "      1,000"},
      {1'234'567, "  1,234,567"},
      {999'999'999, "999,999,999"},
      // Rounded down: never more than there is.
      {1'000'000'000, "     953 MB"},
      {83'214 * kMB + kMB - 1, "  83,214 MB"},
      {999'999 * kMB, " 999,999 MB"},
      {1'000'000 * kMB, "     976 GB"},
      {1'204 * kGB, "   1,204 GB"},
      {999'999 * kGB, " 999,999 GB"},
      {2'000 * kTB, "   2,000 TB"},
      {INT64_MAX, "   8,191 PB"},
      {-1, "***,***,***"},  // no such drive
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatFreeSpace(c.bytes), c.shown) << c.bytes;
    // The width is that of 999,999,999, and the unit forms and the asterisks must fill it too.
    EXPECT_EQ(FormatFreeSpace(c.bytes).size(), 11u) << c.bytes;
  }
}

}  // namespace
}  // namespace zipnav
