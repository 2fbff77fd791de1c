#include "panel/panel.h"

#include "panel/panel_key_table.h"

namespace zipnav {

DirListConfig MainPanelConfig(const ColourSet& colour_set_0) {
  DirListConfig config;
  config.window = Rect{6, 4, 35, 22};
  config.colours = colour_set_0;
  config.masks = kArchiveMasks;
  config.attr = 63;
  config.sort = SortOrder::Name;
  config.show_drives = false;
  config.formats = DirListFormats{.names_only = false,
                                  .directory_label = "<dir>",
                                  .date_picture = "dd/mm/yy",
                                  .time_picture = ""};
  config.marker = 0x10;
  config.margin_before = 0;
  config.margin_after = 1;
  config.header = PathHeader{.on = true, .max_length = 26, .padding = 1, .attr = 0x0F};
  config.entry_colours = EntryColours{.file = 0x0A,
                                      .file_selected = 0x7A,
                                      .directory = 0x0B,
                                      .directory_selected = 0x7B};
  return config;
}

uint8_t Panel::CommandAt(int col, int row) const {
  constexpr Rect kFunctionKeyLines{42, 8, 75, 16};  // F1 on row 8 to F9 on row 16
  constexpr uint8_t kF1Command = 201;
  if (col < kFunctionKeyLines.x1 || col > kFunctionKeyLines.x2 || row < kFunctionKeyLines.y1 ||
      row > kFunctionKeyLines.y2)
    return 0;
  return static_cast<uint8_t>(kF1Command + row - kFunctionKeyLines.y1);
}

std::unique_ptr<Panel> CreatePanel(Platform& platform, const ColourSet& colour_set_0) {
  return std::make_unique<Panel>(platform, PanelKeyTable(), MainPanelConfig(colour_set_0),
                                 platform.dos.CurrentDir());
}

}  // namespace zipnav
