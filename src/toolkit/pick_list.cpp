#include "toolkit/pick_list.h"

#include <algorithm>
#include <cctype>

#include "toolkit/dir_list.h"

namespace zipnav {

namespace {

uint8_t Fold(uint8_t ch) { return static_cast<uint8_t>(std::toupper(ch)); }

bool StartsWord(std::string_view text, size_t i) {
  return i == 0 || text[i - 1] == ' ' || text[i - 1] == '.';
}

}  // namespace

bool WordStartsWith(std::string_view text, uint8_t ch) {
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] != ' ' && StartsWord(text, i) && Fold(static_cast<uint8_t>(text[i])) == Fold(ch))
      return true;
  return false;
}

PickList::PickList(Platform& platform, KeyTable keys, PickListConfig config, int item_count,
                   ItemText item_text)
    : Window(platform.screen, platform.speaker, config.window, config.colours, config.title,
             config.window_options),
      platform_(platform),
      keys_(std::move(keys)),
      config_(std::move(config)),
      item_count_(std::max(0, item_count)),
      item_text_(std::move(item_text)) {}

void PickList::Process() {
  last_command_ = 0;
  if (item_count_ == 0) {  // nothing to pick
    ErrorBeep(platform_.speaker);
    return;
  }
  if (!IsOpen()) Open();
  platform_.screen.SetCursorShape(CursorShape::Hidden);
  for (;;) {
    const KeyResult key = keys_.Read(platform_.keyboard);
    if (!HandleKey(key)) {
      last_command_ = key.command;
      return;
    }
    DrawContents();
  }
}

bool PickList::HandleKey(const KeyResult& key) {
  namespace lc = list_command;
  const int last = item_count_ - 1;
  switch (key.command) {
    case lc::kSelect:
    case lc::kQuit:
      return false;
    case lc::kUp:
    case lc::kLeft:
      MoveTo(current_ - 1);
      break;
    case lc::kDown:
    case lc::kRight:
      MoveTo(current_ + 1);
      break;
    case lc::kPageUp:
      MoveTo(current_ - Rows());
      break;
    case lc::kPageDown:
      MoveTo(current_ + Rows());
      break;
    case lc::kFirst:
    case lc::kCtrlPgUp:
      MoveTo(0);
      break;
    case lc::kLast:
    case lc::kCtrlPgDn:
      MoveTo(last);
      break;
    case 0: {  // no binding: a typed character searches
      const uint8_t ch = key.key & 0xFF;
      if (ch >= 0x20) Search(ch);
      break;
    }
    default:
      if (key.command >= lc::kFirstProgramCommand) return false;
      break;  // marking, blocks, help: nothing in a single-choice list
  }
  return true;
}

void PickList::MoveTo(int index) {
  current_ = std::clamp(index, 0, std::max(item_count_ - 1, 0));
  if (current_ < top_) top_ = current_;
  if (current_ >= top_ + Rows()) top_ = current_ - Rows() + 1;
}

void PickList::Search(uint8_t ch) {
  for (int step = 1; step <= item_count_; ++step) {
    const int index = (current_ + step) % item_count_;
    if (WordStartsWith(item_text_(index + 1), ch)) {
      MoveTo(index);
      return;
    }
  }
}

void PickList::DrawContents() {
  for (int row = 0; row < Rows(); ++row) DrawRow(row);
}

void PickList::DrawRow(int row) {
  const Rect window = config_.window;
  const int width = window.x2 - window.x1 + 1;
  const int index = top_ + row;
  const int y = window.y1 + row;
  const uint8_t text_attr = config_.colours.Colour(ColourSet::kText);
  if (index >= item_count_) {
    platform_.screen.Fill(Rect{window.x1, y, window.x2, y}, Cell{' ', text_attr});
    return;
  }
  std::string text = item_text_(index + 1).substr(0, static_cast<size_t>(config_.item_width));
  text.resize(static_cast<size_t>(config_.item_width), ' ');
  std::string line = std::string(static_cast<size_t>(config_.pad_left), ' ') + text +
                     std::string(static_cast<size_t>(config_.pad_right), ' ');
  line.resize(static_cast<size_t>(width), ' ');
  const uint8_t attr =
      index == current_ ? config_.colours.Colour(ColourSet::kSelected) : text_attr;
  platform_.screen.PutText(window.x1, y, line, attr);
}

}  // namespace zipnav
