#pragma once
// The toolkit's directory-tree picker: one drive's directories as a tree in a framed
// window. Branches are read only when opened (the root and the way to the drive's current
// directory at creation) and closing one gives its memory back, so a drive of any size
// opens at once; the tree never holds more than its byte budget, and a branch that does not
// fit shows what fits, with the error beep.
//
// Keys come through the caller's key table: the cursor keys move, Right opens a branch (or
// steps into an open one), Left closes it (or steps out to the parent), Space and + toggle
// it, - closes it. Enter picks the highlighted directory; Esc and commands of 200 or more
// end Process with nothing picked.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "toolkit/colour_set.h"
#include "toolkit/key_table.h"
#include "toolkit/window.h"

namespace zipnav {

struct PathListConfig {
  Rect window{7, 5, 35, 22};  // interior
  ColourSet colours;          // copied; text, frame, title and selection bar pairs
  char drive = 'C';
  size_t tree_bytes = 8000;
  WindowOptions window_options{.shadow = false, .effect_step_ms = 0};
};

class PathList : public Window {
 public:
  // Creation statuses besides the DOS status of a root that cannot be read.
  static constexpr int kInitOk = 0;
  static constexpr int kInitBadWindow = 1;
  static constexpr int kInitNoMemory = 8;  // the budget does not hold even the root

  // What one directory takes of the budget: its name and this much for level, flags and
  // links.
  static constexpr size_t kNodeOverhead = 6;

  struct Created {
    std::unique_ptr<PathList> list;  // null on failure
    int status = kInitOk;
  };
  // Reads the drive's root and opens the way to the drive's current directory, which is
  // highlighted. Nothing is drawn before the first Process.
  static Created Create(Platform& platform, KeyTable keys, PathListConfig config);

  // Opens or redraws the window, then handles keys until Enter picks a directory or
  // another command ends it.
  void Process();
  uint16_t LastCommand() const { return last_command_; }
  // The full DOS path Enter picked ("C:\FILES"; the root as "C:\"); empty when Process
  // ended any other way.
  const std::string& Picked() const { return picked_; }

  // The rows as shown, top to bottom, each a directory's full path.
  int RowCount() const { return static_cast<int>(rows_.size()); }
  std::string RowPath(int index) const;  // 0-based
  int CurrentRow() const { return current_; }
  // Bytes of the budget the rows now take.
  size_t HeldBytes() const { return held_bytes_; }

 protected:
  void DrawContents() override { Draw(); }

 private:
  enum class Branches : uint8_t { kUnknown, kNone, kSome };
  struct Row {
    std::string name;  // DOS name; the root's is "C:\"
    int depth = 0;     // the root 0
    bool open = false;
    Branches branches = Branches::kUnknown;
  };

  PathList(Platform& platform, KeyTable keys, PathListConfig config);

  static size_t RowBytes(const Row& row) { return row.name.size() + kNodeOverhead; }
  // Reads a row's subdirectories and shows them below it; the error beep when the
  // directory cannot be read (its status returned) or not all of them fit.
  dos::Status OpenRow(int index);
  void CloseRow(int index);
  int ParentRow(int index) const;
  std::string LineOf(int index, int& name_at);
  void Draw();
  bool HandleKey(uint8_t command);  // false when the command ends Process
  void MoveTo(int index);
  int Rows() const { return config_.window.y2 - config_.window.y1 + 1; }

  Platform& platform_;
  KeyTable keys_;
  PathListConfig config_;
  std::vector<Row> rows_;
  size_t held_bytes_ = 0;
  int current_ = 0;
  int top_ = 0;
  std::string picked_;
  uint16_t last_command_ = 0;
};

}  // namespace zipnav
