// Line finding through a small buffer and a sparse, thinned index, checked against a plain
// reading of the whole file.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/support/headless.h"
#include "toolkit/browser_lines.h"

namespace zipnav {
namespace {

// Line starts by the rule: after each line feed (unless at the end), and every `longest`
// bytes of a longer run.
std::vector<uint64_t> ReferenceStarts(const std::string& text, size_t longest) {
  std::vector<uint64_t> starts{0};
  uint64_t start = 0;
  for (;;) {
    const size_t lf = text.find('\n', start);
    uint64_t next;
    if (lf != std::string::npos && lf - start <= longest)
      next = lf + 1;
    else if (text.size() - start > longest)
      next = start + longest;
    else
      next = text.size();
    if (next >= text.size()) return starts;
    starts.push_back(next);
    start = next;
  }
}

struct Case {
  const char* name;
  std::string text;
  std::vector<uint64_t> starts;
};

TEST(LineIndex, SmallFilesHaveTheExpectedLines) {
  const Case cases[] = {
      {"empty", "", {0}},
      {"one line, no line feed", "abc", {0}},
      {"a final line feed adds no line", "abc\n", {0}},
      {"crlf lines", "ab\r\ncd\r\n", {0, 4}},
      {"blank lines count", "\n\n\nx", {0, 1, 2, 3}},
      {"a line of exactly the longest length", "0123456789abcdef\nx", {0, 17}},
      {"a longer run is cut", std::string(40, 'a') + "\nb", {0, 16, 32, 41}},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PagedFile file(64);
    ASSERT_EQ(file.Open(dir.Write("f.txt", c.text)), PagedFile::OpenResult::kOk);
    LineIndex lines(file, {.longest_line = 16, .first_spacing = 32, .most_entries = 4});
    std::vector<uint64_t> starts;
    for (uint64_t n = 0; n < c.starts.size() + 2; ++n) {
      const LinePos pos = lines.Line(n);
      if (starts.empty() || pos.start != starts.back()) starts.push_back(pos.start);
    }
    EXPECT_EQ(starts, c.starts);
    EXPECT_EQ(lines.LastLine().number, c.starts.size() - 1);
  }
}

// A file many times the buffer, lines of every length, visited in a shuffled order so that
// most lookups start from an index entry behind the target.
TEST(LineIndex, AgreesWithAPlainReadingOfALargeFile) {
  std::mt19937 random(7);
  std::string text;
  while (text.size() < 20000) {
    const size_t length = random() % 3 == 0 ? random() % 60 : random() % 12;
    text += std::string(length, static_cast<char>('a' + random() % 26));
    text += random() % 5 == 0 ? "\r\n" : "\n";
  }
  text += "tail without a line feed";
  constexpr size_t kLongest = 24;
  const std::vector<uint64_t> starts = ReferenceStarts(text, kLongest);

  test::TempDir dir;
  PagedFile file(128);
  ASSERT_EQ(file.Open(dir.Write("big.txt", text)), PagedFile::OpenResult::kOk);
  LineIndex lines(file, {.longest_line = kLongest, .first_spacing = 64, .most_entries = 16});

  std::vector<uint64_t> order(starts.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), random);
  for (uint64_t n : order) {
    const LinePos pos = lines.Line(n);
    ASSERT_EQ(pos.number, n);
    ASSERT_EQ(pos.start, starts[n]) << "line " << n;
    const uint64_t end = n + 1 < starts.size() ? starts[n + 1] : text.size();
    ASSERT_EQ(lines.NextStart(pos.start), end);
  }
  for (uint64_t offset = 0; offset < text.size(); offset += 37) {
    const auto holder = std::upper_bound(starts.begin(), starts.end(), offset) - 1;
    const LinePos pos = lines.LineOf(offset);
    ASSERT_EQ(pos.start, *holder) << "offset " << offset;
    ASSERT_EQ(pos.number, static_cast<uint64_t>(holder - starts.begin()));
  }
  EXPECT_EQ(lines.Line(starts.size() + 100).number, starts.size() - 1);
  EXPECT_EQ(lines.LineOf(text.size()).number, starts.size() - 1);
  EXPECT_LE(lines.entries(), 16u);
  EXPECT_FALSE(file.failed());
}

TEST(PagedFile, AShrunkenFileFailsInsteadOfShowingStaleBytes) {
  test::TempDir dir;
  const auto path = dir.Write("f.txt", std::string(1000, 'x'));
  PagedFile file(100);
  ASSERT_EQ(file.Open(path), PagedFile::OpenResult::kOk);
  EXPECT_EQ(file.Ahead(0, 10).size(), 10u);
  std::filesystem::resize_file(path, 300);
  EXPECT_TRUE(file.Ahead(500, 10).empty());
  EXPECT_TRUE(file.failed());
}

TEST(PagedFile, OnlyRegularFilesOpen) {
  test::TempDir dir;
  PagedFile file(100);
  EXPECT_EQ(file.Open(dir.path() / "missing"), PagedFile::OpenResult::kNotFound);
  EXPECT_EQ(file.Open(dir.path()), PagedFile::OpenResult::kNotFound);
  EXPECT_EQ(file.size(), 0u);
}

}  // namespace
}  // namespace zipnav
