#include "toolkit/path_list.h"

#include <algorithm>
#include <cctype>

#include "platform/speaker/speaker.h"
#include "toolkit/dir_list.h"
#include "toolkit/frame.h"

namespace zipnav {

namespace {

// Tree lines in CP437.
constexpr char kBranch = '\xC3', kLastBranch = '\xC0', kGuide = '\xB3', kDash = '\xC4';

std::string SearchSpec(const std::string& dir) {
  return dir + (dir.ends_with('\\') ? "*.*" : "\\*.*");
}

// The subdirectories of dir in name order; with first_only it stops at the first one.
dos::Status ReadSubdirectories(const dos::Machine& dos, const std::string& dir, bool first_only,
                               std::vector<std::string>& names) {
  constexpr uint8_t kAttr = dos::kDirectory | dos::kHidden | dos::kSystem;
  const dos::Status status = dos.FindFiles(SearchSpec(dir), kAttr, [&](const dos::DirEntry& e) {
    if (!(e.attr & dos::kDirectory) || e.name == "." || e.name == "..") return true;
    names.push_back(e.name);
    return !first_only;
  });
  std::sort(names.begin(), names.end());
  if (status == dos::Status::kNoMoreFiles || status == dos::Status::kFileNotFound)
    return dos::Status::kOk;
  return status;
}

bool FrameFits(Rect window) {
  return window.x1 >= 2 && window.y1 >= 2 && window.x2 <= kScreenColumns - 1 &&
         window.y2 <= kScreenRows - 1 && window.x1 <= window.x2 && window.y1 <= window.y2;
}

}  // namespace

PathList::Created PathList::Create(Platform& platform, KeyTable keys, PathListConfig config) {
  if (!FrameFits(config.window)) return {nullptr, kInitBadWindow};
  config.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(config.drive)));
  dos::Machine& dos = platform.dos;
  if (!dos.DriveExists(config.drive))
    return {nullptr, static_cast<int>(dos::Status::kInvalidDrive)};
  Row root{std::string(1, config.drive) + ":\\", 0, false, Branches::kUnknown};
  if (RowBytes(root) > config.tree_bytes) return {nullptr, kInitNoMemory};
  std::unique_ptr<PathList> list(new PathList(platform, std::move(keys), std::move(config)));
  list->held_bytes_ = RowBytes(root);
  list->rows_.push_back(std::move(root));
  if (const dos::Status status = list->OpenRow(0); status != dos::Status::kOk)
    return {nullptr, static_cast<int>(status)};

  // Open the way to the drive's current directory and stand on it.
  const std::string current = dos.CurrentDir(list->config_.drive);
  int at = 0;
  size_t start = 3;
  while (start < current.size()) {
    size_t end = current.find('\\', start);
    if (end == std::string::npos) end = current.size();
    const std::string part = current.substr(start, end - start);
    start = end + 1;
    if (list->OpenRow(at) != dos::Status::kOk) break;
    int child = at + 1;
    const int depth = list->rows_[at].depth + 1;
    while (child < list->RowCount() && list->rows_[child].depth >= depth &&
           !(list->rows_[child].depth == depth && list->rows_[child].name == part))
      ++child;
    if (child >= list->RowCount() || list->rows_[child].depth != depth) break;
    at = child;
  }
  list->MoveTo(at);
  return {std::move(list), kInitOk};
}

PathList::PathList(Platform& platform, KeyTable keys, PathListConfig config)
    : Window(platform.screen, platform.speaker, config.window, config.colours, "",
             config.window_options),
      platform_(platform),
      keys_(std::move(keys)),
      config_(std::move(config)) {}

std::string PathList::RowPath(int index) const {
  std::vector<int> chain;
  for (int i = index; i > 0; i = ParentRow(i)) chain.push_back(i);
  std::string path = rows_[0].name;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!path.ends_with('\\')) path += '\\';
    path += rows_[*it].name;
  }
  return path;
}

int PathList::ParentRow(int index) const {
  for (int i = index - 1; i >= 0; --i)
    if (rows_[i].depth < rows_[index].depth) return i;
  return -1;
}

dos::Status PathList::OpenRow(int index) {
  if (rows_[index].open) return dos::Status::kOk;
  std::vector<std::string> names;
  const dos::Status status = ReadSubdirectories(platform_.dos, RowPath(index), false, names);
  if (status != dos::Status::kOk) {
    ErrorBeep(platform_.speaker);
    return status;
  }
  rows_[index].branches = names.empty() ? Branches::kNone : Branches::kSome;
  std::vector<Row> children;
  for (const std::string& name : names) {
    Row child{name, rows_[index].depth + 1, false, Branches::kUnknown};
    if (held_bytes_ + RowBytes(child) > config_.tree_bytes) {
      ErrorBeep(platform_.speaker);  // the budget is full: what fits is shown
      break;
    }
    held_bytes_ += RowBytes(child);
    children.push_back(std::move(child));
  }
  if (children.empty()) return dos::Status::kOk;
  rows_[index].open = true;
  rows_.insert(rows_.begin() + index + 1, std::make_move_iterator(children.begin()),
               std::make_move_iterator(children.end()));
  if (current_ > index) current_ += static_cast<int>(children.size());
  return dos::Status::kOk;
}

void PathList::CloseRow(int index) {
  if (!rows_[index].open) return;
  int end = index + 1;
  while (end < RowCount() && rows_[end].depth > rows_[index].depth) held_bytes_ -= RowBytes(rows_[end++]);
  rows_.erase(rows_.begin() + index + 1, rows_.begin() + end);
  rows_[index].open = false;
  if (current_ > index) current_ = current_ < end ? index : current_ - (end - index - 1);
  top_ = std::min(top_, current_);
  MoveTo(current_);
}

// The row's tree lines and name; name_at is where the name starts.
std::string PathList::LineOf(int index, int& name_at) {
  Row& row = rows_[index];
  if (row.branches == Branches::kUnknown && index > 0) {
    std::vector<std::string> first;
    const bool readable = ReadSubdirectories(platform_.dos, RowPath(index), true, first) ==
                          dos::Status::kOk;
    row.branches = readable && !first.empty() ? Branches::kSome : Branches::kNone;
  }
  std::string line = " ";
  for (int level = 1; level <= row.depth; ++level) {
    // The next row at this level or above tells whether this level's line goes on.
    int next = index + 1;
    while (next < RowCount() && rows_[next].depth > level) ++next;
    const bool goes_on = next < RowCount() && rows_[next].depth == level;
    if (level < row.depth) {
      line += goes_on ? kGuide : ' ';
      line += ' ';
    } else {
      line += goes_on ? kBranch : kLastBranch;
      line += !row.open && row.branches == Branches::kSome ? '+' : kDash;
    }
  }
  name_at = static_cast<int>(line.size());
  return line + row.name;
}

void PathList::Draw() {
  Screen& screen = platform_.screen;
  const Rect window = config_.window;
  const int width = window.x2 - window.x1 + 1;
  const ColourSet& set = config_.colours;
  DrawFrame(screen, window, set.Colour(ColourSet::kFrame));
  DrawTitle(screen, window, " " + ShortenHeader(RowPath(current_), std::max(width - 3, 5)) + " ",
            set.Colour(ColourSet::kTitle));

  // Deep rows shift left together, so the highlighted name is always whole.
  int name_at = 0;
  const std::string current_line = LineOf(current_, name_at);
  const int shift = std::max(0, static_cast<int>(current_line.size()) + 1 - width);
  const uint8_t text = set.Colour(ColourSet::kText), bar = set.Colour(ColourSet::kSelected);
  for (int r = 0; r < Rows(); ++r) {
    const int index = top_ + r;
    const int y = window.y1 + r;
    screen.Fill(Rect{window.x1, y, window.x2, y}, Cell{' ', text});
    if (index >= RowCount()) continue;
    const std::string line = LineOf(index, name_at);
    if (static_cast<int>(line.size()) > shift)
      screen.PutText(window.x1, y, line.substr(shift, width), text);
    if (index == current_) {
      const int from = std::max(name_at - shift, 0);
      for (int col = from; col < std::min(static_cast<int>(line.size()) - shift, width); ++col)
        screen.SetAttr(window.x1 + col, y, bar);
    }
  }
}

void PathList::Process() {
  picked_.clear();
  if (IsOpen())
    Draw();
  else
    Open();
  platform_.screen.SetCursorShape(CursorShape::Hidden);
  for (;;) {
    const KeyResult key = keys_.Read(platform_.keyboard);
    if (!HandleKey(key.command)) {
      last_command_ = key.command;
      return;
    }
    Draw();
  }
}

void PathList::MoveTo(int index) {
  current_ = std::clamp(index, 0, RowCount() - 1);
  if (current_ < top_) top_ = current_;
  if (current_ >= top_ + Rows()) top_ = current_ - Rows() + 1;
}

bool PathList::HandleKey(uint8_t command) {
  namespace lc = list_command;
  if (command == lc::kQuit || command >= lc::kFirstProgramCommand) return false;
  Row& row = rows_[current_];
  switch (command) {
    case lc::kSelect: {
      // The tree may be older than the disk: pick only what is still a directory.
      const std::string path = RowPath(current_);
      uint8_t attr = 0;
      if (platform_.dos.GetAttr(path, attr) == dos::Status::kOk && (attr & dos::kDirectory)) {
        picked_ = path;
        return false;
      }
      ErrorBeep(platform_.speaker);
      break;
    }
    case lc::kUp: MoveTo(current_ - 1); break;
    case lc::kDown: MoveTo(current_ + 1); break;
    case lc::kPageUp: MoveTo(current_ - Rows()); break;
    case lc::kPageDown: MoveTo(current_ + Rows()); break;
    case lc::kFirst: MoveTo(0); break;
    case lc::kLast: MoveTo(RowCount() - 1); break;
    case lc::kRight:
      if (row.open)
        MoveTo(current_ + 1);
      else
        OpenRow(current_);
      break;
    case lc::kLeft:
      if (row.open)
        CloseRow(current_);
      else if (current_ > 0)
        MoveTo(ParentRow(current_));
      break;
    case lc::kToggleMark:
      if (row.open)
        CloseRow(current_);
      else
        OpenRow(current_);
      break;
    case lc::kUnmark: CloseRow(current_); break;
    default: break;
  }
  return true;
}

}  // namespace zipnav
