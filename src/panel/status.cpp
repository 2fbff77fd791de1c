#include "panel/status.h"

#include <string_view>

namespace zipnav {

namespace {

constexpr uint8_t kActive = 0x1F, kInactive = 0x19;

struct Label {
  std::string_view text;
  int col, row;
};
constexpr Label kAllFiles{"*.*", 55, 12}, kArchives{"*.Archive", 60, 12};
constexpr Label kSortLabels[] = {{"Name", 58, 13}, {"Size", 64, 13}, {"Date", 70, 13}};
constexpr Label kDrivesOn{"On", 62, 14}, kDrivesOff{"Off", 66, 14};

void Show(Screen& screen, const Label& label, bool active) {
  screen.PutText(label.col, label.row, label.text, active ? kActive : kInactive);
}

void ShowMaskLabels(Screen& screen, bool all_files) {
  Show(screen, kAllFiles, all_files);
  Show(screen, kArchives, !all_files);
}

void ShowSortLabels(Screen& screen, int sort_mode) {
  for (int i = 0; i < 3; ++i) Show(screen, kSortLabels[i], sort_mode == i + 1);
}

void ShowDriveLabels(Screen& screen, bool on) {
  Show(screen, kDrivesOn, on);
  Show(screen, kDrivesOff, !on);
}

}  // namespace

void ShowStatusFields(Screen& screen) {
  const MainScreenState initial;
  ShowMaskLabels(screen, initial.ShowAllFiles);
  ShowDriveLabels(screen, initial.ShowDrives);
  ShowSortLabels(screen, initial.SortMode);
}

std::string FormatFreeSpace(int32_t bytes) {
  const std::string_view picture = "###,###,###";
  if (bytes < 0 || bytes > 999'999'999) {
    std::string stars(picture);
    for (char& c : stars)
      if (c == '#') c = '*';
    return stars;
  }
  std::string digits = std::to_string(bytes);
  std::string out(picture.size(), ' ');
  // Fill the digit places from the right; a comma shows only once a digit stands left of it.
  int next = static_cast<int>(digits.size()) - 1;
  for (int i = static_cast<int>(picture.size()) - 1; i >= 0 && next >= 0; --i) {
    if (picture[i] == '#') {
      out[i] = digits[next--];
    } else if (next >= 0) {
      out[i] = picture[i];
    }
  }
  return out;
}

void ShowFreeSpace(Platform& platform) {
  platform.screen.PutText(3, 25, "Free Space:" + FormatFreeSpace(platform.dos.FreeSpace()), 0x1B);
}

void ToggleMask(Platform& platform, MainScreenState& state, Panel& panel) {
  platform.dos.ChangeDir(panel.CurrentDir());
  state.ShowAllFiles = !state.ShowAllFiles;
  if (state.ShowAllFiles)
    panel.SetMasks({"*.*", "zz.zz", "zz.zz", "zz.zz", "zz.zz"}, 63);
  else
    panel.SetMasks({"*.ZIP", "*.lha", "*.lzh", "*.arj", "*.arc"}, 63);
  ShowMaskLabels(platform.screen, state.ShowAllFiles);
  ShowFreeSpace(platform);
}

void CycleSort(Platform& platform, MainScreenState& state, Panel& panel) {
  state.SortMode = state.SortMode >= 3 ? 1 : state.SortMode + 1;
  static constexpr SortOrder kOrders[] = {SortOrder::Name, SortOrder::Size, SortOrder::Date};
  panel.SetSortOrder(kOrders[state.SortMode - 1]);
  ShowSortLabels(platform.screen, state.SortMode);
}

void ToggleDrives(Platform& platform, MainScreenState& state, Panel& panel) {
  platform.dos.ChangeDir(panel.CurrentDir());
  state.ShowDrives = !state.ShowDrives;
  panel.SetShowDrives(state.ShowDrives);
  ShowDriveLabels(platform.screen, state.ShowDrives);
  panel.Reread();
  ShowFreeSpace(platform);
}

}  // namespace zipnav
