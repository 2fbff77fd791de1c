#include "platform/host_settings.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "platform/screen/terminal.h"

namespace zipnav {

namespace {

// The whole text as a number in [low, high], or nothing.
template <typename Number>
std::optional<Number> WholeNumber(const char* text, Number low, Number high) {
  if (text == nullptr) return std::nullopt;
  const std::string_view value(text);
  Number number{};
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (value.empty() || error != std::errc() || end != value.data() + value.size() ||
      number < low || number > high)
    return std::nullopt;
  return number;
}

}  // namespace

HostSettings ReadHostSettings(const std::function<const char*(const char*)>& lookup) {
  HostSettings settings;
  if (const auto ms = WholeNumber<int>(lookup("ZIPNAV_ESCDELAY"), 0, 10000))
    settings.escape_delay_ms = *ms;
  if (const char* sound = lookup("ZIPNAV_SOUND")) settings.sound = sound;
  settings.colour_mode = ColourModeFor(lookup);
  const char* mouse = lookup("ZIPNAV_MOUSE");
  settings.mouse = !(mouse && std::strcmp(mouse, "off") == 0);
  const char* term = lookup("TERM");
  settings.default_cursor_style = term && std::strncmp(term, "rxvt", 4) == 0 ? 2 : 0;
  settings.linux_console =
      term && (std::strcmp(term, "linux") == 0 || std::strncmp(term, "linux-", 6) == 0);
  settings.members_check = WholeNumber<uint16_t>(lookup("ZIPNAV_MEMBERS_CHECK"), 0, 65535);
  if (const char* echo = lookup("ZIPNAV_KEYECHO")) {
    if (std::strcmp(echo, "1") == 0) settings.key_echo = KeyMode::kCommand;
    if (std::strcmp(echo, "text") == 0) settings.key_echo = KeyMode::kText;
  }
  settings.drives_mapped = lookup("ZIPNAV_DRIVES") != nullptr;
  return settings;
}

}  // namespace zipnav
