#pragma once
// The Browser: a framed, read-only, WordStar-style file viewer. The file is read through one
// buffer of bounded size and a sparse line index, so a file of any size opens at once.
// Besides moving it searches, goes to a line, marks a block of lines and writes or prints
// it, keeps four bookmarks, and shows the bytes in hex.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "toolkit/browser_file.h"
#include "toolkit/browser_lines.h"
#include "toolkit/browser_prompt.h"
#include "toolkit/browser_search.h"
#include "toolkit/colour_set.h"
#include "toolkit/key_table.h"
#include "toolkit/window.h"

namespace zipnav {

// The browser's command codes (its key table binds keys to them).
namespace browse {
enum Command : uint8_t {
  kNone = 0,
  kQuit = 4,
  kError = 5,  // the file became unreadable
  kMouse = 6,
  kLineStart = 8,  // leftmost column
  kLineEnd = 9,    // the end of the longest line in view
  kLeft = 10,
  kRight = 11,
  kUp = 12,
  kDown = 13,
  kWordLeft = 16,
  kWordRight = 17,
  kPageUp = 18,
  kPageDown = 19,
  kFileStart = 22,
  kFileEnd = 23,
  kHelp = 31,
  kSetMark0 = 60,  // .. 63
  kJumpMark0 = 70,  // .. 73
  kBlockBegin = 81,
  kBlockEnd = 82,
  kBlockLine = 83,  // the current line alone becomes the block
  kBlockHide = 84,  // hides or shows the block
  kBlockWrite = 86,
  kGoBlockBegin = 98,
  kGoBlockEnd = 99,
  kGoLine = 100,
  kFind = 103,
  kFindNext = 105,
  kHexView = 106,
  kTabExpand = 107,
  kStripHigh = 111,
  kNewFile = 112,
  kPrint = 118,
};
}  // namespace browse

// The browser's default key table, WordStar sequences included.
KeyTable BrowserKeyTable();

class Browser : public Window {
 public:
  static constexpr size_t kMaxBuffer = 16384;
  // Creation statuses.
  static constexpr int kInitOk = 0;
  static constexpr int kInitBadWindow = 1;
  static constexpr int kInitNoMemory = 8;
  // File error statuses (TakeErrorStatus).
  static constexpr int kFileNotFound = 2;
  static constexpr int kAccessDenied = 5;
  static constexpr int kReadFault = 30;
  static constexpr int kEmptyFile = 100;

  struct Created {
    std::unique_ptr<Browser> browser;  // null on failure
    int status = kInitOk;
  };
  // buffer_bytes is the memory for text, at most kMaxBuffer; too little for the longest
  // line (or a window off the screen) fails with its status.
  static Created Create(Platform& platform, Rect interior, const ColourSet& colours,
                        size_t buffer_bytes);

  // Opens a file by its DOS path. A missing, unreadable or empty file leaves the browser
  // empty, sets the error status and sounds the error beep. With still_writing, the file is
  // shown as it is written (PagedFile::Open): what a draw or a key needs is waited for, the
  // status showing "busy" while a key waits.
  void OpenFile(std::string_view dos_path, std::function<bool()> still_writing = {});
  // The error status since the last call (0 when none); reading it clears it.
  int TakeErrorStatus();

  // Called whenever the browser has drawn itself or becomes busy or idle.
  using StatusRoutine = std::function<void(const Browser&)>;
  void SetStatusRoutine(StatusRoutine routine) { status_routine_ = std::move(routine); }

  // Shows the window if needed and runs keys until a command ends it: kQuit, or kError
  // when the file became unreadable. Returns that command.
  uint8_t Process();
  uint8_t LastCommand() const { return last_command_; }

  const std::string& FileName() const { return name_; }  // the DOS path as opened
  uint64_t CurrentLine() const { return top_.number + 1; }
  uint64_t Column() const { return col_; }  // horizontal position, 0 at the left
  bool Busy() const { return busy_; }

 protected:
  Browser(Platform& platform, Rect interior, const ColourSet& colours, size_t buffer_bytes);
  void DrawContents() override;

 private:
  struct Match {
    uint64_t at = 0;
    size_t length = 0;
  };

  void Execute(uint8_t command);
  void Draw();
  void DrawTextRow(int row, const LinePos& line, uint64_t end);
  void DrawHexRow(int row, const LinePos& line, uint64_t end);
  void DrawStatus();
  void SetBusy(bool busy);

  // Lines in the current view (text lines, or rows of 16 bytes in hex).
  LinePos LineAt(uint64_t number);
  LinePos LineHolding(uint64_t offset);
  LinePos LastLine();
  uint64_t LineEnd(const LinePos& line);
  int Rows() const;
  int Width() const;

  void ScrollDown(uint64_t lines);
  void ScrollUp(uint64_t lines);
  // Display columns of the bytes of a text line: calls visit(column, byte, offset).
  void ForEachCell(const LinePos& line, uint64_t end,
                   const std::function<bool(uint64_t, uint8_t, uint64_t)>& visit);
  uint64_t DisplayWidth(const LinePos& line);
  void MoveByWord(bool right);
  void ShowLineEnd();

  void Find(bool again);
  void ShowMatch();
  void GoToLine();
  void SetBlockBegin();
  void SetBlockEnd();
  bool HasBlock() const;
  void WriteBlock();
  void Print();
  void OpenAnother();
  void ShowHelp();

  std::optional<std::string> Ask(std::string_view prompt, std::string initial = {});
  void Note(std::string_view text);
  // Copies [from, to) of the file to sink through the buffer; false when sink or read failed.
  bool CopyRange(uint64_t from, uint64_t to,
                 const std::function<bool(std::span<const uint8_t>)>& sink);
  PromptPlace PromptRow() const;

  Platform& platform_;
  PagedFile file_;
  LineIndex lines_;
  KeyTable keys_;
  StatusRoutine status_routine_;
  std::string name_;
  std::string note_;  // shown on the top frame row until the next key

  LinePos top_;       // the line on the window's first row
  uint64_t col_ = 0;  // display column at the window's left edge
  bool hex_ = false;
  bool expand_tabs_ = true;
  bool strip_high_ = false;
  bool busy_ = false;
  bool in_command_ = false;  // a key's command runs
  int error_status_ = 0;
  uint8_t last_command_ = browse::kNone;

  std::array<std::optional<uint64_t>, 4> bookmarks_;  // byte offsets
  std::optional<uint64_t> block_begin_, block_end_;   // [begin, end) in bytes
  bool block_hidden_ = false;
  std::string search_text_, search_letters_;
  std::optional<Match> match_;
};

}  // namespace zipnav
