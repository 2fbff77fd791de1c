#include "diz/logos.h"

#include <cstdio>

#include "diz/text_area.h"
#include "diz/text_file.h"
#include "panel/panel_key_table.h"
#include "toolkit/dir_list.h"
#include "toolkit/pick_list.h"

namespace zipnav {

namespace {

constexpr size_t kItemTextWidth = 20;

// Where each logo starts: the lines that are exactly "*", except a logo's name line, which
// is taken as the name whatever it holds. Listing and placing both count logos this way, so
// a logo named "*" does not shift the ones after it.
std::vector<size_t> LogoStarts(const std::vector<std::string>& lines) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < lines.size() && starts.size() < kMaxLogos; ++i) {
    if (lines[i] != "*") continue;
    starts.push_back(i);
    ++i;  // the name line
  }
  return starts;
}

}  // namespace

std::string LogoItemText(int number, std::string_view name) {
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%3d. ", number);
  return Cut(std::string(prefix) + std::string(name), kItemTextWidth);
}

std::vector<std::string> LogoListFromText(std::string_view contents) {
  const std::vector<std::string> lines = TextLines(contents);
  std::vector<std::string> items;
  for (size_t start : LogoStarts(lines)) {
    const std::string name = start + 1 < lines.size() ? lines[start + 1] : "";
    items.push_back(LogoItemText(static_cast<int>(items.size()) + 1, name));
  }
  return items;
}

std::optional<std::vector<std::string>> LogoPictureFromText(std::string_view contents,
                                                            int number) {
  const std::vector<std::string> lines = TextLines(contents);
  const std::vector<size_t> starts = LogoStarts(lines);
  if (number < 1 || static_cast<size_t>(number) > starts.size()) return std::nullopt;
  std::vector<std::string> picture;
  for (size_t i = starts[static_cast<size_t>(number) - 1] + 2; i < lines.size(); ++i) {
    if (lines[i] == "#") break;
    picture.push_back(Cut(lines[i], kTextWidth));
  }
  return picture;
}

void LoadLogoList(Context& context) {
  context.logo_id.logo_names = LogoListFromText(ReadOwnFile(context, context.paths.logo_file));
  context.logo_id.logo_count = static_cast<int>(context.logo_id.logo_names.size());
}

std::optional<int> PickGroupLogo(Context& context) {
  Platform& platform = context.platform;
  Screen& screen = platform.screen;
  PickListConfig config;
  config.window = Rect{57, 4, 75, 22};
  config.colours = context.ui.colour_sets[2];
  config.item_width = 18;
  config.pad_left = 1;
  config.pad_right = 0;
  const std::vector<std::string>& names = context.logo_id.logo_names;
  PickList list(platform, PanelKeyTable(), config, static_cast<int>(names.size()),
                [&names](int item) { return names[static_cast<size_t>(item) - 1]; });
  list.Process();
  list.Close();
  if (list.LastCommand() != list_command::kSelect) return std::nullopt;

  const std::optional<std::vector<std::string>> picture =
      LogoPictureFromText(ReadOwnFile(context, context.paths.logo_file), list.Choice());
  if (!picture) return std::nullopt;  // the file changed since start-up
  screen.SetTextAttr(kTextAttr);
  screen.SetCursor(screen.Window().x1, screen.Window().y1);
  ClearTextArea(screen);
  // Only the first 17 lines have a row; the count still says how long the logo is.
  for (size_t i = 0; i < picture->size() && i < kTextRows; ++i)
    WriteTextRow(screen, kTextTop + static_cast<int>(i), (*picture)[i]);
  return static_cast<int>(picture->size());
}

}  // namespace zipnav
