#include "toolkit/browser.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <new>
#include <utility>

#include "platform/dos/host_file.h"
#include "platform/dos/names.h"
#include "platform/dos/printer.h"
#include "platform/keyboard/keys.h"
#include "toolkit/frame.h"

namespace zipnav {

namespace {

using namespace browse;

constexpr int kMatchPair = 5;  // found text
constexpr int kBlockPair = ColourSet::kSelected;
constexpr int kPromptPair = ColourSet::kTitle;
constexpr size_t kSmallestBuffer = 256;
constexpr int kHexBytes = 16;
constexpr int kTabStop = 8;
// Copies longer than this say "Working..." while they run.
constexpr uint64_t kLongCopy = 1024 * 1024;

constexpr uint8_t Ctl(char letter) { return static_cast<uint8_t>(letter - 'A' + 1); }

KeyBinding Bind(uint16_t key, uint8_t command) { return {KeyBytesOf(key), command}; }
KeyBinding Bind(KeyBytes keys, uint8_t command) { return {std::move(keys), command}; }

void AppendHex(std::vector<Cell>& cells, uint64_t value, int digits, uint8_t attr) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    cells.push_back(Cell{static_cast<uint8_t>(kDigits[(value >> shift) & 0xF]), attr});
}

constexpr std::string_view kHelpLines[] = {
    "Esc        Leave             F7 ^KB     Mark block begin",
    "F1         This help         F8 ^KK     Mark block end",
    "Up ^E ^W   Line up           ^B^K       Block: this line",
    "Down ^X ^Z Line down         ^KH        Hide/show block",
    "PgUp ^R    Page up           ^QB ^QK    To block begin/end",
    "PgDn ^C    Page down         ^KW        Write block to file",
    "^PgUp ^QR  Start of file     ^KP        Print block or file",
    "^PgDn ^QC  End of file       ^K0..^K3   Set bookmark 0-3",
    "Left ^S    Scroll left       ^Q0..^Q3   Go to bookmark 0-3",
    "Right ^D   Scroll right      ^QF        Search",
    "^Left ^A   Word left         ^L         Search again",
    "^Right ^F  Word right        ^J^L       Go to line number",
    "Home ^QS   Leftmost column   ^H         Hex view on/off",
    "End ^QD    End of the lines  ^QT        Tab expansion on/off",
    "F3 ^KN     Browse a file     ^QH        Strip high bit on/off",
    "",
    "Search options: U ignore case, B backwards, W whole words,",
    "                G whole file",
};

}  // namespace

KeyTable BrowserKeyTable() {
  std::vector<KeyBinding> b = {
      Bind(key::kEsc, kQuit),
      Bind(KeyBytes{0, 0}, kQuit),  // Ctrl+Break
      Bind(key::kF1, kHelp),
      Bind(key::kHome, kLineStart),
      Bind({Ctl('Q'), Ctl('S')}, kLineStart),
      Bind(key::kEnd, kLineEnd),
      Bind({Ctl('Q'), Ctl('D')}, kLineEnd),
      Bind(key::kLeft, kLeft),
      Bind(Ctl('S'), kLeft),
      Bind(key::kRight, kRight),
      Bind(Ctl('D'), kRight),
      Bind(key::kUp, kUp),
      Bind(Ctl('E'), kUp),
      Bind(Ctl('W'), kUp),
      Bind(key::kDown, kDown),
      Bind(Ctl('X'), kDown),
      Bind(Ctl('Z'), kDown),
      Bind(key::kCtrlLeft, kWordLeft),
      Bind(Ctl('A'), kWordLeft),
      Bind(key::kCtrlRight, kWordRight),
      Bind(Ctl('F'), kWordRight),
      Bind(key::kPgUp, kPageUp),
      Bind(Ctl('R'), kPageUp),
      Bind(key::kPgDn, kPageDown),
      Bind(Ctl('C'), kPageDown),
      Bind(key::kCtrlPgUp, kFileStart),
      Bind({Ctl('Q'), Ctl('R')}, kFileStart),
      Bind(key::kCtrlPgDn, kFileEnd),
      Bind({Ctl('Q'), Ctl('C')}, kFileEnd),
  };
  for (uint8_t i = 0; i < 4; ++i) {
    b.push_back(Bind({Ctl('K'), static_cast<uint8_t>('0' + i)}, kSetMark0 + i));
    b.push_back(Bind({Ctl('Q'), static_cast<uint8_t>('0' + i)}, kJumpMark0 + i));
  }
  const KeyBinding rest[] = {
      Bind(key::kF7, kBlockBegin),
      Bind({Ctl('K'), Ctl('B')}, kBlockBegin),
      Bind(key::kF8, kBlockEnd),
      Bind({Ctl('K'), Ctl('K')}, kBlockEnd),
      Bind({Ctl('B'), Ctl('K')}, kBlockLine),
      Bind({Ctl('K'), Ctl('H')}, kBlockHide),
      Bind({Ctl('K'), Ctl('W')}, kBlockWrite),
      Bind({Ctl('Q'), Ctl('B')}, kGoBlockBegin),
      Bind({Ctl('Q'), Ctl('K')}, kGoBlockEnd),
      Bind({Ctl('J'), Ctl('L')}, kGoLine),
      Bind({Ctl('Q'), Ctl('F')}, kFind),
      Bind(Ctl('L'), kFindNext),
      Bind(Ctl('H'), kHexView),
      Bind({Ctl('Q'), Ctl('T')}, kTabExpand),
      Bind({Ctl('Q'), Ctl('H')}, kStripHigh),
      Bind(key::kF3, kNewFile),
      Bind({Ctl('K'), Ctl('N')}, kNewFile),
      Bind({Ctl('K'), Ctl('P')}, kPrint),
  };
  b.insert(b.end(), std::begin(rest), std::end(rest));
  return KeyTable(std::move(b));
}

Browser::Created Browser::Create(Platform& platform, Rect interior, const ColourSet& colours,
                                 size_t buffer_bytes) {
  const bool fits = interior.x1 >= 2 && interior.y1 >= 2 && interior.x2 <= kScreenColumns - 1 &&
                    interior.y2 <= kScreenRows - 1 && interior.x1 <= interior.x2 &&
                    interior.y1 <= interior.y2;
  if (!fits) return {nullptr, kInitBadWindow};
  buffer_bytes = std::min(buffer_bytes, kMaxBuffer);
  if (buffer_bytes < kSmallestBuffer) return {nullptr, kInitNoMemory};
  try {
    return {std::unique_ptr<Browser>(new Browser(platform, interior, colours, buffer_bytes)),
            kInitOk};
  } catch (const std::bad_alloc&) {
    return {nullptr, kInitNoMemory};
  }
}

Browser::Browser(Platform& platform, Rect interior, const ColourSet& colours,
                 size_t buffer_bytes)
    : Window(platform.screen, platform.speaker, interior, colours, "",
             WindowOptions{.shadow = false, .effect_step_ms = 0}),
      platform_(platform),
      file_(buffer_bytes),
      lines_(file_),
      keys_(BrowserKeyTable()) {
  lines_.SetProgress([this] { SetBusy(true); });
}

void Browser::OpenFile(std::string_view dos_path, std::function<bool()> still_writing) {
  name_ = std::string(dos_path);
  lines_.Reset();
  top_ = {};
  col_ = 0;
  bookmarks_ = {};
  block_begin_.reset();
  block_end_.reset();
  block_hidden_ = false;
  match_.reset();

  int status = 0;
  const std::optional<std::filesystem::path> host = platform_.dos.Resolve(dos_path);
  if (!host) {
    file_.Close();
    status = kFileNotFound;
  } else {
    if (still_writing)
      still_writing = [this, writing = std::move(still_writing)] {
        if (in_command_) SetBusy(true);  // a key waits for the writer
        return writing();
      };
    switch (file_.Open(*host, std::move(still_writing))) {
      case PagedFile::OpenResult::kOk: status = file_.Has(0) ? 0 : kEmptyFile; break;
      case PagedFile::OpenResult::kNotFound: status = kFileNotFound; break;
      case PagedFile::OpenResult::kAccessDenied: status = kAccessDenied; break;
    }
  }
  if (status != 0) {
    error_status_ = status;
    ErrorBeep(platform_.speaker);
  }
  if (IsOpen()) Draw();
}

int Browser::TakeErrorStatus() { return std::exchange(error_status_, 0); }

uint8_t Browser::Process() {
  if (!IsOpen())
    Open();
  else
    Draw();
  for (;;) {
    if (file_.failed()) {
      error_status_ = kReadFault;
      last_command_ = kError;
      return kError;
    }
    const KeyResult key = keys_.Read(platform_.keyboard);
    note_.clear();
    if (key.command == kQuit) {
      last_command_ = kQuit;
      return kQuit;
    }
    in_command_ = true;
    Execute(key.command);
    in_command_ = false;
    SetBusy(false);
    Draw();
  }
}

void Browser::Execute(uint8_t command) {
  const uint64_t rows = static_cast<uint64_t>(Rows());
  switch (command) {
    case kUp: ScrollUp(1); break;
    case kDown: ScrollDown(1); break;
    case kPageUp: ScrollUp(rows); break;
    case kPageDown: ScrollDown(rows); break;
    case kFileStart:
      top_ = {};
      col_ = 0;
      break;
    case kFileEnd: {
      const LinePos last = LastLine();
      top_ = LineAt(last.number >= rows - 1 ? last.number - (rows - 1) : 0);
      break;
    }
    case kLineStart: col_ = 0; break;
    case kLineEnd: ShowLineEnd(); break;
    case kLeft:
      if (col_ > 0) --col_;
      break;
    case kRight:
      if (col_ < lines_.longest_line() * kTabStop) ++col_;
      break;
    case kWordLeft: MoveByWord(false); break;
    case kWordRight: MoveByWord(true); break;
    case kHelp: ShowHelp(); break;
    case kSetMark0:
    case kSetMark0 + 1:
    case kSetMark0 + 2:
    case kSetMark0 + 3: bookmarks_[command - kSetMark0] = top_.start; break;
    case kJumpMark0:
    case kJumpMark0 + 1:
    case kJumpMark0 + 2:
    case kJumpMark0 + 3:
      if (const auto& mark = bookmarks_[command - kJumpMark0])
        top_ = LineHolding(*mark);
      else
        ErrorBeep(platform_.speaker);
      break;
    case kBlockBegin: SetBlockBegin(); break;
    case kBlockEnd: SetBlockEnd(); break;
    case kBlockLine:
      block_begin_ = top_.start;
      block_end_ = LineEnd(top_);
      block_hidden_ = false;
      break;
    case kBlockHide:
      if (block_begin_ || block_end_) block_hidden_ = !block_hidden_;
      break;
    case kBlockWrite: WriteBlock(); break;
    case kGoBlockBegin:
      if (block_begin_)
        top_ = LineHolding(*block_begin_);
      else
        ErrorBeep(platform_.speaker);
      break;
    case kGoBlockEnd:
      if (block_end_ && *block_end_ > 0)
        top_ = LineHolding(*block_end_ - 1);
      else
        ErrorBeep(platform_.speaker);
      break;
    case kGoLine: GoToLine(); break;
    case kFind: Find(false); break;
    case kFindNext: Find(true); break;
    case kHexView:
      hex_ = !hex_;
      top_ = LineHolding(top_.start);
      col_ = 0;
      break;
    case kTabExpand: expand_tabs_ = !expand_tabs_; break;
    case kStripHigh: strip_high_ = !strip_high_; break;
    case kNewFile: OpenAnother(); break;
    case kPrint: Print(); break;
    default: break;  // unbound keys and the mouse: nothing to do
  }
}

// ---- Lines of the current view ------------------------------------------------------

LinePos Browser::LineAt(uint64_t number) {
  if (!hex_) return lines_.Line(number);
  const uint64_t n = std::min(number, LastLine().number);
  return {n * kHexBytes, n};
}

LinePos Browser::LineHolding(uint64_t offset) {
  if (!hex_) return lines_.LineOf(offset);
  return LineAt(offset / kHexBytes);
}

LinePos Browser::LastLine() {
  if (!hex_) return lines_.LastLine();
  const uint64_t size = file_.WholeSize();
  const uint64_t n = size == 0 ? 0 : (size - 1) / kHexBytes;
  return {n * kHexBytes, n};
}

uint64_t Browser::LineEnd(const LinePos& line) {
  if (!hex_) return lines_.NextStart(line.start);
  file_.Has(line.start + kHexBytes - 1);  // the row whole, once written
  return std::min<uint64_t>(line.start + kHexBytes, file_.size());
}

int Browser::Rows() const { return Interior().y2 - Interior().y1 + 1; }
int Browser::Width() const { return Interior().x2 - Interior().x1 + 1; }

// Down as far as the last line on the top row, so that every line can be made current.
void Browser::ScrollDown(uint64_t lines) { top_ = LineAt(top_.number + lines); }

void Browser::ScrollUp(uint64_t lines) {
  top_ = LineAt(top_.number > lines ? top_.number - lines : 0);
}

// ---- Drawing --------------------------------------------------------------------------

void Browser::DrawContents() { Draw(); }

void Browser::Draw() {
  Screen& screen = platform_.screen;
  const Rect in = Interior();
  DrawFrame(screen, in, Colours().Colour(ColourSet::kFrame));
  LinePos line = top_;
  for (int row = in.y1; row <= in.y2; ++row) {
    if (!file_.Has(line.start)) {
      screen.Fill(Rect{in.x1, row, in.x2, row}, Cell{' ', Colours().Colour(ColourSet::kText)});
      continue;
    }
    const uint64_t end = LineEnd(line);
    if (hex_)
      DrawHexRow(row, line, end);
    else
      DrawTextRow(row, line, end);
    line = {end, line.number + 1};
  }
  if (!note_.empty()) ShowNote(screen, PromptRow(), note_);
  DrawStatus();
}

void Browser::ForEachCell(const LinePos& line, uint64_t end,
                          const std::function<bool(uint64_t, uint8_t, uint64_t)>& visit) {
  std::span<const uint8_t> bytes = file_.Ahead(line.start, end - line.start);
  // The line feed and a carriage return before it are not shown.
  if (!bytes.empty() && bytes.back() == '\n') bytes = bytes.first(bytes.size() - 1);
  if (!bytes.empty() && bytes.back() == '\r') bytes = bytes.first(bytes.size() - 1);
  uint64_t column = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t shown = strip_high_ ? bytes[i] & 0x7F : bytes[i];
    const uint64_t offset = line.start + i;
    if (shown == '\t' && expand_tabs_) {
      do {
        if (!visit(column, ' ', offset)) return;
      } while (++column % kTabStop != 0);
      continue;
    }
    if (!visit(column++, shown, offset)) return;
  }
}

void Browser::DrawTextRow(int row, const LinePos& line, uint64_t end) {
  Screen& screen = platform_.screen;
  const Rect in = Interior();
  const bool in_block = HasBlock() && line.start >= *block_begin_ && line.start < *block_end_;
  const uint8_t attr = Colours().Colour(in_block ? kBlockPair : ColourSet::kText);
  const uint8_t match_attr = Colours().Colour(kMatchPair);
  screen.Fill(Rect{in.x1, row, in.x2, row}, Cell{' ', attr});
  const uint64_t right = col_ + static_cast<uint64_t>(Width());
  ForEachCell(line, end, [&](uint64_t column, uint8_t ch, uint64_t offset) {
    if (column >= right) return false;
    if (column >= col_) {
      const bool matched = match_ && offset >= match_->at && offset < match_->at + match_->length;
      screen.Put(in.x1 + static_cast<int>(column - col_), row,
                 Cell{ch, matched ? match_attr : attr});
    }
    return true;
  });
}

// "OOOOOOOO  XX XX XX XX XX XX XX XX  XX XX XX XX XX XX XX XX  cccccccccccccccc"
void Browser::DrawHexRow(int row, const LinePos& line, uint64_t end) {
  Screen& screen = platform_.screen;
  const Rect in = Interior();
  const bool in_block = HasBlock() && line.start >= *block_begin_ && line.start < *block_end_;
  const uint8_t attr = Colours().Colour(in_block ? kBlockPair : ColourSet::kText);
  const std::span<const uint8_t> bytes = file_.Ahead(line.start, end - line.start);
  std::vector<Cell> cells;
  AppendHex(cells, line.start, 8, attr);
  cells.resize(cells.size() + 2, Cell{' ', attr});
  for (int i = 0; i < kHexBytes; ++i) {
    if (i == kHexBytes / 2) cells.push_back(Cell{' ', attr});
    if (static_cast<size_t>(i) < bytes.size())
      AppendHex(cells, bytes[i], 2, attr);
    else
      cells.resize(cells.size() + 2, Cell{' ', attr});
    cells.push_back(Cell{' ', attr});
  }
  cells.push_back(Cell{' ', attr});
  for (uint8_t b : bytes) cells.push_back(Cell{strip_high_ ? uint8_t(b & 0x7F) : b, attr});

  screen.Fill(Rect{in.x1, row, in.x2, row}, Cell{' ', attr});
  for (int i = 0; i < Width() && col_ + i < cells.size(); ++i)
    screen.Put(in.x1 + i, row, cells[col_ + i]);
}

void Browser::DrawStatus() {
  if (status_routine_) status_routine_(*this);
}

void Browser::SetBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  DrawStatus();
  if (busy) platform_.console.Present();
}

// ---- Horizontal movement ---------------------------------------------------------------

uint64_t Browser::DisplayWidth(const LinePos& line) {
  if (hex_) return 10 + kHexBytes * 3 + 2 + kHexBytes;
  uint64_t width = 0;
  ForEachCell(line, LineEnd(line), [&](uint64_t column, uint8_t, uint64_t) {
    width = column + 1;
    return true;
  });
  return width;
}

void Browser::ShowLineEnd() {
  uint64_t widest = 0;
  LinePos line = top_;
  for (int row = 0; row < Rows() && file_.Has(line.start); ++row) {
    widest = std::max(widest, DisplayWidth(line));
    line = {LineEnd(line), line.number + 1};
  }
  const uint64_t width = static_cast<uint64_t>(Width());
  col_ = widest > width ? widest - width : 0;
}

// A word starts where a non-blank follows a blank; the nearest such column on any line
// in view, to the left or right of the window's left edge, becomes the left edge.
void Browser::MoveByWord(bool right) {
  std::optional<uint64_t> best;
  LinePos line = top_;
  for (int row = 0; row < Rows() && file_.Has(line.start); ++row) {
    const uint64_t end = LineEnd(line);
    if (!hex_) {
      bool blank_before = true;
      ForEachCell(line, end, [&](uint64_t column, uint8_t ch, uint64_t) {
        const bool blank = ch == ' ';
        if (!blank && blank_before) {
          if (right && column > col_ && (!best || column < *best)) best = column;
          if (!right && column < col_ && (!best || column > *best)) best = column;
        }
        blank_before = blank;
        return !right || !best || column < *best;
      });
    }
    line = {end, line.number + 1};
  }
  if (hex_) best = right ? col_ + 3 : (col_ >= 3 ? col_ - 3 : 0);
  if (best)
    col_ = *best;
  else if (!right)
    col_ = 0;
}

// ---- Search and go to line -------------------------------------------------------------

void Browser::Find(bool again) {
  if (!again) {
    const std::optional<std::string> text = Ask("Search for: ", search_text_);
    if (!text || text->empty()) return;
    const std::optional<std::string> letters = Ask("Options: ", search_letters_);
    if (!letters) return;
    search_text_ = *text;
    search_letters_ = *letters;
  } else if (search_text_.empty()) {
    ErrorBeep(platform_.speaker);
    return;
  }
  const SearchOptions options = ParseSearchOptions(search_letters_);
  const Search search(search_text_, options, strip_high_);
  // Go on from the last match while it is still the current line; else from the top line.
  uint64_t from = top_.start;
  const bool at_match = match_ && LineHolding(match_->at) == top_;
  if (!again && options.whole_file)
    from = options.backwards ? file_.WholeSize() : 0;
  else if (at_match)
    from = options.backwards ? match_->at : match_->at + 1;
  const std::optional<uint64_t> found = search.Find(file_, from, [this] { SetBusy(true); });
  if (!found) {
    if (!file_.failed()) {
      Note("Not found: " + search_text_);
      ErrorBeep(platform_.speaker);
    }
    return;
  }
  match_ = Match{*found, search.length()};
  top_ = LineHolding(*found);
  ShowMatch();
}

void Browser::ShowMatch() {
  if (hex_) return;
  std::optional<uint64_t> first, last;
  ForEachCell(top_, LineEnd(top_), [&](uint64_t column, uint8_t, uint64_t offset) {
    if (offset >= match_->at + match_->length) return false;
    if (offset >= match_->at) {
      if (!first) first = column;
      last = column;
    }
    return true;
  });
  if (!first) return;
  const uint64_t width = static_cast<uint64_t>(Width());
  if (*first >= col_ && *last < col_ + width) return;
  col_ = *last < width ? 0 : *first - std::min<uint64_t>(*first, kTabStop);
}

void Browser::GoToLine() {
  const std::optional<std::string> answer = Ask("Line number: ");
  if (!answer) return;
  std::string_view text = *answer;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || number == 0) {
    ErrorBeep(platform_.speaker);
    return;
  }
  top_ = LineAt(number - 1);
}

// ---- Blocks, writing and printing ------------------------------------------------------

void Browser::SetBlockBegin() {
  block_begin_ = top_.start;
  block_hidden_ = false;
}

void Browser::SetBlockEnd() {
  block_end_ = LineEnd(top_);
  block_hidden_ = false;
}

bool Browser::HasBlock() const {
  return !block_hidden_ && block_begin_ && block_end_ && *block_begin_ < *block_end_;
}

bool Browser::CopyRange(uint64_t from, uint64_t to,
                        const std::function<bool(std::span<const uint8_t>)>& sink) {
  if (to - from > kLongCopy) SetBusy(true);
  while (from < to) {
    const std::span<const uint8_t> bytes =
        file_.Ahead(from, static_cast<size_t>(std::min<uint64_t>(file_.capacity(), to - from)));
    if (bytes.empty() || !sink(bytes)) return false;
    from += bytes.size();
  }
  return true;
}

void Browser::WriteBlock() {
  namespace fs = std::filesystem;
  if (!HasBlock()) {
    Note("No block marked");
    ErrorBeep(platform_.speaker);
    return;
  }
  const std::optional<std::string> name = Ask("File to write to: ");
  if (!name || name->empty()) return;
  if (platform_.dos.IsDevice(*name)) {
    const std::string device = dos::Upper(name->substr(name->find_last_of("\\:") + 1));
    if (device.starts_with("LPT1") || device.starts_with("PRN")) return Print();
    if (device.starts_with("NUL")) return;
    Note("Cannot write to " + device);
    ErrorBeep(platform_.speaker);
    return;
  }
  const std::optional<fs::path> host = platform_.dos.ResolveForCreate(*name);
  std::error_code ec;
  if (!host || fs::is_directory(*host, ec)) {
    Note("Cannot create " + *name);
    ErrorBeep(platform_.speaker);
    return;
  }
  if (fs::exists(*host, ec)) {
    Note("File exists. Overwrite (Y/N)? ");
    Draw();
    for (;;) {
      const uint8_t ch = platform_.keyboard.ReadKey() & 0xFF;
      if (ch == 'y' || ch == 'Y') break;
      if (ch == 'n' || ch == 'N' || ch == 0x1B) return;
    }
    note_.clear();
  }
  // Written beside the target and renamed over it, so a failure leaves the old file whole.
  const dos::Result<void> written = dos::ReplaceFile(*host, [this](int fd) {
    return CopyRange(*block_begin_, *block_end_, [fd](std::span<const uint8_t> bytes) {
      return dos::WriteAll(fd, bytes.data(), bytes.size());
    });
  });
  const bool ok = written.ok();
  if (!ok && !file_.failed()) {
    Note("Error writing " + *name);
    ErrorBeep(platform_.speaker);
  }
}

void Browser::Print() {
  const uint64_t from = HasBlock() ? *block_begin_ : 0;
  const uint64_t to = HasBlock() ? *block_end_ : file_.WholeSize();
  dos::Printer printer;
  dos::PrinterStatus status = printer.Start();
  if (status == dos::PrinterStatus::kOk) {
    const bool sent = CopyRange(from, to, [&printer](std::span<const uint8_t> bytes) {
      return printer.Write(bytes) == dos::PrinterStatus::kOk;
    });
    status = printer.Finish();
    if (!sent) status = dos::PrinterStatus::kFailed;
  }
  if (file_.failed()) return;
  Note(std::string(dos::PrinterMessage(status)));
  if (status != dos::PrinterStatus::kOk) ErrorBeep(platform_.speaker);
}

// ---- Another file, help, prompts -------------------------------------------------------

void Browser::OpenAnother() {
  const std::optional<std::string> name = Ask("File to browse: ");
  if (!name || name->empty()) return;
  // The current file stays when the new one cannot be read.
  const std::optional<std::filesystem::path> host = platform_.dos.Resolve(*name);
  std::error_code ec;
  if (!host || !std::filesystem::is_regular_file(*host, ec) || access(host->c_str(), R_OK) != 0) {
    Note("Cannot open " + *name);
    ErrorBeep(platform_.speaker);
    return;
  }
  OpenFile(*name);
}

void Browser::ShowHelp() {
  constexpr int kRows = static_cast<int>(std::size(kHelpLines));
  constexpr int kWidth = 64;
  const int x1 = (kScreenColumns - kWidth) / 2 + 1, y1 = (kScreenRows - kRows) / 2 + 1;
  Window help(platform_.screen, platform_.speaker,
              Rect{x1, y1, x1 + kWidth - 1, y1 + kRows - 1}, Colours(), " Browser Keys ");
  help.Open();
  for (int i = 0; i < kRows; ++i)
    platform_.screen.PutText(x1 + 1, y1 + i, kHelpLines[i], Colours().Colour(ColourSet::kText));
  platform_.keyboard.ReadKey();
  help.Close();
}

PromptPlace Browser::PromptRow() const {
  const Rect in = Interior();
  return PromptPlace{in.x1, in.y1 - 1, in.x2 - in.x1 + 1, Colours().Colour(kPromptPair)};
}

std::optional<std::string> Browser::Ask(std::string_view prompt, std::string initial) {
  std::optional<std::string> answer =
      AskLine(platform_.screen, platform_.keyboard, PromptRow(), prompt, std::move(initial));
  DrawFrame(platform_.screen, Interior(), Colours().Colour(ColourSet::kFrame));
  return answer;
}

void Browser::Note(std::string_view text) { note_ = std::string(text); }

}  // namespace zipnav
