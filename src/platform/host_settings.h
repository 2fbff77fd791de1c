#pragma once
// What the host's environment says about how the program runs, read once at the start
// (main.cpp) and handed to the parts that use it; nothing below reads the environment for
// it. The DOS machine's own variables (drives, PATH, COMSPEC, the state a child inherits)
// are the machine's, not settings: dos::Machine::FromEnvironment reads those.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/keyboard/keyboard.h"
#include "platform/screen/ansi_writer.h"

namespace zipnav {

struct HostSettings {
  // ZIPNAV_ESCDELAY: milliseconds after a lone ESC before it is Esc (0-10000).
  int escape_delay_ms = 25;
  // ZIPNAV_SOUND: auto, off, console, audio, wav:FILE.
  std::string sound = "auto";
  // COLORTERM, TERM and the terminals' own variables.
  ColourMode colour_mode = ColourMode::Indexed;
  // ZIPNAV_MOUSE=off leaves the mouse to the terminal.
  bool mouse = true;
  // The cursor shape a terminal that does not say its own started with: rxvt-unicode (TERM
  // rxvt*) a steady block (2), the others their configured default (0).
  int default_cursor_style = 0;
  // TERM linux (or linux-*): the Linux console, sent only what it speaks.
  bool linux_console = false;
  // ZIPNAV_MEMBERS_CHECK (decimal, 0-65535); unset or not a number: none.
  std::optional<uint16_t> members_check;
  // ZIPNAV_KEYECHO=1 or text: the key-code diagnostic in that read mode instead of the program.
  std::optional<KeyMode> key_echo;
  // ZIPNAV_DRIVES is set: the user maps the drives, so drive C is theirs.
  bool drives_mapped = false;
};

// The settings an environment gives; lookup gives a variable (nullptr: unset). A value
// that does not parse gives the default.
HostSettings ReadHostSettings(const std::function<const char*(const char*)>& lookup);

}  // namespace zipnav
