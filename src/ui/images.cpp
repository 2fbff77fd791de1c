#include "ui/images.h"

#include "packed_images.h"

namespace zipnav {

std::span<const uint8_t> MainScreenImage() { return packed::kMainScreenImage; }
std::span<const uint8_t> DescriptionScreenImage() { return packed::kDescriptionScreenImage; }
std::span<const uint8_t> MainHelpImage() { return packed::kMainHelpImage; }
std::span<const uint8_t> DescriptionHelpImage() { return packed::kDescriptionHelpImage; }
std::span<const uint8_t> InfoImage() { return packed::kInfoImage; }
std::span<const uint8_t> SplashImage() { return packed::kSplashImage; }
std::span<const uint8_t> GreetingsImage() { return packed::kGreetingsImage; }
std::span<const uint8_t> MembersImage() { return packed::kMembersImage; }

}  // namespace zipnav
