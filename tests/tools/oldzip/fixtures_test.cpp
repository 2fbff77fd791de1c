// Every fixture decodes to its exact bytes, and Info-ZIP unzip agrees on each of them.
#include <gtest/gtest.h>


#include "oldzip/oldzip.h"
#include "tests/tools/oldzip/encoders.h"
#include "tests/tools/oldzip/fixture_set.h"
#include "tests/tools/oldzip/zip_file.h"

namespace zipnav::oldzip::testing {
namespace {

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Debian's unzip is built without unreducing (COPYRIGHT_CLEAN), and neither 7-Zip nor unar
// reads Reduce, so Reduced members are checked against their known contents only.
bool UnzipReads(uint16_t method) { return method == 1 || method == 6; }

// Standard error stays out of the captured output, so a warning from unzip is not taken for member
// bytes. Zero bytes survive the trip through the string because RunCommand appends by length.
std::vector<uint8_t> UnzipBytes(const std::string& zip, const std::string& member) {
  int status = 0;
  const std::string out = RunCommand("unzip -p " + Quoted(zip) + " " + member, status);
  EXPECT_EQ(status, 0) << "unzip -p " << zip << " " << member;
  return {out.begin(), out.end()};
}

// Standard error is merged in, so the report shown on failure includes unzip's messages.
void ExpectUnzipTestsOk(const std::string& zip) {
  int status = 0;
  const std::string report = RunCommand("unzip -t " + Quoted(zip) + " 2>&1", status);
  EXPECT_EQ(status, 0) << report;
  EXPECT_NE(report.find("No errors detected"), std::string::npos) << report;
}

// FixtureSet does not describe this archive, so its size and CRC are fixed here and unzip supplies
// the bytes to compare with.
TEST(OldZipFixtures, RealImplodedArchiveDecodes) {
  const std::string zip = std::string(ZIPNAV_FIXTURES_DIR) + "/zip/implode_small.zip";
  const std::vector<Member> members = ReadZip(ReadFile(zip));
  ASSERT_EQ(members.size(), 1u);
  const Member& m = members[0];
  ASSERT_EQ(m.method, 6);
  std::vector<uint8_t> out;
  ASSERT_EQ(Decode(m.method, m.flags, m.compressed, m.size, out), Result::kOk);
  EXPECT_EQ(out.size(), 2048u);
  EXPECT_EQ(Crc32(out), 0x8314ddd9u);
  EXPECT_EQ(out, UnzipBytes(zip, "I.BIN"));
}

TEST(OldZipFixtures, EveryMemberDecodesToItsContentAndToWhatUnzipGives) {
  for (const Fixture& fixture : FixtureSet()) {
    SCOPED_TRACE(fixture.file);
    const std::string zip = FixtureDir() + "/" + fixture.file;
    if (UnzipReads(fixture.method)) ExpectUnzipTestsOk(zip);
    const std::vector<Member> members = ReadZip(ReadFile(zip));
    // The loop indexes fixture.members by the archive's own count, so a mismatch has to stop the
    // test here.
    ASSERT_EQ(members.size(), fixture.members.size());
    for (size_t i = 0; i < members.size(); ++i) {
      const Member& m = members[i];
      SCOPED_TRACE(m.name);
      EXPECT_EQ(m.name, fixture.members[i].name);
      EXPECT_EQ(m.method, fixture.method);
      EXPECT_EQ(m.flags, fixture.flags);
      std::vector<uint8_t> out;
      ASSERT_EQ(Decode(m.method, m.flags, m.compressed, m.size, out), Result::kOk);
      // The CRC comes from the archive, while the content compared next is generated afresh. If
      // only the content differs, suspect the sample generators before the decoder.
      EXPECT_EQ(Crc32(out), m.crc);
      EXPECT_EQ(out, fixture.members[i].content);
      if (UnzipReads(m.method)) {
        EXPECT_EQ(out, UnzipBytes(zip, m.name));
      }
    }
  }
}

TEST(OldZipFixtures, ShrunkFixtureFillsTheTableAndClearsIt) {
  const Fixture shrunk = FixtureSet()[0];
  ASSERT_EQ(shrunk.method, 1);
  const std::vector<Member> members = ReadZip(ReadFile(FixtureDir() + "/" + shrunk.file));
  ASSERT_EQ(members.size(), shrunk.members.size());
  ShrinkStats stats;
  // Shrinking the 40000-byte text again has to give the committed stream exactly; only then do the
  // statistics of this run describe the fixture. They show codes growing from 9 to 13 bits and at
  // least one partial clear.
  EXPECT_EQ(Shrink(shrunk.members[2].content, {}, &stats), members[2].compressed);
  EXPECT_EQ(stats.max_code_size, 13);
  EXPECT_GT(stats.partial_clears, 0);
}

}  // namespace
}  // namespace zipnav::oldzip::testing
