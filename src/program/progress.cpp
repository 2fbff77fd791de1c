#include "program/progress.h"

namespace zipnav {

std::string ProgressText(std::string_view lead, int i, int count) {
  // In whole numbers, so a half is exactly a half: round(100 i / count) = (200 i + count)
  // div (2 count).
  const long long percent = count > 0 ? (200LL * i + count) / (2LL * count) : 0;
  std::string digits = std::to_string(percent);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), ' ');
  return std::string(lead) + digits + "%";
}

void ShowProgress(Screen& screen, std::string_view text) { screen.PutText(1, 1, text, 0x1F); }

}  // namespace zipnav
