#include "platform/host_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace zipnav {
namespace {

using Environment = std::map<std::string, std::string>;

HostSettings From(const Environment& env) {
  return ReadHostSettings([&](const char* name) -> const char* {
    const auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  });
}

TEST(HostSettings, AnEmptyEnvironmentGivesTheDefaults) {
  const HostSettings s = From({});
  EXPECT_EQ(s.escape_delay_ms, 25);
  EXPECT_EQ(s.sound, "auto");
  EXPECT_EQ(s.colour_mode, ColourMode::Indexed);
  EXPECT_TRUE(s.mouse);
  EXPECT_EQ(s.default_cursor_style, 0);
  EXPECT_FALSE(s.members_check);
  EXPECT_FALSE(s.key_echo);
  EXPECT_FALSE(s.drives_mapped);
}

TEST(HostSettings, TheEscapeDelayTakesOnlyAWholeNumberUpToTenSeconds) {
  const std::map<std::string, int> cases = {
      {"0", 0},    {"2000", 2000}, {"10000", 10000}, {"10001", 25}, {"-1", 25},
      {"12ms", 25}, {"", 25},      {" 5", 25},
  };
  for (const auto& [text, ms] : cases)
    EXPECT_EQ(From({{"ZIPNAV_ESCDELAY", text}}).escape_delay_ms, ms) << '"' << text << '"';
}

TEST(HostSettings, EachVariableReachesItsSetting) {
  EXPECT_EQ(From({{"ZIPNAV_SOUND", "wav:/tmp/t.wav"}}).sound, "wav:/tmp/t.wav");
  EXPECT_FALSE(From({{"ZIPNAV_MOUSE", "off"}}).mouse);
  EXPECT_TRUE(From({{"ZIPNAV_MOUSE", "on"}}).mouse);
  EXPECT_EQ(From({{"COLORTERM", "truecolor"}}).colour_mode, ColourMode::TrueColor);
  EXPECT_EQ(From({{"TERM", "rxvt-unicode-256color"}}).default_cursor_style, 2);
  EXPECT_EQ(From({{"TERM", "xterm-256color"}}).default_cursor_style, 0);
  EXPECT_EQ(From({{"ZIPNAV_MEMBERS_CHECK", "909"}}).members_check, 909);
  EXPECT_FALSE(From({{"ZIPNAV_MEMBERS_CHECK", "65536"}}).members_check);
  EXPECT_EQ(From({{"ZIPNAV_KEYECHO", "1"}}).key_echo, KeyMode::kCommand);
  EXPECT_EQ(From({{"ZIPNAV_KEYECHO", "text"}}).key_echo, KeyMode::kText);
  EXPECT_FALSE(From({{"ZIPNAV_KEYECHO", "yes"}}).key_echo);
  EXPECT_TRUE(From({{"ZIPNAV_DRIVES", "C=/tmp"}}).drives_mapped);
}

}  // namespace
}  // namespace zipnav
