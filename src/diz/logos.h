#pragma once
// The group logo file ZIPNAV.GRP and the picker. In the file a line "*" starts a logo, the
// line after it is the logo's name, and its picture lines follow up to a line "#"; anything
// else between logos is ignored.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "program/context.h"

namespace zipnav {

inline constexpr size_t kMaxLogos = 200;

// The picker's text for a logo: its number as "###. " and its name, cut to 20 characters.
std::string LogoItemText(int number, std::string_view name);
// The item texts of the logos a file's contents hold, at most 200.
std::vector<std::string> LogoListFromText(std::string_view contents);
// The picture lines of logo number (1-based), each cut to 46 characters; a picture left open
// at the end of the file ends there. nullopt when the file holds no such logo.
std::optional<std::vector<std::string>> LogoPictureFromText(std::string_view contents,
                                                            int number);

// At start-up: context.logo_id.logo_names and logo_count from the file at context.paths.logo_file.
void LoadLogoList(Context& context);
// The pick list over the right of the description screen. A chosen logo replaces the whole
// text area with its picture; the result is the number of picture lines it has. nullopt,
// and nothing changed, when no logo was chosen.
std::optional<int> PickGroupLogo(Context& context);

}  // namespace zipnav
