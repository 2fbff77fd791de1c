#pragma once
// The toolkit's directory list: a framed, scrolling, markable list of one directory's
// entries (drive entries, directories, "..", files matching up to five masks), with three
// sort orders, configurable display formats, a path header and its own keys. Commands of
// 200 or more, Esc and Enter on a file end Process and are left to the caller.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "toolkit/colour_set.h"
#include "toolkit/key_table.h"
#include "toolkit/window.h"

namespace zipnav {

// The command codes a key table gives the list.
namespace list_command {
inline constexpr uint8_t kSelect = 3, kQuit = 4, kMousePick = 6, kUnmarkAll = 7, kFirst = 8,
                         kLast = 9, kLeft = 10, kRight = 11, kUp = 12, kDown = 13,
                         kPageUp = 18, kPageDown = 19, kCtrlPgUp = 22, kCtrlPgDn = 23,
                         kUnmark = 25, kMark = 30, kHelp = 31, kBlockStart = 81,
                         kBlockEnd = 82, kToggleAll = 84, kToggleMark = 119;
// Codes from here up end Process and belong to the program.
inline constexpr uint8_t kFirstProgramCommand = 200;
}  // namespace list_command

enum class SortOrder : uint8_t { Name, Size, Date };

enum class EntryKind : uint8_t { File, Directory, Drive };

// The attribute byte that marks a drive entry (it includes the directory bit).
inline constexpr uint8_t kDriveEntryAttr = 0xF0;

struct ListEntry {
  uint8_t attr = 0;
  uint32_t time = 0;   // packed DOS date-time; 0 for drives and an added ".."
  uint64_t size = 0;   // as the host has it, beyond 4 GiB too
  std::string name;    // lower case; a drive entry's letter in upper case
  std::string text;    // the line as formatted for the list
  bool marked = false;

  EntryKind Kind() const;
  bool IsFile() const { return Kind() == EntryKind::File; }
};

struct DirListFormats {
  bool names_only = false;         // name alone, "\" after a directory
  std::string directory_label = "<dir>";
  std::string date_picture = "dd/mm/yy";  // dd, mm, yy, yyyy; other characters as they are
  std::string time_picture;               // hh, mm, ss; empty: no time column
};

struct EntryColours {
  uint8_t file = 0x07, file_selected = 0x70;
  uint8_t directory = 0x07, directory_selected = 0x70;
};

struct PathHeader {
  bool on = false;
  int max_length = 26;  // longer texts keep their first 2 and last (max - 5) characters
  int padding = 1;      // blanks on each side
  uint8_t attr = 0x0F;
};

struct DirListConfig {
  Rect window{6, 4, 35, 22};       // interior
  ColourSet colours;               // copied; frame pair draws the frame
  std::array<std::string, 5> masks{"*.*", "", "", "", ""};
  uint8_t attr = 0x3F;
  SortOrder sort = SortOrder::Name;
  bool show_drives = false;
  DirListFormats formats;
  uint8_t marker = 0x10;           // before a marked entry
  int margin_before = 0, margin_after = 1;
  PathHeader header;
  std::optional<EntryColours> entry_colours;  // default: text and bar pairs of the set
  // The main panel is drawn at once without a shadow; a popup list may want both.
  WindowOptions window_options{.shadow = false, .effect_step_ms = 0};
  // When set ("C:\ZIPNAV.TMP"), Enter never leaves this directory and what is below it.
  std::string floor_dir;
};

// A framed window of the toolkit: the first Process opens it (with the configured effect
// and shadow), Close gives back what it covered.
class DirList : public Window {
 public:
  // Lists the directory dir (a full DOS path); nothing is read or drawn before the first
  // Process or ReadNow.
  DirList(Platform& platform, KeyTable keys, DirListConfig config, std::string dir);

  // Draws the list, performs a pending read or sort, then handles keys until a command
  // ends it.
  void Process();
  uint16_t LastCommand() const { return last_command_; }
  // Draws frame, header and entries as they are now.
  void Draw();

  // The highlighted entry. Texts are empty and the index 0 when the list is empty.
  std::string CurrentName() const;  // upper case; ".." or a drive's letter
  std::string CurrentPath() const;  // directory + name; a drive entry gives its letter alone
  EntryKind CurrentKind() const;    // File when the list is empty
  // True only for a plain file: the one kind of entry file commands may act on.
  bool CurrentIsFile() const;
  int CurrentIndex() const;         // 1-based
  // "C:\FILES", a root as "C:\".
  std::string CurrentDir() const;

  // Entries by 1-based index.
  int EntryCount() const { return static_cast<int>(entries_.size()); }
  std::string EntryName(int index) const;
  const ListEntry& Entry(int index) const { return entries_[index - 1]; }
  int MarkedCount() const;
  int FirstMarked() const;             // EntryCount() + 1 when none
  void NextMarked(int& index) const;   // past EntryCount() when none follows

  // A full read at the start of the next Process: read, sort, format, clear the marks,
  // highlight the first file.
  void Reread() { read_pending_ = true; }
  // The same read after a command on the highlighted entry: the highlight then stands on
  // the entry called name (its new name after a rename), or, when there is none, on the
  // entry that followed the highlighted one, and the list keeps its scroll position.
  void RereadKeeping(std::string_view name);
  // Performs a pending read now.
  void ReadNow();
  // Drops one entry without reading; later entries move up with their marks.
  void RemoveEntry(int index);
  // Stores the masks upper case and asks for a read. A path in mask 1 ("c:\tmp\*.*")
  // makes its directory the list's directory; every mask keeps its name part.
  void SetMasks(const std::array<std::string, 5>& masks, uint8_t attr);
  // A different order re-sorts at the next Process without reading; the same one does
  // nothing.
  void SetSortOrder(SortOrder order);
  // Takes effect at the next read.
  void SetShowDrives(bool on) { config_.show_drives = on; }

  const DirListConfig& config() const { return config_; }
  // The list's directory with its trailing backslash ("C:\FILES\").
  const std::string& Directory() const { return dir_; }
  // The path header text between its blanks, shortened as shown.
  std::string HeaderText() const;
  // The last read could not read the whole directory: the list holds what was read, and
  // the bottom frame row says so.
  bool ReadInPart() const { return read_in_part_; }

 protected:
  void DrawContents() override { Draw(); }
  // The command a click outside the list runs (its owner's buttons), 0 for none.
  virtual uint8_t CommandAt(int /*col*/, int /*row*/) const { return 0; }

 private:
  void Read();
  void SortAndFormat();
  void HighlightFirstFile();
  void HighlightKept();
  void MoveTo(int index);
  bool HandleKey(uint8_t command);  // false when the command ends Process
  // A click highlights a row, a double click is Enter on it, the wheel moves three rows;
  // gives the command that follows, 0 for none.
  uint8_t MouseCommand(const MouseEvent& mouse);
  void Enter();
  bool ChangeTo(std::string_view path);
  void DrawRow(int row, int index);
  int Rows() const { return config_.window.y2 - config_.window.y1 + 1; }

  Platform& platform_;
  KeyTable keys_;
  DirListConfig config_;
  EntryColours colours_;
  std::string dir_;
  std::vector<ListEntry> entries_;
  int current_ = 0;  // 0-based
  int top_ = 0;
  std::optional<int> block_start_;
  bool read_pending_ = true;
  struct Kept {
    std::string name;  // lower case
    ListEntry entry;   // the highlighted entry when the read was asked for
    int top = 0;
  };
  std::optional<Kept> kept_;  // consumed by the next read
  bool sort_pending_ = false;
  bool read_in_part_ = false;
  uint16_t last_command_ = 0;
};

// Display helpers, pure, shared with the tests.
std::string FormatEntryText(const ListEntry& entry, const DirListFormats& formats);
// A file's size in the 6-character column: "2k", a larger one "1908M", "12G".
std::string FormatEntrySize(uint64_t bytes);
// A packed DOS date or time by a picture; blanks for the digits of an invalid value.
std::string FormatDosDate(uint32_t date_time, std::string_view picture);
std::string FormatDosTime(uint32_t date_time, std::string_view picture);
std::string ShortenHeader(std::string_view text, int max_length);
// Strict weak order of two entries in a sort order.
bool EntryBefore(const ListEntry& a, const ListEntry& b, SortOrder order);

}  // namespace zipnav
