#include "tools/process/output.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>

#include "platform/dos/cp437.h"
#include "platform/dos/host_file.h"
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
  if (!o.error.empty()) parts.push_back("error: " + o.error);
  return parts;
}

}  // namespace

std::string Json(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c == '\n') {
      out += "\\n";
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else {
      const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
      bool valid = length > 0 && c < 0xF5 && i + length <= text.size();
      for (size_t k = 1; valid && k < length; ++k)
        valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
      if (valid) {
        out.append(text, i, length);
        i += length;
      } else {
        out += "\xEF\xBF\xBD";
        ++i;
      }
    }
  }
  return out + "\"";
}

std::string TextReport(const Outcome& o, const Options& options, TextForm form) {
  std::string out = o.path + ":";
  const std::vector<std::string> parts = Summary(o);
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "; " : " ") + parts[i];
  if (options.describe && !o.has_description)
    out += (parts.empty() ? " " : "; ") + std::string("no FILE_ID.DIZ");
  else if (parts.empty() && !options.describe)
    out += " unchanged";
  out += '\n';
  if (options.describe && o.has_description)
    for (const std::string& line : Lines(o.description)) out += "    " + Shown(line, form) + '\n';
  return out;
}

std::string JsonReport(const Outcome& o, const Options& options) {
  std::string out = "{\"path\":" + Json(o.path) + ",\"type\":" + Json(o.type);
  out += ",\"test\":" + (o.test.empty() ? std::string("null") : Json(o.test));
  if (options.describe) {
    std::string text;
    for (const std::string& line : Lines(o.description)) text += Cp437ToUtf8(line) + '\n';
    out += ",\"description\":" + (o.has_description ? Json(text) : std::string("null"));
  }
  out += ",\"actions\":[";
  for (size_t i = 0; i < o.actions.size(); ++i) out += (i ? "," : "") + Json(o.actions[i]);
  out += "]";
  if (o.result_path != o.path) out += ",\"result\":" + Json(o.result_path);
  out += ",\"error\":" + (o.error.empty() ? std::string("null") : Json(o.error));
  out += std::string(",\"ok\":") + (o.Failed() ? "false" : "true") + "}\n";
  return out;
}

namespace {

constexpr int kNameWidth = 12;
// Continuation lines start under the first line's description, marked with "|".
const std::string kContinuation = std::string(31, ' ') + "| ";

std::string Entry(const ListedFile& file) {
  char head[128];
  std::tm when {};
  localtime_r(&file.mtime, &when);
  char date[16];
  std::strftime(date, sizeof date, "%m-%d-%y", &when);
  std::snprintf(head, sizeof head, "%-*s %9llu %s  ", kNameWidth, file.name.c_str(),
                static_cast<unsigned long long>(file.size), date);
  std::string out = head;
  std::vector<std::string> lines = Lines(file.description);
  if (lines.empty()) lines.push_back("");
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    // A list line never carries a control byte (a BBS shows them as commands).
    for (char& c : line)
      if (IsControl(static_cast<unsigned char>(c))) c = ' ';
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += (i ? kContinuation : "") + line + "\r\n";
  }
  if (lines.size() == 1 && lines[0].empty()) out = std::string(head).substr(0, std::string(head).find_last_not_of(' ') + 1) + "\r\n";
  return out;
}

}  // namespace

dos::Result<void> UpdateFilesBbs(const std::filesystem::path& list,
                                 const std::vector<ListedFile>& files,
                                 const std::vector<std::string>& gone) {
  // The old list as a header (lines before the first entry) and entries by upper-case name.
  std::string header;
  std::vector<std::pair<std::string, std::string>> entries;
  {
    std::ifstream in(list, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const bool continuation = line.empty() || line[0] == ' ' || line[0] == '|';
      if (!continuation) {
        entries.emplace_back(tools::Upper(line.substr(0, line.find(' '))), "");
      } else if (entries.empty()) {
        header += line + "\r\n";
        continue;
      }
      entries.back().second += line + "\r\n";
    }
  }
  std::map<std::string, const ListedFile*> fresh;
  for (const std::string& name : gone) fresh[tools::Upper(name)] = nullptr;
  for (const ListedFile& file : files) fresh[tools::Upper(file.name)] = &file;
  std::string text = header;
  std::map<std::string, bool> written;
  for (auto& [name, entry] : entries) {
    const auto it = fresh.find(name);
    if (it == fresh.end()) {
      text += entry;
    } else if (it->second && !written[name]) {
      text += Entry(*it->second);
      written[name] = true;
    }
  }
  for (const auto& [name, file] : fresh)
    if (file && !written[name]) text += Entry(*file);

  if (!dos::ReplaceFile(list, text)) return dos::Failure{"cannot write " + list.string()};
  return {};
}

}  // namespace zipnav::process
