#include "panel/status.h"

#include <iterator>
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

std::string Stars(std::string_view picture) {
  std::string stars(picture);
  for (char& c : stars)
    if (c == '#') c = '*';
  return stars;
}

// The digits right-aligned in the picture's places, a comma only once a digit stands left
// of it; the caller makes sure the value fits.
std::string FillPicture(std::string_view picture, uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string out(picture.size(), ' ');
  int next = static_cast<int>(digits.size()) - 1;
  for (int i = static_cast<int>(picture.size()) - 1; i >= 0 && next >= 0; --i) {
    if (picture[i] == '#') {
      out[i] = digits[next--];
    } else {
      out[i] = picture[i];
    }
  }
  return out;
}

}  // namespace

void ShowStatusFields(Screen& screen) {
  const MainScreenState initial;
  ShowMaskLabels(screen, initial.ShowAllFiles);
  ShowDriveLabels(screen, initial.ShowDrives);
  ShowSortLabels(screen, initial.SortMode);
}

std::string FormatFreeSpace(int64_t bytes) {
  constexpr std::string_view kBytePicture = "###,###,###";
  if (bytes < 0) return Stars(kBytePicture);
  if (bytes <= 999'999'999) return FillPicture(kBytePicture, static_cast<uint64_t>(bytes));
  // Today's disks: the first unit whose figure fits six digits, rounded down so the line
  // never promises more than there is; " MB" and its kind keep the 11 characters.
  constexpr std::string_view kUnits[] = {" MB", " GB", " TB", " PB"};
  uint64_t figure = static_cast<uint64_t>(bytes) >> 20;
  size_t unit = 0;
  while (figure > 999'999 && unit + 1 < std::size(kUnits)) {
    figure >>= 10;
    ++unit;
  }
  return " " + FillPicture("###,###", figure) + std::string(kUnits[unit]);
}

void ShowFreeSpace(Platform& platform) {
  platform.screen.PutText(3, 25, "Free Space:" + FormatFreeSpace(platform.dos.FreeSpace()), 0x1B);
}

void ToggleMask(Platform& platform, MainScreenState& state, DirList& panel) {
  platform.dos.ChangeDir(panel.CurrentDir());
  state.ShowAllFiles = !state.ShowAllFiles;
  if (state.ShowAllFiles)
    panel.SetMasks({"*.*", "zz.zz", "zz.zz", "zz.zz", "zz.zz"}, 63);
  else
    panel.SetMasks({"*.ZIP", "*.lha", "*.lzh", "*.arj", "*.arc"}, 63);
  ShowMaskLabels(platform.screen, state.ShowAllFiles);
  ShowFreeSpace(platform);
}

void CycleSort(Platform& platform, MainScreenState& state, DirList& panel) {
  state.SortMode = state.SortMode >= 3 ? 1 : state.SortMode + 1;
  static constexpr SortOrder kOrders[] = {SortOrder::Name, SortOrder::Size, SortOrder::Date};
  panel.SetSortOrder(kOrders[state.SortMode - 1]);
  ShowSortLabels(platform.screen, state.SortMode);
}

void ToggleDrives(Platform& platform, MainScreenState& state, DirList& panel) {
  platform.dos.ChangeDir(panel.CurrentDir());
  state.ShowDrives = !state.ShowDrives;
  panel.SetShowDrives(state.ShowDrives);
  ShowDriveLabels(platform.screen, state.ShowDrives);
  panel.Reread();
  ShowFreeSpace(platform);
}

}  // namespace zipnav
