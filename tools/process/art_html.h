#pragma once
// Text from archives as the DOS screen shows it, for the web catalogue: CP437 bytes as their
// glyphs, ANSI colour and cursor sequences drawn on a grid of cells in the VGA palette, and
// everything escaped, so no byte of an archive becomes markup.
#include <string>
#include <string_view>

namespace zipnav::process {

// UTF-8 text with &, <, >, " and ' as entities; bytes that are not UTF-8, and control
// characters, shown as U+FFFD.
std::string EscapeHtml(std::string_view utf8);
// CP437 bytes (a stored name, one line) as escaped HTML, control bytes as their glyphs.
std::string Cp437Html(std::string_view cp437);

// A description or comment drawn as the inside of a <pre>: its lines as they are, runs of
// one colour in spans whose only attribute is a class "fN bN" (VGA colour numbers). A Ctrl+Z
// ends the text; other escape sequences are dropped whole.
std::string ArtHtml(std::string_view cp437);
// The same text's glyphs without colours (UTF-8, lines ending in "\n"), for the search.
std::string ArtText(std::string_view cp437);

// The style sheet's colour classes, .fN and .bN, from the VGA palette.
std::string PaletteCss();

}  // namespace zipnav::process
