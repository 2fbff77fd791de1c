#include "toolkit/dir_list.h"

#include <algorithm>
#include <cctype>

#include "platform/dos/names.h"
#include "platform/speaker/speaker.h"
#include "toolkit/frame.h"

namespace zipnav {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string PadRight(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string WithBackslash(std::string dir) {
  if (dir.empty() || dir.back() != '\\') dir += '\\';
  return dir;
}

// A directory at or below floor (an empty floor allows every directory).
bool InsideFloor(const std::string& dir, const std::string& floor) {
  if (floor.empty()) return true;
  const std::string upper_dir = dos::Upper(dir), upper_floor = dos::Upper(floor);
  return upper_dir == upper_floor || upper_dir.starts_with(upper_floor + "\\");
}

// Byte order, bytes unsigned (char_traits<char> compares them so).
bool NameBefore(const std::string& a, const std::string& b) { return a.compare(b) < 0; }

// Replaces each token of a picture by its value; an invalid value leaves blanks of the
// token's width.
struct PictureToken {
  std::string_view token;
  int value;
  int digits;
};

void AppendPicture(std::string& out, std::string_view picture,
                   std::initializer_list<PictureToken> tokens, bool valid) {
  size_t i = 0;
  while (i < picture.size()) {
    const PictureToken* match = nullptr;
    for (const PictureToken& t : tokens)
      if (picture[i] == t.token[0] && picture.substr(i, t.token.size()) == t.token) {
        match = &t;
        break;
      }
    if (!match) {
      out += picture[i++];
      continue;
    }
    if (valid) {
      // The value's last digits, zero-filled.
      const size_t at = out.size();
      out.append(match->digits, '0');
      for (int value = match->value, k = match->digits - 1; k >= 0 && value > 0; --k, value /= 10)
        out[at + k] = static_cast<char>('0' + value % 10);
    } else {
      out.append(match->token.size(), ' ');
    }
    i += match->token.size();
  }
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

constexpr std::string_view kReadInPartNotice = " Directory read in part ";

// DOS reports these when a mask simply matched nothing.
bool NothingMatched(dos::Status status) {
  return status == dos::Status::kFileNotFound || status == dos::Status::kNoMoreFiles;
}

}  // namespace

EntryKind ListEntry::Kind() const {
  if (attr == kDriveEntryAttr) return EntryKind::Drive;
  if (attr & dos::kDirectory) return EntryKind::Directory;
  return EntryKind::File;
}

namespace {

void AppendDosDate(std::string& out, uint32_t date_time, std::string_view picture) {
  const uint32_t date = date_time >> 16;
  const int day = date & 0x1F, month = (date >> 5) & 0x0F, year = 1980 + (date >> 9);
  const bool valid = month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
  // Longer tokens first, so "yyyy" is not read as two "yy".
  AppendPicture(out, picture,
                {{"yyyy", year, 4}, {"yy", year % 100, 2}, {"dd", day, 2}, {"mm", month, 2}},
                valid);
}

void AppendDosTime(std::string& out, uint32_t date_time, std::string_view picture) {
  const uint32_t time = date_time & 0xFFFF;
  const int second = (time & 0x1F) * 2, minute = (time >> 5) & 0x3F, hour = time >> 11;
  const bool valid = hour < 24 && minute < 60 && second < 60;
  AppendPicture(out, picture, {{"hh", hour, 2}, {"mm", minute, 2}, {"ss", second, 2}}, valid);
}

void AppendPadded(std::string& out, std::string_view text, size_t width, bool left) {
  const size_t pad = text.size() < width ? width - text.size() : 0;
  if (left) out.append(pad, ' ');
  out += text;
  if (!left) out.append(pad, ' ');
}

}  // namespace

std::string FormatDosDate(uint32_t date_time, std::string_view picture) {
  std::string out;
  AppendDosDate(out, date_time, picture);
  return out;
}

std::string FormatDosTime(uint32_t date_time, std::string_view picture) {
  std::string out;
  AppendDosTime(out, date_time, picture);
  return out;
}

std::string FormatEntrySize(uint64_t bytes) {
  // Kilobytes rounded up while they fit the column; a larger file in M, G or T, so the
  // date after it stays whole.
  constexpr std::string_view kUnits = "kMGT";
  constexpr uint64_t kLargestFigure = 99'999;  // five digits and the unit fill the column
  size_t unit = 0;
  auto figure = [&] {
    const int shift = 10 * static_cast<int>(unit + 1);
    return (bytes + (uint64_t{1} << shift) - 1) >> shift;
  };
  while (figure() > kLargestFigure && unit + 1 < kUnits.size()) ++unit;
  return std::to_string(figure()) + kUnits[unit];
}

std::string FormatEntryText(const ListEntry& entry, const DirListFormats& formats) {
  const EntryKind kind = entry.Kind();
  std::string text;
  if (kind == EntryKind::Drive) {
    AppendPadded(text, "[" + entry.name + ":]", 13, false);
    return text;
  }
  if (formats.names_only) return kind == EntryKind::Directory ? entry.name + "\\" : entry.name;

  text.reserve(32);
  AppendPadded(text, entry.name, 13, false);
  if (kind == EntryKind::Directory) {
    AppendPadded(text, " " + formats.directory_label, 6, true);
  } else {
    AppendPadded(text, FormatEntrySize(entry.size), 6, true);
  }
  if (entry.time != 0) {
    if (!formats.date_picture.empty()) {
      text += ' ';
      AppendDosDate(text, entry.time, formats.date_picture);
    }
    if (!formats.time_picture.empty()) {
      text += ' ';
      AppendDosTime(text, entry.time, formats.time_picture);
    }
  }
  return text;
}

std::string ShortenHeader(std::string_view text, int max_length) {
  if (static_cast<int>(text.size()) <= max_length || max_length < 5) return std::string(text);
  return std::string(text.substr(0, 2)) + "..." +
         std::string(text.substr(text.size() - (max_length - 5)));
}

bool EntryBefore(const ListEntry& a, const ListEntry& b, SortOrder order) {
  auto by_name = [&] {
    const bool a_drive = a.Kind() == EntryKind::Drive, b_drive = b.Kind() == EntryKind::Drive;
    if (a_drive != b_drive) return a_drive;
    return NameBefore(a.name, b.name);
  };
  switch (order) {
    case SortOrder::Size:
      if (a.size != b.size) return a.size < b.size;
      return by_name();
    case SortOrder::Date:
      if (a.time != b.time) return a.time < b.time;
      return by_name();
    case SortOrder::Name:
      break;
  }
  return by_name();
}

DirList::DirList(Platform& platform, KeyTable keys, DirListConfig config, std::string dir)
    : Window(platform.screen, platform.speaker, config.window, config.colours, "",
             config.window_options),
      platform_(platform),
      keys_(std::move(keys)),
      config_(std::move(config)),
      dir_(WithBackslash(dos::Upper(dir))) {
  const ColourSet& set = config_.colours;
  colours_ = config_.entry_colours.value_or(
      EntryColours{set.Colour(ColourSet::kText), set.Colour(ColourSet::kSelected),
                   set.Colour(ColourSet::kText), set.Colour(ColourSet::kSelected)});
  for (std::string& mask : config_.masks) mask = dos::Upper(mask);
}

// ---- reading ----

void DirList::ReadNow() {
  if (!read_pending_) return;
  Read();
  read_pending_ = false;
  sort_pending_ = false;
}

void DirList::Read() {
  entries_.clear();
  block_start_.reset();
  dos::Machine& dos = platform_.dos;
  bool failed = false;

  if (config_.show_drives)
    for (char letter = 'A'; letter <= 'Z'; ++letter)
      if (letter != dir_[0] && dos.DriveExists(letter))
        entries_.push_back(ListEntry{kDriveEntryAttr, 0, 0, std::string(1, letter), {}, false});

  // One reading of the directory serves every pass below.
  dos::Snapshot snapshot;
  const bool root = dir_.size() <= 3;
  if (config_.attr & dos::kDirectory) {
    bool have_parent = false;
    const dos::Status status = dos.FindFiles(
        dir_ + "*.*", config_.attr,
        [&](const dos::DirEntry& e) {
          if (!(e.attr & dos::kDirectory) || (e.attr & dos::kVolumeLabel) || e.name == ".")
            return true;
          if (e.name == "..") {
            if (root) return true;
            have_parent = true;
          }
          entries_.push_back(ListEntry{e.attr, e.time, 0, Lower(e.name), {}, false});
          return true;
        },
        snapshot);
    if (status != dos::Status::kOk && !NothingMatched(status)) failed = true;
    if (!root && !have_parent) entries_.push_back(ListEntry{dos::kDirectory, 0, 0, "..", {}, false});
  }

  const uint8_t file_attr = config_.attr & ~dos::kDirectory;
  for (size_t m = 0; m < config_.masks.size(); ++m) {
    const std::string& mask = config_.masks[m];
    if (mask.empty()) continue;
    // A file that an earlier mask already listed is listed once.
    auto listed_before = [&](const std::string& name) {
      for (size_t earlier = 0; earlier < m; ++earlier)
        if (!config_.masks[earlier].empty() && dos::MatchesMask(name, config_.masks[earlier]))
          return true;
      return false;
    };
    const dos::Status status = dos.FindFiles(
        dir_ + mask, file_attr,
        [&](const dos::DirEntry& e) {
          if (e.attr & (dos::kDirectory | dos::kVolumeLabel) || listed_before(e.name)) return true;
          entries_.push_back(ListEntry{e.attr, e.time, e.size, Lower(e.name), {}, false});
          return true;
        },
        snapshot);
    if (status != dos::Status::kOk && !NothingMatched(status)) failed = true;
  }

  read_in_part_ = snapshot.ReadInPart();
  if (failed || read_in_part_ || entries_.empty()) ErrorBeep(platform_.speaker);
  SortAndFormat();
  if (kept_)
    HighlightKept();
  else
    HighlightFirstFile();
}

void DirList::SortAndFormat() {
  const SortOrder order = config_.sort;
  auto before = [order](const ListEntry& a, const ListEntry& b) { return EntryBefore(a, b, order); };
  // A listing in name order mostly comes sorted already: one look, no sort.
  if (!std::is_sorted(entries_.begin(), entries_.end(), before))
    std::stable_sort(entries_.begin(), entries_.end(), before);
  for (ListEntry& entry : entries_) entry.text = FormatEntryText(entry, config_.formats);
}

void DirList::HighlightFirstFile() {
  auto file =
      std::find_if(entries_.begin(), entries_.end(), [](const ListEntry& e) { return e.IsFile(); });
  top_ = 0;
  MoveTo(file == entries_.end() ? 0 : static_cast<int>(file - entries_.begin()));
}

void DirList::HighlightKept() {
  const Kept kept = std::move(*kept_);
  kept_.reset();
  auto at = std::find_if(entries_.begin(), entries_.end(),
                         [&](const ListEntry& e) { return e.name == kept.name; });
  // Gone: the first entry the old one sorted before, that is the one that followed it.
  if (at == entries_.end())
    at = std::find_if(entries_.begin(), entries_.end(), [&](const ListEntry& e) {
      return !EntryBefore(e, kept.entry, config_.sort);
    });
  const int index = at == entries_.end() ? EntryCount() - 1 : static_cast<int>(at - entries_.begin());
  top_ = std::clamp(kept.top, 0, std::max(EntryCount() - Rows(), 0));
  MoveTo(index);
}

// ---- operations ----

std::string DirList::CurrentName() const {
  if (entries_.empty()) return "";
  return dos::Upper(entries_[current_].name);
}

std::string DirList::CurrentPath() const {
  if (entries_.empty()) return "";
  if (CurrentKind() == EntryKind::Drive) return entries_[current_].name;
  return dir_ + CurrentName();
}

EntryKind DirList::CurrentKind() const {
  return entries_.empty() ? EntryKind::File : entries_[current_].Kind();
}

bool DirList::CurrentIsFile() const { return !entries_.empty() && entries_[current_].IsFile(); }

int DirList::CurrentIndex() const { return entries_.empty() ? 0 : current_ + 1; }

std::string DirList::CurrentDir() const {
  return dir_.size() <= 3 ? dir_ : dir_.substr(0, dir_.size() - 1);
}

std::string DirList::EntryName(int index) const {
  if (index < 1 || index > EntryCount()) return "";
  return entries_[index - 1].name;
}

int DirList::MarkedCount() const {
  return static_cast<int>(
      std::count_if(entries_.begin(), entries_.end(), [](const ListEntry& e) { return e.marked; }));
}

int DirList::FirstMarked() const {
  int index = 0;
  NextMarked(index);
  return index;
}

void DirList::NextMarked(int& index) const {
  for (int i = std::max(index, 0) + 1; i <= EntryCount(); ++i)
    if (entries_[i - 1].marked) {
      index = i;
      return;
    }
  index = EntryCount() + 1;
}

void DirList::RereadKeeping(std::string_view name) {
  read_pending_ = true;
  kept_ = Kept{Lower(name), entries_.empty() ? ListEntry{} : entries_[current_], top_};
}

void DirList::RemoveEntry(int index) {
  if (index < 1 || index > EntryCount()) return;
  entries_.erase(entries_.begin() + (index - 1));
  block_start_.reset();
  MoveTo(std::min(current_, std::max(EntryCount() - 1, 0)));
}

void DirList::SetMasks(const std::array<std::string, 5>& masks, uint8_t attr) {
  // A path before the first mask names the directory to list.
  const size_t cut = masks[0].find_last_of("\\:");
  if (cut != std::string::npos) {
    std::string dir = masks[0].substr(0, cut + 1);
    if (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
    if (auto full = platform_.dos.FullPath(dir)) dir_ = WithBackslash(*full);
  }
  for (size_t i = 0; i < masks.size(); ++i) {
    const size_t name_at = masks[i].find_last_of("\\:");
    config_.masks[i] =
        dos::Upper(name_at == std::string::npos ? masks[i] : masks[i].substr(name_at + 1));
  }
  config_.attr = attr;
  read_pending_ = true;
  kept_.reset();
}

void DirList::SetSortOrder(SortOrder order) {
  if (order == config_.sort) return;
  config_.sort = order;
  sort_pending_ = true;
}

std::string DirList::HeaderText() const {
  return ShortenHeader(dir_ + config_.masks[0], config_.header.max_length);
}

// ---- drawing ----

void DirList::Draw() {
  Screen& screen = platform_.screen;
  const Rect window = config_.window;
  DrawFrame(screen, window, config_.colours.Colour(ColourSet::kFrame));
  if (config_.header.on) {
    const std::string pad(config_.header.padding, ' ');
    DrawTitle(screen, window, pad + HeaderText() + pad, config_.header.attr);
  }
  if (read_in_part_) {
    // On the bottom frame row, centred as the header is on the top one.
    const Rect below{window.x1, window.y2 + 2, window.x2, window.y2 + 2};
    DrawTitle(screen, below, kReadInPartNotice, config_.header.attr);
  }
  for (int row = 0; row < Rows(); ++row) DrawRow(row, top_ + row);
}

void DirList::DrawRow(int row, int index) {
  const Rect window = config_.window;
  const int width = window.x2 - window.x1 + 1;
  const int y = window.y1 + row;
  if (index >= EntryCount()) {
    platform_.screen.Fill(Rect{window.x1, y, window.x2, y}, Cell{' ', colours_.file});
    return;
  }
  const ListEntry& entry = entries_[index];
  const bool selected = index == current_;
  const uint8_t attr = entry.IsFile()
                           ? (selected ? colours_.file_selected : colours_.file)
                           : (selected ? colours_.directory_selected : colours_.directory);
  const int text_width = std::max(0, width - config_.margin_before - 1 - config_.margin_after);
  std::string line(config_.margin_before, ' ');
  line += entry.marked ? static_cast<char>(config_.marker) : ' ';
  line += PadRight(entry.text.substr(0, text_width), text_width);
  line = PadRight(line, width).substr(0, width);
  platform_.screen.PutText(window.x1, y, line, attr);
}

// ---- keys ----

void DirList::Process() {
  if (read_pending_) {
    ReadNow();
  } else if (sort_pending_) {
    SortAndFormat();
    HighlightFirstFile();
    sort_pending_ = false;
  }
  if (IsOpen())
    Draw();
  else
    Open();
  platform_.screen.SetCursorShape(CursorShape::Hidden);
  for (;;) {
    const KeyResult key = keys_.Read(platform_.keyboard);
    const uint8_t command = key.command == list_command::kMousePick
                                ? MouseCommand(platform_.keyboard.LastMouse())
                                : key.command;
    if (!HandleKey(command)) {
      last_command_ = command;
      return;
    }
    ReadNow();
    Draw();
  }
}

void DirList::MoveTo(int index) {
  current_ = std::clamp(index, 0, std::max(EntryCount() - 1, 0));
  if (current_ < top_) top_ = current_;
  if (current_ >= top_ + Rows()) top_ = current_ - Rows() + 1;
}

uint8_t DirList::MouseCommand(const MouseEvent& mouse) {
  using Kind = MouseEvent::Kind;
  constexpr int kWheelStep = 3;
  if (mouse.kind == Kind::kWheelUp || mouse.kind == Kind::kWheelDown) {
    MoveTo(current_ + (mouse.kind == Kind::kWheelUp ? -kWheelStep : kWheelStep));
    return 0;
  }
  const Rect& window = config_.window;
  if (mouse.col < window.x1 || mouse.col > window.x2 || mouse.row < window.y1 || mouse.row > window.y2)
    return CommandAt(mouse.col, mouse.row);
  const int index = top_ + mouse.row - window.y1;
  if (index >= EntryCount()) return 0;
  MoveTo(index);
  return mouse.kind == Kind::kDoubleClick ? list_command::kSelect : 0;
}

bool DirList::HandleKey(uint8_t command) {
  namespace lc = list_command;
  if (command == lc::kQuit || command >= lc::kFirstProgramCommand) return false;
  if (entries_.empty()) return true;
  const int last = EntryCount() - 1;
  const bool fits = EntryCount() <= Rows();
  ListEntry& entry = entries_[current_];
  switch (command) {
    case lc::kSelect:
      if (entry.IsFile()) return false;
      Enter();
      break;
    case lc::kUp:
    case lc::kLeft:
      if (current_ > 0)
        MoveTo(current_ - 1);
      else if (fits)
        MoveTo(last);
      break;
    case lc::kDown:
    case lc::kRight:
      if (current_ < last)
        MoveTo(current_ + 1);
      else if (fits)
        MoveTo(0);
      break;
    case lc::kPageUp:
      if (current_ - Rows() <= 0) {
        top_ = 0;
        MoveTo(0);
      } else {
        top_ = current_ - Rows();
        MoveTo(top_);
      }
      break;
    case lc::kPageDown:
      if (current_ + Rows() >= last) {
        top_ = std::max(0, EntryCount() - Rows());
        MoveTo(last);
      } else {
        top_ = current_ + 1;
        MoveTo(current_ + Rows());
      }
      break;
    case lc::kFirst:
      MoveTo(0);
      break;
    case lc::kLast:
      MoveTo(last);
      break;
    case lc::kToggleMark:
      if (entry.IsFile()) entry.marked = !entry.marked;
      break;
    case lc::kMark:
      if (entry.IsFile()) entry.marked = true;
      break;
    case lc::kUnmark:
      entry.marked = false;
      break;
    case lc::kToggleAll: {
      const bool mark = MarkedCount() == 0;
      for (ListEntry& e : entries_) e.marked = mark && e.IsFile();
      break;
    }
    case lc::kUnmarkAll:
      for (ListEntry& e : entries_) e.marked = false;
      break;
    case lc::kBlockStart:
      block_start_ = current_;
      break;
    case lc::kBlockEnd:
      if (block_start_ && *block_start_ <= current_)
        for (int i = *block_start_; i <= current_; ++i)
          if (entries_[i].IsFile()) entries_[i].marked = true;
      block_start_.reset();
      break;
    default:  // mouse pick, help, Ctrl+PgUp/PgDn: nothing in this list
      break;
  }
  return true;
}

void DirList::Enter() {
  const ListEntry& entry = entries_[current_];
  const bool drive = entry.Kind() == EntryKind::Drive;
  const char letter = drive ? entry.name[0] : dir_[0];
  dos::Machine& dos = platform_.dos;
  if (!dos.DriveExists(letter)) {
    ErrorBeep(platform_.speaker);
    return;
  }
  // A drive entry opens that drive's current directory.
  const std::string target = drive ? dos.CurrentDir(letter) : dir_ + dos::Upper(entry.name);
  if (!ChangeTo(target)) ErrorBeep(platform_.speaker);
}

bool DirList::ChangeTo(std::string_view path) {
  // Change there to check it and read back its canonical form, then put the process's
  // drive and directory back: moving in the list never moves the process.
  dos::Machine& dos = platform_.dos;
  const char old_drive = dos.CurrentDrive();
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
  const std::string old_dir = dos.CurrentDir(letter);
  if (dos.ChangeDir(path) != dos::Status::kOk) return false;
  const std::string now = dos.CurrentDir();
  dos.ChangeDir(old_dir);
  dos.SelectDrive(old_drive);
  if (!InsideFloor(now, config_.floor_dir)) return false;
  dir_ = WithBackslash(now);
  read_pending_ = true;
  kept_.reset();
  return true;
}

}  // namespace zipnav
