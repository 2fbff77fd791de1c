#include "ui/text_viewer.h"

#include "program/exit.h"
#include "program/paths.h"
#include "toolkit/browser.h"

namespace zipnav {

namespace {

constexpr std::string_view kStatusTemplate =
    "  x                                                       Line x       Col x    ";
constexpr uint8_t kStatusAttr = 0x0F;
constexpr size_t kLongestPath = 255;

// Writes text into line from a 1-based position, never past its end.
void Overwrite(std::string& line, size_t position, std::string_view text) {
  if (position > line.size()) return;
  line.replace(position - 1, std::min(text.size(), line.size() - position + 1),
               text.substr(0, line.size() - position + 1));
}

std::string_view NameOnly(std::string_view path) {
  const size_t cut = path.find_last_of("\\/:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace

std::string ViewerStatusLine(std::string_view name, bool busy, uint64_t line, uint64_t column) {
  std::string status(kStatusTemplate);
  Overwrite(status, 3, NameOnly(name));
  if (busy) Overwrite(status, 36, "Working...");
  Overwrite(status, 64, std::to_string(line));
  Overwrite(status, 76, std::to_string(column + 1));
  return status;
}

void OpenTextViewer(Ui& ui, std::string_view path, std::function<bool()> still_writing) {
  Platform& platform = ui.platform;
  const std::string file(path.substr(0, kLongestPath));
  // Case-sensitive on purpose: only the work file as the program names it is a report.
  const ColourSet& colours = file == kWorkFile ? ui.colour_sets[1] : ui.colour_sets[0];

  const Rect inside{2, 3, kScreenColumns - 1, 2 + kViewerPageLines};
  Browser::Created created = Browser::Create(platform, inside, colours, Browser::kMaxBuffer);
  if (!created.browser) {
    platform.console.WriteLine("Failed to init Browser. Status = " +
                               std::to_string(created.status));
    EndProgram(0);
  }
  Browser& browser = *created.browser;
  browser.OpenFile(file, std::move(still_writing));
  browser.TakeErrorStatus();  // an unreadable or empty file still gets its (empty) window
  browser.SetStatusRoutine([&platform](const Browser& b) {
    platform.screen.PutText(1, 1,
                            ViewerStatusLine(b.FileName(), b.Busy(), b.CurrentLine(), b.Column()),
                            kStatusAttr);
  });
  for (;;) {
    browser.Process();
    const uint8_t command = browser.LastCommand();
    if (command == browse::kQuit || command == browse::kError) break;
  }
  browser.Close();
  created.browser.reset();
  platform.screen.Fill(Rect{}, Cell{' ', platform.screen.TextAttr()});
}

}  // namespace zipnav
