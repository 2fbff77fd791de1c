// Line finding through a small buffer and a sparse, thinned index, checked against a plain
// reading of the whole file.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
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

// A file written in pieces while it is read: each time the reader waits, the next piece
// comes; after the last one the writer is done.
class PieceWriter {
 public:
  PieceWriter(const std::filesystem::path& path, std::vector<std::string> pieces)
      : path_(path), pieces_(std::move(pieces)) {
    std::ofstream(path_, std::ios::binary);
  }
  bool operator()() {
    if (next_ < pieces_.size())
      std::ofstream(path_, std::ios::binary | std::ios::app) << pieces_[next_++];
    ++waits_;
    return next_ < pieces_.size();
  }
  size_t waits() const { return waits_; }
  size_t written() const { return next_; }

 private:
  std::filesystem::path path_;
  std::vector<std::string> pieces_;
  size_t next_ = 0, waits_ = 0;
};

std::vector<std::string> Cut(const std::string& text, std::vector<size_t> at) {
  std::vector<std::string> pieces;
  size_t from = 0;
  at.push_back(text.size());
  for (size_t to : at) {
    pieces.push_back(text.substr(from, to - from));
    from = to;
  }
  return pieces;
}

// However the file comes, its lines are the lines of the whole file.
TEST(LineIndex, AFileBeingWrittenHasTheLinesOfTheWholeFile) {
  const std::string text = "first\nsecond line\r\n\n" + std::string(40, 'r') + "\nlast";
  const struct {
    const char* name;
    std::vector<std::string> pieces;
  } cases[] = {
      {"at line ends", Cut(text, {6, 19, 20, 61})},
      {"inside lines and inside the long run", Cut(text, {3, 10, 30, 45, 63})},
      {"byte by byte", Cut(text, [&] {
         std::vector<size_t> at;
         for (size_t i = 1; i < text.size(); ++i) at.push_back(i);
         return at;
       }())},
      {"nothing before the writer is done", {"", "", text}},
  };
  constexpr size_t kLongest = 16;
  const std::vector<uint64_t> starts = ReferenceStarts(text, kLongest);
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir.path() / "growing.txt";
    PieceWriter writer(path, c.pieces);
    PagedFile file(64);
    ASSERT_EQ(file.Open(path, std::ref(writer)), PagedFile::OpenResult::kOk);
    LineIndex lines(file, {.longest_line = kLongest, .first_spacing = 8, .most_entries = 4});
    for (uint64_t n = 0; n < starts.size(); ++n) {
      const uint64_t end = n + 1 < starts.size() ? starts[n + 1] : text.size();
      ASSERT_EQ(lines.NextStart(starts[n]), end) << "line " << n;
    }
    EXPECT_EQ(lines.LastLine(), (LinePos{starts.back(), starts.size() - 1}));
    EXPECT_EQ(lines.Line(100).number, starts.size() - 1);
    EXPECT_EQ(file.WholeSize(), text.size());
  }
}

// What is there is read without waiting; only what is not there yet waits.
TEST(PagedFile, AFileBeingWrittenIsWaitedForOnlyBeyondWhatIsThere) {
  test::TempDir dir;
  const auto path = dir.path() / "growing.txt";
  PieceWriter writer(path, {"", "abc\nde", "f\ng", "hi\n"});
  writer();  // the first piece: nothing yet
  writer();  // "abc\nde" is there
  PagedFile file(64);
  ASSERT_EQ(file.Open(path, std::ref(writer)), PagedFile::OpenResult::kOk);
  LineIndex lines(file, {.longest_line = 16});
  EXPECT_EQ(lines.NextStart(0), 4u);
  EXPECT_EQ(writer.waits(), 2u) << "the first line was whole";
  EXPECT_TRUE(file.Has(5));
  EXPECT_EQ(writer.waits(), 2u);
  EXPECT_EQ(lines.NextStart(4), 8u);  // "def\n": waited for its line feed
  EXPECT_EQ(writer.written(), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.Ahead(4, 4).data()), 4), "def\n");
  EXPECT_EQ(file.size(), 9u);
  EXPECT_FALSE(file.Has(12));  // past the end once the writer is done
  EXPECT_EQ(file.size(), 12u);
  EXPECT_EQ(lines.LastLine(), (LinePos{8, 2}));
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
