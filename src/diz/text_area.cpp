#include "diz/text_area.h"

#include <vector>

namespace zipnav {

void ClearTextArea(Screen& screen) {
  for (int row = kTextTop; row <= kTextBottom; ++row) ClearTextRow(screen, row);
}

void ClearTextRow(Screen& screen, int row) {
  screen.PutText(kTextLeft, row, std::string(kTextWidth, ' '), kTextAttr);
}

void WriteTextRow(Screen& screen, int row, std::string_view text) {
  screen.PutText(kTextLeft, row, text.substr(0, kTextWidth), kTextAttr);
}

std::string TextRow(const Screen& screen, int row) {
  std::string text;
  for (int col = kTextLeft; col <= kTextRight; ++col)
    text += static_cast<char>(screen.At(col, row).ch);
  return text;
}

std::string DescriptionFileText(const Screen& screen) {
  std::vector<std::string> rows;
  for (int row = kTextTop; row <= kTextBottom; ++row) rows.push_back(TextRow(screen, row));
  const std::string blank(kTextWidth, ' ');
  while (!rows.empty() && rows.back() == blank) rows.pop_back();
  std::string text;
  for (const std::string& row : rows) text += row + "\r\n";
  return text;
}

}  // namespace zipnav
