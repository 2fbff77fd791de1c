// Search through windows of a small buffer, checked against a plain scan of the whole text.
#include <gtest/gtest.h>

#include <cctype>
#include <random>

#include "tests/support/headless.h"
#include "toolkit/browser_search.h"

namespace zipnav {
namespace {

// The reference answer: tries one start position after another with no windows. Forwards, a match
// may start at from itself; backwards, it must start before from.
std::optional<uint64_t> PlainFind(const std::string& text, const std::string& pattern,
                                  SearchOptions o, bool strip, uint64_t from) {
  // The high bit goes before the case is folded, so a stripped 0xC2 becomes 'B' and then 'b'. Text
  // and pattern both pass through here.
  auto fold = [&](char c) {
    uint8_t b = static_cast<uint8_t>(c);
    if (strip) b &= 0x7F;
    return o.ignore_case ? static_cast<uint8_t>(std::tolower(b)) : b;
  };
  // Bytes from 0x80 up count as word characters, unless stripping has already brought them below
  // that.
  auto word = [&](uint64_t i) {
    const uint8_t b = fold(text[i]);
    return std::isalnum(b) || b == '_' || b >= 0x80;
  };
  // The caller keeps s + pattern.size() within the text. Either end of the text counts as a word
  // boundary.
  auto at = [&](uint64_t s) {
    for (size_t j = 0; j < pattern.size(); ++j)
      if (fold(text[s + j]) != fold(pattern[j])) return false;
    if (!o.whole_words) return true;
    return (s == 0 || !word(s - 1)) && (s + pattern.size() == text.size() || !word(s + pattern.size()));
  };
  const uint64_t n = pattern.size();
  // Without this, text.size() - n below would wrap round for a pattern longer than the text.
  if (n > text.size()) return std::nullopt;
  if (!o.backwards) {
    for (uint64_t s = from; s + n <= text.size(); ++s)
      if (at(s)) return s;
    return std::nullopt;
  }
  // Nothing starts before offset 0, and from - 1 would wrap.
  if (from == 0) return std::nullopt;
  // The start is one too high because the condition decrements before the body runs. With 34
  // bytes, a pattern of 4 and from 100, s is 31 and the first offset tried is 30.
  for (uint64_t s = std::min<uint64_t>(from - 1, text.size() - n) + 1; s-- > 0;)
    if (at(s)) return s;
  return std::nullopt;
}

TEST(Search, OptionLettersInAnyCase) {
  const SearchOptions o = ParseSearchOptions("ub w?G");
  EXPECT_TRUE(o.ignore_case && o.backwards && o.whole_words && o.whole_file);
  const SearchOptions none = ParseSearchOptions("");
  EXPECT_FALSE(none.ignore_case || none.backwards || none.whole_words || none.whole_file);
}

struct Case {
  const char* pattern;
  const char* options;
  uint64_t from;
  std::optional<uint64_t> expected;
};

TEST(Search, FindsWhatTheOptionsAskFor) {
  // Offsets to check the table by: Beta 0, betamax 5, the beta of _beta 14, beta. 19, the 0xC2
  // byte 25, BETA 30, end 34.
  const std::string text = "Beta betamax _beta beta.\n\xC2""ETA BETA";
  const Case cases[] = {
      {"beta", "", 0, 5},
      {"beta", "u", 0, 0},
      {"beta", "w", 0, 19},        // not in "betamax" nor "_beta"
      {"beta", "uw", 1, 19},
      {"beta", "b", 19, 14},
      {"beta", "b", 5, std::nullopt},
      {"beta", "bu", 5, 0},
      {"BETA", "", 0, 30},          // 0xC2 is no 'B'
      {"beta", "ub", 100, 30},      // from past the end: the last match
      {"beta.", "", 0, 19},
      {"z", "", 0, std::nullopt},
  };
  test::TempDir dir;
  PagedFile file(16);
  ASSERT_EQ(file.Open(dir.Write("t.txt", text)), PagedFile::OpenResult::kOk);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " /" + c.options + " from " + std::to_string(c.from));
    EXPECT_EQ(Search(c.pattern, ParseSearchOptions(c.options), false).Find(file, c.from),
              c.expected);
  }
  EXPECT_EQ(Search("BETA", {}, true).Find(file, 0), 25u) << "0xC2 stripped is 'B'";
}

// Matches straddling every window boundary, in both directions, with every option mix.
TEST(Search, AgreesWithAPlainScanAcrossWindows) {
  // A fixed seed gives the same text and steps on each run, so a failure can be repeated.
  std::mt19937 random(3);
  std::string text;
  // 0xE1 stripped is 'a', so the strip option changes which places match.
  const char* words[] = {"ab", "Ab", "aB", "abc", "cab", "a", "b", " ", " ", "\n", "_", "\xE1"};
  while (text.size() < 3000) text += words[random() % std::size(words)];
  test::TempDir dir;
  PagedFile file(40);
  ASSERT_EQ(file.Open(dir.Write("t.txt", text)), PagedFile::OpenResult::kOk);
  for (const std::string pattern : {"ab", "abc", "a", "b ab", "\xE1"}) {
    for (int bits = 0; bits < 16; ++bits) {
      SearchOptions o;
      o.ignore_case = bits & 1;
      o.backwards = bits & 2;
      o.whole_words = bits & 4;
      const bool strip = bits & 8;
      const Search search(pattern, o, strip);
      // Uneven steps of 1 to 29 put the start at varied places in the window, and may take it one
      // past the end of the text.
      for (uint64_t from = 0; from <= text.size() + 1; from += 1 + random() % 29) {
        ASSERT_EQ(search.Find(file, from), PlainFind(text, pattern, o, strip, from))
            << "'" << pattern << "' bits " << bits << " from " << from;
      }
    }
  }
}

}  // namespace
}  // namespace zipnav
