/*
 * Checks DOS wildcard matching and the packing of host times into DOS date and time words, both
 * from tables. The time tests run under a fixture that sets TZ to UTC and afterwards restores what
 * was there, because the packed value depends on the local zone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/dos/dos.h"

namespace zipnav::dos {
namespace {

// A question mark also matches the end of a part, so A?.ZIP takes A.ZIP; in A?C.ZIP it uses up the
// C of AC and nothing is left for the mask's own C. A mask without a dot asks for an empty
// extension, so * refuses ARC.ZIP.
TEST(DosMask, WildcardRules) {
  struct Case {
    const char* name;
    const char* mask;
    bool matches;
  } cases[] = {
      {"ARC.ZIP", "*.ZIP", true},     {"ARC.ZIP", "*.zip", true},     {"arc.zip", "*.ZIP", true},
      {"ARC.ZIP", "*.*", true},       {"README", "*.*", true},        {"ARC.ZIP", "*", false},
      {"README", "*", true},          {"README", "*.", true},         {"ARC.ZIP", "A?C.ZIP", true},
      {"AC.ZIP", "A?C.ZIP", false},   {"A.ZIP", "A?.ZIP", true},      {"ARC.ZIP", "A*.Z*", true},
      {"ARC.ZIP", "*C.ZIP", true},    // "*" takes the rest of its part: DOS ignores what follows
      {"ARC.LZH", "*.ZIP", false},    {"READ.ME", "READ*.*", true},   {"READY", "READ*.*", true},
      {"ARC.ZIP", "ZZ.ZZ", false},    {"ARC.ZI", "*.ZI?", true},      {"ARC.ZIP", "*.ZI", false},
      {".", "*.*", true},             {"..", "*.*", true},            {"..", "*", true},
      {"..", "*.ZIP", false},         {"ARC.ZIP", "", false},         {"LONGFI~1.ZIP", "*.ZIP", true},
      {"ARC.ZIP", "ARC.ZIPX", true},  // masks are cut to 8.3 as DOS cuts them
  };
  for (const auto& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches) << c.name << " vs " << c.mask;
}

class DosTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // Copied at once, because the setenv below may invalidate the pointer from getenv.
    if (tz) saved_ = tz;
    // Tells an unset TZ from an empty one, which mean different things to the C library.
    had_tz_ = tz != nullptr;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    if (had_tz_) setenv("TZ", saved_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  static std::time_t At(int year, int month, int day, int hour, int minute, int second) {
    struct tm fields {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // timegm reads the fields as UTC whatever TZ says, so inputs stay fixed when a test changes
    // the zone.
    return timegm(&fields);
  }
  static uint32_t Packed(int year, int month, int day, int hour, int minute, int second) {
    // The date is in the high word, the time in the low one. 1996-03-14 12:30:58 gives 16 << 9 | 3
    // << 5 | 14 = 0x206E and 12 << 11 | 30 << 5 | 29 = 0x63DD.
    return static_cast<uint32_t>(((year - 1980) << 9 | month << 5 | day) << 16 |
                                 (hour << 11 | minute << 5 | second / 2));
  }

 private:
  std::string saved_;
  bool had_tz_ = false;
};

TEST_F(DosTimeTest, PacksLocalTime) {
  struct Case {
    std::time_t t;
    uint32_t packed;
  } cases[] = {
      {At(1996, 3, 14, 12, 30, 58), Packed(1996, 3, 14, 12, 30, 58)},
      {At(2003, 3, 5, 0, 0, 1), Packed(2003, 3, 5, 0, 0, 0)},  // seconds in steps of two
      {At(1980, 1, 1, 0, 0, 0), Packed(1980, 1, 1, 0, 0, 0)},
      {At(2107, 12, 31, 23, 59, 59), Packed(2107, 12, 31, 23, 59, 58)},
      {At(1970, 1, 1, 0, 0, 0), Packed(1980, 1, 1, 0, 0, 0)},   // before DOS: its first day
      {At(1979, 12, 31, 23, 59, 59), Packed(1980, 1, 1, 0, 0, 0)},
      {At(2108, 1, 1, 0, 0, 0), Packed(2107, 12, 31, 23, 59, 58)},  // after: its last moment
  };
  for (const auto& c : cases) EXPECT_EQ(PackDosTime(c.t), c.packed) << c.t;
}

TEST_F(DosTimeTest, FollowsTheTimeZone) {
  // In a POSIX zone string the sign is reversed: CET-1 is one hour ahead of UTC, so 23:30 becomes
  // 00:30 on the next day.
  setenv("TZ", "CET-1", 1);
  tzset();
  EXPECT_EQ(PackDosTime(At(1996, 3, 14, 23, 30, 0)), Packed(1996, 3, 15, 0, 30, 0));
}

}  // namespace
}  // namespace zipnav::dos
