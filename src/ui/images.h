#pragma once
// The eight packed screen images the program carries (sources in images/, packed at build
// time). Each is drawn with DrawPackedImage and its own size: the two working screens at
// offset 0, the others at offset 160 (row 2).
#include <cstdint>
#include <span>

namespace zipnav {

std::span<const uint8_t> MainScreenImage();
std::span<const uint8_t> DescriptionScreenImage();
std::span<const uint8_t> MainHelpImage();
std::span<const uint8_t> DescriptionHelpImage();
std::span<const uint8_t> InfoImage();
std::span<const uint8_t> SplashImage();
std::span<const uint8_t> GreetingsImage();
std::span<const uint8_t> MembersImage();

}  // namespace zipnav
