// Input parsers on what a terminal or a host directory may hold: floods, cut sequences,
// names that are not UTF-8. Also replays the inputs the fuzzers once failed on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/dos/names.h"
#include "platform/keyboard/bios_keys.h"
#include "platform/keyboard/key_parser.h"

namespace zipnav {
namespace {

namespace fs = std::filesystem;

std::vector<KeyEvent> ParseAll(std::string bytes) {
  StringInput input(std::move(bytes));
  std::vector<KeyEvent> keys;
  while (!input.AtEnd())
    if (auto key = ParseKey(input)) keys.push_back(*key);
  return keys;
}

TEST(KeyParser, FloodsEndInOneKeyWithoutExhaustingTheStack) {
  const std::string escapes(1 << 20, '\x1b');
  struct Case {
    std::string bytes;
    std::vector<KeyEvent> keys;
  } cases[] = {
      {escapes + "x", {{Key::Char, kModAlt, 'x'}}},
      {escapes, {{Key::Esc, kModAlt}}},
      {escapes + "[A", {{Key::Up, kModAlt}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseAll(c.bytes), c.keys);
  // Endless parameters: the sequence is read to its end as one key or none, and the key
  // typed after it arrives.
  for (const std::string& flood : {"\x1b[" + std::string(1 << 20, '1') + "~",
                                  "\x1b[" + std::string(1 << 20, ';') + "A",
                                  "\x1bO" + std::string(1 << 20, '5') + "P"}) {
    std::vector<KeyEvent> keys = ParseAll(flood + "x");
    ASSERT_FALSE(keys.empty());
    EXPECT_LE(keys.size(), 2u);
    EXPECT_EQ(keys.back(), (KeyEvent{Key::Char, 0, 'x'}));
  }
}

TEST(KeyParser, KeyNumbersThatAreNoCharactersGiveNoKey) {
  // kitty and modifyOtherKeys name keys by code point; a surrogate or a number past Unicode
  // names none.
  for (const char* sequence : {"\x1b[55296u", "\x1b[56404u", "\x1b[57343;5u",
                               "\x1b[27;1;56320~", "\x1b[1114112u", "\x1b[99999999u"})
    EXPECT_TRUE(ParseAll(sequence).empty()) << sequence + 1;
  EXPECT_EQ(ParseAll("\x1b[55295u"), (std::vector<KeyEvent>{{Key::Char, 0, 0xD7FF}}));
}

TEST(KeyParser, SequencesCutByTheDelayNeverTypeTheirBytes) {
  for (const std::string sequence : {"\x1b[1;5A", "\x1b[27;5;13~", "\x1b[97;5u", "\x1bOP",
                                     "\x1b[[A", "\x1b[<0;12;5M", "\xe2\x94\x80"}) {
    for (size_t cut = 1; cut < sequence.size(); ++cut) {
      for (const KeyEvent& key : ParseAll(sequence.substr(0, cut))) {
        EXPECT_FALSE(key.key == Key::Char && key.mods == 0)
            << "typed U+" << std::hex << static_cast<uint32_t>(key.ch) << " from a cut at " << cut;
      }
    }
  }
}

// Every name a directory listing gives is valid, unique and stable under reordering.
void ExpectDistinctDosNames(std::vector<std::string> hosts) {
  auto named = dos::NameDirectory(hosts);
  std::reverse(hosts.begin(), hosts.end());
  auto again = dos::NameDirectory(hosts);
  std::set<std::string> seen;
  for (size_t i = 0; i < named.size(); ++i) {
    EXPECT_EQ(named[i].dos, again[i].dos);
    if (named[i].dos.empty()) continue;
    EXPECT_TRUE(dos::IsValidDosName(named[i].dos)) << named[i].dos;
    EXPECT_TRUE(seen.insert(named[i].dos).second) << named[i].dos << " given twice";
  }
}

TEST(DosNames, HostNamesThatAreNotUtf8NeverShareANameWithAnother) {
  const std::vector<std::vector<std::string>> directories = {
      {"@", "\xC1\x80"},                        // an overlong '@'
      {"A.TXT", "\xC1\xA1.TXT", "\xC1\x81.TXT"},  // overlong 'a' and 'A'
      {"README", "\xE0\x81\x92" "EADME"},       // a three-byte overlong 'R'
      {"\xED\xA0\x80", "_", "\xFF\xFE"},        // a surrogate, bytes no UTF-8 has
  };
  for (const auto& names : directories) ExpectDistinctDosNames(names);
  for (const char* overlong : {"\xC1\x80", "\xE0\x81\x92", "\xF0\x80\x81\x80"})
    EXPECT_FALSE(dos::OwnDosName(overlong)) << "an overlong form kept a plain name";
}

TEST(DosNames, ReplaysTheFuzzersFindings) {
  const fs::path dir = fs::path(ZIPNAV_FIXTURES_DIR) / "hostile" / "dos_names";
  size_t replayed = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::string> names;
    for (size_t start = 0; start <= text.size();) {
      size_t end = std::min(text.find('\0', start), text.size());
      if (end > start) names.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    ExpectDistinctDosNames(names);
    ++replayed;
  }
  EXPECT_GT(replayed, 0u);
}

}  // namespace
}  // namespace zipnav
