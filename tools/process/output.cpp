#include "tools/process/output.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/dos/cp437.h"
#include "platform/dos/host_file.h"
#include "tools/toolcli/machine_listing.h"
#include "tools/toolcli/toolcli.h"

namespace zipnav::process {

namespace {

// A Ctrl+Z line at the end is as blank as spaces.
std::vector<std::string> Lines(const std::string& text) { return DescriptionLines(text, " \x1a"); }

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

std::string Shown(const std::string& line, TextForm form) {
  if (form == TextForm::kUtf8) return Cp437ToUtf8(line);
  if (form == TextForm::kRaw) return line;
  std::string safe = line;
  for (char& c : safe)
    if (IsControl(static_cast<unsigned char>(c))) c = '?';
  return safe;
}

// The outcome in a few words: the test, what was done, what failed.
std::vector<std::string> Summary(const Outcome& o) {
  std::vector<std::string> parts;
  if (!o.test.empty()) parts.push_back(o.test);
  parts.insert(parts.end(), o.actions.begin(), o.actions.end());
  if (!o.lost.empty()) {
    std::string lost = "lost:";
    for (size_t i = 0; i < o.lost.size(); ++i) lost += (i ? ", " : " ") + o.lost[i];
    parts.push_back(lost);
  }
  if (!o.error.empty()) parts.push_back("error: " + o.error);
  return parts;
}

}  // namespace

std::string TextReport(const Outcome& o, const Options& options, TextForm form) {
  std::string out = o.path + ":";
  const std::vector<std::string> parts = Summary(o);
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "; " : " ") + parts[i];
  if (options.describe && !o.has_description && !o.description_unreadable)
    out += (parts.empty() ? " " : "; ") + std::string("no FILE_ID.DIZ");
  else if (parts.empty() && !options.describe)
    out += " unchanged";
  out += '\n';
  if (options.describe && o.has_description)
    for (const std::string& line : Lines(o.description)) out += "    " + Shown(line, form) + '\n';
  return out;
}

std::string JsonReport(const Outcome& o, const Options& options) {
  std::string out = "{\"path\":" + tools::JsonString(o.path) + ",\"type\":" + tools::JsonString(o.type);
  out += ",\"test\":" + (o.test.empty() ? std::string("null") : tools::JsonString(o.test));
  if (options.describe) {
    std::string text;
    for (const std::string& line : Lines(o.description)) text += Cp437ToUtf8(line) + '\n';
    out += ",\"description\":" + (o.has_description ? tools::JsonString(text) : std::string("null"));
  }
  out += ",\"actions\":[";
  for (size_t i = 0; i < o.actions.size(); ++i) out += (i ? "," : "") + tools::JsonString(o.actions[i]);
  out += "],\"lost\":[";
  for (size_t i = 0; i < o.lost.size(); ++i) out += (i ? "," : "") + tools::JsonString(Cp437ToUtf8(o.lost[i]));
  out += "]";
  if (o.result_path != o.path) out += ",\"result\":" + tools::JsonString(o.result_path);
  out += ",\"error\":" + (o.error.empty() ? std::string("null") : tools::JsonString(o.error));
  out += std::string(",\"ok\":") + (o.Failed() || o.Partial() ? "false" : "true") + "}\n";
  return out;
}

namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

// An entry's file name: the first word, or the text between quotes of a long name.
std::string EntryName(const std::string& line) {
  if (line.starts_with('"')) {
    const size_t close = line.find('"', 1);
    return close == std::string::npos ? line.substr(1) : line.substr(1, close - 1);
  }
  size_t end = 0;
  while (end < line.size() && !Blank(line[end])) ++end;
  return line.substr(0, end);
}

// A line that begins an entry: one that starts with neither a blank nor "|".
bool StartsEntry(const std::string& line) { return !line.empty() && !Blank(line[0]) && line[0] != '|'; }

// A name that can be a file's (NAME.EXT): what a heading or a rule line is not.
bool NamesAFile(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot != std::string::npos && dot > 0 && dot + 1 < name.size();
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsDate(std::string_view text) {
  return (text.size() == 8 || text.size() == 10) && AllDigits(text.substr(0, 2)) &&
         (text[2] == '-' || text[2] == '/') && AllDigits(text.substr(3, 2)) && text[5] == text[2] &&
         AllDigits(text.substr(6));
}

// How a list lays out its entries, read from its first entry and continuation line; a new
// list gets the program's own.
struct Layout {
  std::string eol = "\r\n";
  bool quoted = false;            // names between quotes (lists of long names)
  bool size_and_date = true;      // NAME  SIZE  DATE  DESCRIPTION
  size_t size_end = 22;           // the column after the size, right-aligned to it
  size_t date_at = 23;
  char date_separator = '-';
  bool long_year = false;
  size_t text_at = 33;            // where the description starts
  size_t date_gap = 1, text_gap = 2;  // the blanks before the date and the text, at least
  std::string continuation = std::string(31, ' ') + "| ";

  static Layout Of(const std::vector<std::string>& lines, const std::string& eol);
  std::string Entry(const ListedFile& file) const;
};

Layout Layout::Of(const std::vector<std::string>& lines, const std::string& eol) {
  Layout layout;
  layout.eol = eol;
  const auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return StartsEntry(line) && NamesAFile(EntryName(line));
  });
  if (first == lines.end()) return layout;
  const std::string& line = *first;
  layout.quoted = line.starts_with('"');
  // The words after the name, each with where it starts and ends.
  size_t at = EntryName(line).size() + (layout.quoted ? 2 : 0);
  std::vector<std::pair<size_t, size_t>> words;
  for (size_t k = 0; k < 3; ++k) {
    while (at < line.size() && Blank(line[at])) ++at;
    if (at >= line.size()) break;
    const size_t start = at;
    while (at < line.size() && !Blank(line[at])) ++at;
    words.push_back({start, at});
  }
  auto word = [&](size_t k) { return std::string_view(line).substr(words[k].first, words[k].second - words[k].first); };
  layout.size_and_date = words.size() >= 2 && AllDigits(word(0)) && IsDate(word(1));
  if (layout.size_and_date) {
    layout.size_end = words[0].second;
    layout.date_at = words[1].first;
    layout.date_separator = word(1)[2];
    layout.long_year = word(1).size() == 10;
    layout.text_at = words.size() > 2 ? words[2].first : words[1].second + 2;
    layout.date_gap = layout.date_at - layout.size_end;
    layout.text_gap = layout.text_at - words[1].second;
  } else {
    layout.text_at = words.empty() ? line.size() + 1 : words[0].first;
  }
  layout.continuation = std::string(layout.text_at > 2 ? layout.text_at - 2 : 0, ' ') + "| ";
  for (auto it = first + 1; it != lines.end(); ++it) {
    if (StartsEntry(*it)) continue;
    const size_t text = it->find_first_not_of(" \t");
    if (text == std::string::npos) continue;
    size_t end = text;
    if ((*it)[text] == '|') end = it->find_first_not_of(" \t", text + 1);
    layout.continuation = it->substr(0, end == std::string::npos ? it->size() : end);
    break;
  }
  return layout;
}

std::string Layout::Entry(const ListedFile& file) const {
  std::string head = quoted || file.name.find(' ') != std::string::npos ? '"' + file.name + '"' : file.name;
  auto pad_to = [&head](size_t column, size_t gap = 1) {
    head.append(column > head.size() + gap ? column - head.size() : gap, ' ');
  };
  if (size_and_date) {
    const std::string size = std::to_string(file.size);
    pad_to(size_end > size.size() ? size_end - size.size() : 0);
    head += size;
    std::tm when {};
    localtime_r(&file.mtime, &when);
    char date[16];
    const std::string format = std::string("%m") + date_separator + "%d" + date_separator + (long_year ? "%Y" : "%y");
    std::strftime(date, sizeof date, format.c_str(), &when);
    pad_to(date_at, date_gap);
    head += date;
  }
  std::vector<std::string> lines = Lines(file.description);
  for (std::string& line : lines) {
    // A list line never carries a control byte (a BBS shows them as commands).
    for (char& c : line)
      if (IsControl(static_cast<unsigned char>(c))) c = ' ';
    while (!line.empty() && line.back() == ' ') line.pop_back();
  }
  if (lines.empty() || (lines.size() == 1 && lines[0].empty())) return head + eol;
  pad_to(text_at, size_and_date ? text_gap : 1);
  std::string out = head + lines[0] + eol;
  for (size_t i = 1; i < lines.size(); ++i) out += continuation + lines[i] + eol;
  return out;
}

// The entry's first line with another name in the old one's place, the columns after it
// kept where the room allows.
std::string Renamed(const std::string& line, const std::string& name) {
  const bool quoted = line.starts_with('"');
  const size_t old_size = EntryName(line).size() + (quoted ? 2 : 0);
  std::string renamed = quoted ? '"' + name + '"' : name;
  std::string rest = line.substr(old_size);
  if (renamed.size() > old_size) {
    size_t spare = renamed.size() - old_size;
    while (spare > 0 && rest.size() > 1 && Blank(rest[0]) && Blank(rest[1])) rest.erase(0, 1), --spare;
  } else {
    rest.insert(0, old_size - renamed.size(), ' ');
  }
  return renamed + rest;
}

}  // namespace

dos::Result<void> UpdateFilesBbs(const std::filesystem::path& list, const std::vector<ListedFile>& files,
                                 const std::vector<std::string>& gone, const ListChoices& choices) {
  std::string old_text;
  {
    std::ifstream in(list, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    old_text = text.str();
  }
  // A DOS end-of-file mark stays at the end.
  const bool eof_mark = old_text.ends_with('\x1a');
  if (eof_mark) old_text.pop_back();
  const size_t first_end = old_text.find('\n');
  const std::string eol = first_end != std::string::npos && first_end > 0 && old_text[first_end - 1] != '\r'
                              ? "\n"
                              : "\r\n";
  // The lines as they are, ends and all, and without their ends for reading.
  std::vector<std::string> raw, lines;
  for (size_t at = 0; at < old_text.size();) {
    const size_t end = old_text.find('\n', at);
    const size_t next = end == std::string::npos ? old_text.size() : end + 1;
    raw.push_back(old_text.substr(at, next - at));
    std::string line = old_text.substr(at, (end == std::string::npos ? old_text.size() : end) - at);
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(line);
    at = next;
  }
  if (!raw.empty() && !raw.back().ends_with('\n')) raw.back() += eol;
  const Layout layout = Layout::Of(lines, eol);

  // The archives processed and the names they had, by upper-case name.
  std::map<std::string, const ListedFile*> fresh, by_old_name;
  for (const ListedFile& file : files) {
    fresh[tools::Upper(file.name)] = &file;
    if (!file.was.empty()) by_old_name[tools::Upper(file.was)] = &file;
  }
  std::set<std::string> gone_names, written;
  for (const std::string& name : gone) gone_names.insert(tools::Upper(name));
  // Names with an entry of their own: a converted source's entry goes to its ZIP only when
  // the ZIP has none.
  std::set<std::string> listed;
  for (const std::string& line : lines)
    if (StartsEntry(line)) listed.insert(tools::Upper(EntryName(line)));

  std::string text;
  bool dropping = false;  // the continuation lines of an entry that is dropped or rewritten
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (!StartsEntry(line)) {
      if (!dropping) text += raw[i];
      continue;
    }
    dropping = false;
    const std::string name = EntryName(line), key = tools::Upper(name);
    const ListedFile* file = fresh.contains(key) ? fresh[key] : nullptr;
    std::string head = raw[i];
    if (!file && by_old_name.contains(key) && !listed.contains(tools::Upper(by_old_name[key]->name))) {
      file = by_old_name[key];
      head = Renamed(line, file->name) + eol;
    }
    if (file) {
      if (written.insert(tools::Upper(file->name)).second) {
        if (choices.replace_descriptions && file->description_known) {
          text += layout.Entry(*file);
          dropping = true;
        } else {
          text += head;
        }
        continue;
      }
      dropping = true;  // a second entry of one file
      continue;
    }
    const bool pruned = choices.still_there && NamesAFile(name) && !choices.still_there(name);
    if (gone_names.contains(key) || pruned) {
      dropping = true;
      continue;
    }
    text += raw[i];
  }
  for (const ListedFile& file : files)
    if (written.insert(tools::Upper(file.name)).second) text += layout.Entry(file);
  if (eof_mark) text += '\x1a';

  if (!dos::ReplaceFile(list, text)) return dos::Failure{"cannot write " + list.string()};
  return {};
}

}  // namespace zipnav::process
