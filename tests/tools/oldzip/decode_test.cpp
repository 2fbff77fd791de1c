// Streams laid out bit by bit from the format description, and the decoder's limits.
#include <gtest/gtest.h>

#include <string>

#include "oldzip/oldzip.h"
#include "tests/support/headless.h"
#include "tests/tools/oldzip/bit_writer.h"
#include "tests/tools/oldzip/encoders.h"
#include "tests/tools/oldzip/fixture_set.h"
#include "tests/tools/oldzip/zip_file.h"

namespace zipnav::oldzip::testing {
namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(OldZipDecode, MethodNames) {
  const struct {
    uint16_t method;
    bool old;
    std::string name;
  } cases[] = {{0, false, ""},         {1, true, "Shrunk"},   {2, true, "Reduced1"},
               {3, true, "Reduced2"},  {4, true, "Reduced3"}, {5, true, "Reduced4"},
               {6, true, "Imploded"},  {7, false, ""},        {8, false, ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(IsOldMethod(c.method), c.old) << c.method;
    EXPECT_EQ(MethodName(c.method), c.name) << c.method;
  }
}

// Shrink codes, at the code size the stream has reached.
std::vector<uint8_t> ShrinkCodes(const std::vector<uint32_t>& codes) {
  BitWriter out;
  int size = 9;
  for (size_t i = 0; i < codes.size(); ++i) {
    out.Put(codes[i], size);
    if (codes[i] == 256 && i + 1 < codes.size() && codes[i + 1] == 1) {
      out.Put(1, size++);
      ++i;
    }
  }
  return out.Take();
}

struct StreamCase {
  std::string what;
  uint16_t method;
  uint16_t flags;
  std::vector<uint8_t> stream;
  std::string expected;  // decoded bytes; unused when corrupt
  bool corrupt = false;
  uint64_t size = 0;     // declared size; 0 means expected.size()
};

std::vector<StreamCase> ShrinkCases() {
  return {
      // a, b, "ab", then 259 before it exists: the previous string plus its own first byte.
      // The clear frees the leaves 258 and 259; X then hangs on the cleared 259, and is
      // adopted when 259 is reused for "Xa", so 258 reads "XaX".
      {"kwkwk, partial clear, orphan adopted", 1, 0,
       ShrinkCodes({'a', 'b', 257, 259, 256, 2, 'X', 'a', 258}), "abababaXaXaX"},
      {"code size grows on 256,1", 1, 0, ShrinkCodes({'h', 256, 1, 'i', 257, 258}), "hihiih"},
      {"first code is not a byte", 1, 0, ShrinkCodes({257, 'a'}), "", true, 2},
      {"code nobody defined", 1, 0, ShrinkCodes({'a', 300}), "", true, 3},
      {"unknown control code", 1, 0, ShrinkCodes({'a', 256, 3, 'b'}), "", true, 2},
      {"code size past 13 bits", 1, 0,
       ShrinkCodes({'a', 256, 1, 256, 1, 256, 1, 256, 1, 256, 1, 'b'}), "", true, 2},
      {"stream ends early", 1, 0, ShrinkCodes({'a', 'b'}), "", true, 3},
  };
}

// Follower sets, from S(255) down to S(0); only those given are non-empty.
void PutFollowerSets(BitWriter& out, uint8_t owner, const std::vector<uint8_t>& set) {
  for (int j = 255; j >= 0; --j) {
    if (j == owner) {
      out.Put(static_cast<uint32_t>(set.size()), 6);
      for (uint8_t b : set) out.Put(b, 8);
    } else {
      out.Put(0, 6);
    }
  }
}

std::vector<StreamCase> ReduceCases() {
  // Factor 1: S('a') = {'b'}, so 'b' after 'a' costs a flag bit and a one-bit index.
  BitWriter good;
  PutFollowerSets(good, 'a', {'b'});
  good.Put('a', 8);
  good.Put(0, 1);
  good.Put(0, 1);  // 'b', index 0
  for (uint8_t b : {144, 0,                // a literal DLE
                    144, 1, 2,             // copy 1+3 bytes from 3 back
                    144, 255, 5, 255}) {   // copy 127+5+3 bytes from 512 back: zeros
    good.Put(b, 8);
  }
  std::string expected = "ab\x90" "ab\x90" "a" + std::string(135, '\0');

  BitWriter outside;
  PutFollowerSets(outside, 0, {'x', 'y', 'z'});  // two index bits, index 3 is no member
  outside.Put(0, 1);
  outside.Put(3, 2);

  BitWriter short_sets;
  PutFollowerSets(short_sets, 0, {});
  std::vector<uint8_t> cut = short_sets.Take();
  cut.resize(100);

  return {
      {"followers, DLE, copies, zeros before the start", 2, 0, good.Take(), expected},
      {"follower index outside its set", 2, 0, outside.Take(), "", true, 1},
      {"follower sets cut short", 2, 0, cut, "", true, 1},
  };
}

// Two trees of 64 six-bit codes: value v has canonical code v, sent inverted.
void PutFlatTrees(BitWriter& out) {
  for (int tree = 0; tree < 2; ++tree) {
    out.Put(3, 8);
    for (int i = 0; i < 4; ++i) out.Put(0xF5, 8);  // 16 values of 6 bits
  }
}
void PutFlatCode(BitWriter& out, uint32_t value) {
  for (int i = 5; i >= 0; --i) out.Put(((value >> i) & 1) ^ 1, 1);
}

std::vector<StreamCase> ImplodeCases() {
  BitWriter runs;  // 4K window, no literal tree: minimum match 2
  PutFlatTrees(runs);
  runs.Put(0, 1);  // copy from 10 back, before the start: zeros
  runs.Put(9, 6);
  PutFlatCode(runs, 0);
  PutFlatCode(runs, 1);  // 1+2 bytes
  runs.Put(1, 1);
  runs.Put('Z', 8);
  runs.Put(0, 1);  // copy 2 bytes from 1 back
  runs.Put(0, 6);
  PutFlatCode(runs, 0);
  PutFlatCode(runs, 0);
  runs.Put(0, 1);  // copy 63+10+2 bytes from 1 back
  runs.Put(0, 6);
  PutFlatCode(runs, 0);
  PutFlatCode(runs, 63);
  runs.Put(10, 8);

  BitWriter far;  // 8K window: seven low distance bits
  PutFlatTrees(far);
  far.Put(1, 1);
  far.Put('q', 8);
  far.Put(0, 1);  // distance (0 << 7 | 0) + 1
  far.Put(0, 7);
  PutFlatCode(far, 0);
  PutFlatCode(far, 2);  // 2+2 bytes

  auto trees = [](std::vector<uint8_t> description) {
    BitWriter out;
    for (uint8_t b : description) out.Put(b, 8);
    return out.Take();
  };
  return {
      {"literals, copies, long length, zeros before the start", 6, 0, runs.Take(),
       std::string(3, '\0') + "Z" + std::string(77, 'Z')},
      {"8K window", 6, kImplode8k, far.Take(), "qqqqq"},
      {"tree with more values than 64", 6, 0, trees({4, 0xF5, 0xF5, 0xF5, 0xF5, 0x05}), "",
       true, 1},
      {"tree with fewer values than 64", 6, 0, trees({2, 0xF5, 0xF5, 0xF5}), "", true, 1},
      {"over-subscribed tree", 6, 0, trees({3, 0xF4, 0xF4, 0xF4, 0xF4}), "", true, 1},
      {"incomplete tree", 6, 0, trees({3, 0xF6, 0xF6, 0xF6, 0xF6}), "", true, 1},
      {"tree description cut short", 6, 0, trees({3, 0xF5}), "", true, 1},
  };
}

TEST(OldZipDecode, StreamsLaidOutByHand) {
  std::vector<StreamCase> cases = ShrinkCases();
  for (auto list : {ReduceCases(), ImplodeCases()}) cases.insert(cases.end(), list.begin(), list.end());
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.what);
    const uint64_t size = c.size ? c.size : c.expected.size();
    std::vector<uint8_t> out;
    const Result result = Decode(c.method, c.flags, c.stream, size, out);
    if (c.corrupt) {
      EXPECT_EQ(result, Result::kCorrupt);
    } else {
      ASSERT_EQ(result, Result::kOk);
      EXPECT_EQ(out, Bytes(c.expected));
    }
  }
}

// Info-ZIP reads the hand-made Shrink and Implode streams the same way.
TEST(OldZipDecode, UnzipAgreesOnTheHandMadeStreams) {
  std::vector<StreamCase> cases = ShrinkCases();
  for (const StreamCase& c : ImplodeCases()) cases.push_back(c);
  std::vector<Member> members;
  for (const StreamCase& c : cases) {
    if (c.corrupt) continue;
    const std::vector<uint8_t> expected = Bytes(c.expected);
    members.push_back({"M" + std::to_string(members.size()), c.method, c.flags,
                       Crc32(expected), static_cast<uint32_t>(expected.size()), c.stream});
  }
  const zipnav::test::TempDir dir;
  const std::string zip = (dir.path() / "hand.zip").string();
  WriteFile(zip, WriteZip(members));
  int status = 0;
  const std::string report = RunCommand("unzip -t " + zip + " 2>&1", status);
  EXPECT_EQ(status, 0) << report;
}

TEST(OldZipDecode, NeverWritesPastTheDeclaredSize) {
  const std::vector<uint8_t> data = Bytes(std::string(5000, 'x') + "tail of the member");
  for (uint16_t method = 1; method <= 6; ++method) {
    SCOPED_TRACE(method);
    const std::vector<uint8_t> stream = Compress("X", method, 0, data).compressed;
    std::vector<uint8_t> out;
    EXPECT_EQ(Decode(method, 0, stream, 4097, out), Result::kOk);
    EXPECT_EQ(out, std::vector<uint8_t>(data.begin(), data.begin() + 4097));
  }
}

TEST(OldZipDecode, ClaimingMoreThanTheStreamHoldsIsCorruptAndKeepsWhatCameBefore) {
  const std::vector<uint8_t> data = Bytes("a short member, decoded then cut");
  for (uint16_t method = 1; method <= 6; ++method) {
    SCOPED_TRACE(method);
    const std::vector<uint8_t> stream = Compress("X", method, 0, data).compressed;
    for (uint64_t size : {uint64_t{data.size() + 1}, uint64_t{0xFFFFFFFF}}) {
      std::vector<uint8_t> out;
      EXPECT_EQ(Decode(method, 0, stream, size, out), Result::kCorrupt);
      ASSERT_GE(out.size(), data.size());
      EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + static_cast<long>(data.size())), data);
    }
  }
}

TEST(OldZipDecode, EmptyMembersAndUnknownMethods) {
  std::vector<uint8_t> out = {1, 2, 3};
  for (uint16_t method = 1; method <= 6; ++method) {
    EXPECT_EQ(Decode(method, 0, {}, 0, out), Result::kOk);
    EXPECT_TRUE(out.empty());
  }
  const std::vector<uint8_t> stream = {0x41, 0x00};
  EXPECT_EQ(Decode(0, 0, stream, 1, out), Result::kCorrupt);
  EXPECT_EQ(Decode(8, 0, stream, 1, out), Result::kCorrupt);
}

}  // namespace
}  // namespace zipnav::oldzip::testing
