#pragma once
// Code page 437, the character set of the DOS screen, of DOS file names and of BBS art.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zipnav {

// The Unicode code point shown for a CP437 byte (0x00 as a blank, 0x01-0x1F as their
// glyphs, 0x7F as ⌂).
char32_t Cp437ToUnicode(uint8_t ch);
// The CP437 byte of a code point; nullopt when CP437 has none. Code points below 0x80 map
// to themselves; the glyphs shown for 0x01-0x1F and 0x7F map back to those bytes.
std::optional<uint8_t> UnicodeToCp437(char32_t cp);

// Whole strings: CP437 bytes to UTF-8, and UTF-8 to CP437 (nullopt when a character has no
// CP437 code or the UTF-8 is malformed).
std::string Cp437ToUtf8(std::string_view cp437);
std::optional<std::string> Utf8ToCp437(std::string_view utf8);
// Appends the UTF-8 encoding of one code point.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace zipnav

namespace zipnav {

// The upper-case form of a CP437 byte as DOS folds file names: ASCII letters, and the
// accented letters that have an upper-case letter of their own in CP437 (é -> É).
uint8_t Cp437Upper(uint8_t ch);

}  // namespace zipnav
