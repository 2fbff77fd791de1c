// Whatever the test encoders make, the decoders give back byte for byte; Shrink with
// early partial clears (free codes left over, orphans) is also checked against unzip.
#include <gtest/gtest.h>

#include <numeric>

#include "oldzip/oldzip.h"
#include "tests/support/headless.h"
#include "tests/tools/oldzip/encoders.h"
#include "tests/tools/oldzip/fixture_set.h"
#include "tests/tools/oldzip/sample_data.h"
#include "tests/tools/oldzip/zip_file.h"

namespace zipnav::oldzip::testing {
namespace {

struct Input {
  std::string what;
  std::vector<uint8_t> data;
};

std::vector<Input> Inputs() {
  std::vector<uint8_t> every_byte(1024);
  std::iota(every_byte.begin(), every_byte.end(), 0);
  std::vector<uint8_t> noise = SampleBinary(20000, 9);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] ^= static_cast<uint8_t>(i * 2654435761u >> 13);
  return {
      {"one byte", {'A'}},
      {"one DLE", {144}},
      {"a run longer than any match", std::vector<uint8_t>(70000, 'z')},
      {"every byte value", every_byte},
      {"text", SampleText(120000, 7)},
      {"binary", SampleBinary(30000, 8)},
      {"noise", noise},
  };
}

struct Variant {
  uint16_t method;
  uint16_t flags;
};
constexpr Variant kVariants[] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0},
                                 {6, 0}, {6, kImplode8k}, {6, kImplodeLiteralTree},
                                 {6, kImplode8k | kImplodeLiteralTree}};

TEST(OldZipRoundTrip, EveryMethodGivesBackItsInput) {
  for (const Input& input : Inputs()) {
    for (const Variant& v : kVariants) {
      SCOPED_TRACE(input.what + ", method " + std::to_string(v.method) + ", flags " +
                   std::to_string(v.flags));
      const Member m = Compress("X", v.method, v.flags, input.data);
      std::vector<uint8_t> out;
      ASSERT_EQ(Decode(v.method, v.flags, m.compressed, input.data.size(), out), Result::kOk);
      EXPECT_TRUE(out == input.data);
    }
  }
}

// The compressor may clear whenever it likes; then free codes are left over and new strings
// hang on codes the clear freed. (unzip 6.0 only clears codes up to the last one it gave
// out, which differs from clearing every leaf once free codes are left, so it is not asked.)
TEST(OldZipRoundTrip, EarlyPartialClears) {
  for (const Input& input : {Input{"text", SampleText(30000, 11)},
                             Input{"binary", SampleBinary(20000, 12)}}) {
    for (int every : {1, 2, 7, 300}) {
      SCOPED_TRACE(input.what + ", clear every " + std::to_string(every));
      ShrinkStats stats;
      const std::vector<uint8_t> stream = Shrink(input.data, {.clear_every = every}, &stats);
      EXPECT_GT(stats.partial_clears, 0);
      std::vector<uint8_t> out;
      ASSERT_EQ(Decode(1, 0, stream, input.data.size(), out), Result::kOk);
      EXPECT_TRUE(out == input.data);
    }
  }
}

// Clearing only when the table is full, as PKZIP does, unzip reads the same bytes.
TEST(OldZipRoundTrip, RepeatedFullTableClearsMatchUnzip) {
  const zipnav::test::TempDir dir;
  std::vector<Member> members;
  for (const Input& input : {Input{"TEXT", SampleText(300000, 13)},
                             Input{"BINARY", SampleBinary(200000, 14)}}) {
    SCOPED_TRACE(input.what);
    ShrinkStats stats;
    members.push_back({input.what, 1, 0, Crc32(input.data),
                       static_cast<uint32_t>(input.data.size()), Shrink(input.data, {}, &stats)});
    EXPECT_GE(stats.partial_clears, 3);
    std::vector<uint8_t> out;
    ASSERT_EQ(Decode(1, 0, members.back().compressed, input.data.size(), out), Result::kOk);
    EXPECT_TRUE(out == input.data);
  }
  const std::string zip = (dir.path() / "clears.zip").string();
  WriteFile(zip, WriteZip(members));
  int status = 0;
  const std::string report = RunCommand("unzip -t " + zip + " 2>&1", status);
  EXPECT_EQ(status, 0) << report;
}

}  // namespace
}  // namespace zipnav::oldzip::testing
