// Damaged members end as kCorrupt or as output whose CRC the caller sees fail: never a
// crash, a hang, or more bytes than declared.
#include <gtest/gtest.h>

#include "oldzip/oldzip.h"
#include "tests/tools/oldzip/fixture_set.h"
#include "tests/tools/oldzip/zip_file.h"

namespace zipnav::oldzip::testing {
namespace {

// What the caller can tell from one decode of a damaged copy of `m`.
void ExpectDamageSeen(const Member& m, const std::vector<uint8_t>& damaged,
                      const std::vector<uint8_t>& original) {
  std::vector<uint8_t> out;
  const Result result = Decode(m.method, m.flags, damaged, m.size, out);
  ASSERT_LE(out.size(), m.size);
  if (result == Result::kOk && Crc32(out) == m.crc) {
    EXPECT_TRUE(out == original) << "wrong bytes passed as good";  // only unused bits changed
  }
}

std::vector<Member> FixtureMembers() {
  std::vector<Member> all;
  for (const Fixture& f : FixtureSet()) {
    for (Member& m : ReadZip(ReadFile(FixtureDir() + "/" + f.file))) {
      if (m.size > 1) all.push_back(std::move(m));
    }
  }
  return all;
}

TEST(OldZipDamage, TruncatedMembersAreCorrupt) {
  for (const Member& m : FixtureMembers()) {
    SCOPED_TRACE(std::to_string(m.method) + " " + m.name);
    std::vector<uint8_t> original;
    ASSERT_EQ(Decode(m.method, m.flags, m.compressed, m.size, original), Result::kOk);
    const size_t n = m.compressed.size();
    for (size_t keep : {size_t{0}, size_t{1}, n / 3, n / 2, n - 2, n - 1}) {
      std::vector<uint8_t> cut(m.compressed.begin(), m.compressed.begin() + static_cast<long>(keep));
      std::vector<uint8_t> out;
      const Result result = Decode(m.method, m.flags, cut, m.size, out);
      if (result == Result::kOk) {
        EXPECT_TRUE(out == original) << "cut to " << keep;  // the cut bytes were padding
      }
      EXPECT_LE(out.size(), m.size);
    }
  }
}

TEST(OldZipDamage, FlippedBitsAreSeen) {
  for (const Member& m : FixtureMembers()) {
    SCOPED_TRACE(std::to_string(m.method) + " " + m.name);
    std::vector<uint8_t> original;
    ASSERT_EQ(Decode(m.method, m.flags, m.compressed, m.size, original), Result::kOk);
    const size_t bits = m.compressed.size() * 8;
    const size_t step = std::max<size_t>(1, bits / 150);
    for (size_t bit = 0; bit < bits; bit += step) {
      std::vector<uint8_t> damaged = m.compressed;
      damaged[bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
      ExpectDamageSeen(m, damaged, original);
    }
  }
}

}  // namespace
}  // namespace zipnav::oldzip::testing
