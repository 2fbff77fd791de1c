#include "program/refusal.h"

#include <algorithm>

#include "program/runner.h"
#include "toolkit/window.h"

namespace zipnav {

namespace {

// The widest interior a centred popup can have with its frame and shadow on the screen.
constexpr size_t kWidestText = 74;

// A name longer than the popup keeps its end, where the file name is.
std::string Fitted(std::string_view text) {
  if (text.size() <= kWidestText) return std::string(text);
  return "..." + std::string(text.substr(text.size() - (kWidestText - 3)));
}

void ShowItemAndWhy(Ui& ui, std::string_view item, std::string_view why, const char* title,
                    void (*tone)(Speaker&)) {
  Platform& platform = ui.platform;
  const std::string lines[] = {" " + Fitted(item), " " + Fitted(why)};
  const int width =
      static_cast<int>(std::max({lines[0].size(), lines[1].size(), size_t{10}})) + 1;
  const int x1 = (kScreenColumns - width) / 2 + 1;
  Window popup(platform.screen, platform.speaker, Rect{x1, 13, x1 + width - 1, 14},
               ui.colour_sets[2], title);
  popup.Open();
  platform.screen.PutText(x1, 13, lines[0], ui.colour_sets[2].Colour(ColourSet::kText));
  platform.screen.PutText(x1, 14, lines[1], ui.colour_sets[2].Colour(ColourSet::kText));
  platform.screen.SetCursorShape(CursorShape::Hidden);
  tone(platform.speaker);
  platform.keyboard.ReadKey();
  KeyClick(platform.speaker);
  popup.Close();
}

}  // namespace

void ShowRefusal(Ui& ui, std::string_view item, std::string_view why) {
  ShowItemAndWhy(ui, item, why, "ERROR!", ErrorTone);
}

void ShowStopped(Ui& ui, std::string_view item, std::string_view why) {
  ShowItemAndWhy(ui, item, why, "Stopped", AttentionTone);
}

bool WorkPathFits(Ui& ui, std::string_view path) {
  if (path.size() <= kMaxWorkPath) return true;
  ShowRefusal(ui, path, "Path longer than 40 characters - skipped");
  return false;
}

bool CommandFits(Ui& ui, std::string_view line, std::string_view item) {
  if (line.size() <= kMaxCommandLine) return true;
  ShowRefusal(ui, item, "Command line too long - skipped");
  return false;
}

bool ArchiveWritable(Ui& ui, std::string_view archive, std::string_view why) {
  if (!HasReadOnlyAttr(ui.platform.dos, archive)) return true;
  ShowRefusal(ui, archive, why);
  return false;
}

}  // namespace zipnav
