/*
 * Checks the CP437 tables in both directions, byte by byte and as UTF-8 strings, where text
 * without a full CP437 form must give nullopt.
 */
#include <gtest/gtest.h>

#include "platform/dos/cp437.h"

namespace zipnav {
namespace {

TEST(Cp437, EveryByteRoundTripsThroughItsGlyph) {
  // Starts at 1 because byte 0 shows as a space and so cannot come back as itself.
  for (int b = 1; b < 256; ++b) {
    const char32_t cp = Cp437ToUnicode(static_cast<uint8_t>(b));
    ASSERT_EQ(UnicodeToCp437(cp), b) << "byte " << b;
  }
  EXPECT_EQ(Cp437ToUnicode(0x00), U' ');
}

TEST(Cp437, Utf8ConversionsKeepArtAndRefuseWhatCp437Lacks) {
  const std::string art = "\x10\xB1\xDB\xC9\x7F";
  EXPECT_EQ(Cp437ToUtf8(art), "►▒█╔⌂");
  EXPECT_EQ(Utf8ToCp437("►▒█╔⌂"), art);
  EXPECT_EQ(Utf8ToCp437("plain"), "plain");
  EXPECT_EQ(Utf8ToCp437("€"), std::nullopt);           // no CP437 code
  EXPECT_EQ(Utf8ToCp437("\xE2\x96"), std::nullopt);    // cut short
  EXPECT_EQ(Utf8ToCp437("\xFF"), std::nullopt);        // not UTF-8
}

}  // namespace
}  // namespace zipnav
