/*
 * Makes pseudo-random test data from a size and a seed: either lines of words and numbers, or a
 * mix of records, runs, noise and repeats. Both builders append whole pieces until the size is
 * reached, then cut the excess. Every draw advances the generator, so adding or moving one changes
 * what follows, and the committed fixtures would no longer match.
 */
#include "tests/tools/oldzip/sample_data.h"

#include <array>
#include <string>
#include <string_view>

namespace zipnav::oldzip::testing {
namespace {

class Lcg {
 public:
  explicit Lcg(uint32_t seed) : state_(seed) {}
  uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    // The state wraps modulo 2^32 and its lowest bit merely alternates, so the low bits are
    // dropped before callers take small remainders.
    return state_ >> 8;
  }

 private:
  uint32_t state_;
};

constexpr std::array<std::string_view, 24> kWords = {
    "the",    "sysop",  "board",  "file",   "area",   "upload", "download", "archive",
    "zip",    "node",   "caller", "modem",  "baud",   "message", "door",    "ansi",
    "ratio",  "credit", "new",    "files",  "scan",   "echo",   "net",     "mail"};

}  // namespace

std::vector<uint8_t> SampleText(size_t size, uint32_t seed) {
  Lcg random(seed);
  std::vector<uint8_t> text;
  size_t column = 0;
  while (text.size() < size) {
    std::string word(kWords[random.Next() % kWords.size()]);
    if (random.Next() % 16 == 0) word = "QUiLLAR";
    if (random.Next() % 4 == 0) word = std::to_string(random.Next() % 100000);  // sizes, dates
    if (column + word.size() > 70) {
      text.push_back('\r');
      text.push_back('\n');
      column = 0;
    } else if (column > 0) {
      text.push_back(' ');
      ++column;
    }
    text.insert(text.end(), word.begin(), word.end());
    column += word.size();
  }
  text.resize(size);
  return text;
}

std::vector<uint8_t> SampleBinary(size_t size, uint32_t seed) {
  Lcg random(seed);
  std::vector<uint8_t> data;
  while (data.size() < size) {
    switch (random.Next() % 4) {
      case 0:  // a record with a counter
        // The size term moves slowly, so nearby records are nearly alike: one begun at size 640
        // starts 10, 17, 24.
        for (int i = 0; i < 16; ++i) data.push_back(static_cast<uint8_t>(i * 7 + data.size() / 64));
        break;
      case 1:  // a run, often of DLE
        data.insert(data.end(), 3 + random.Next() % 40, random.Next() % 2 ? 144 : 0);
        break;
      case 2:  // noise
        for (int i = 0; i < 24; ++i) data.push_back(static_cast<uint8_t>(random.Next()));
        break;
      default:  // an earlier stretch again
        // The draw reaches at most 300 bytes back, so this keeps the start inside the data.
        if (data.size() > 300) {
          const size_t from = data.size() - 1 - random.Next() % 300;
          // The copy may read bytes it has just added: a start three bytes from the end repeats
          // those three.
          for (size_t i = 0; i < 20; ++i) data.push_back(data[from + i]);
        }
        break;
    }
  }
  data.resize(size);
  return data;
}

}  // namespace zipnav::oldzip::testing
