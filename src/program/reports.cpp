#include "program/reports.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "platform/dos/names.h"
#include "program/paths.h"

namespace zipnav {

namespace {

// The scan reads this much of each line.
constexpr size_t kScannedLength = 79;

bool ReportHolds(const std::vector<std::string>& report, std::string_view word) {
  return std::any_of(report.begin(), report.end(), [&](const std::string& line) {
    return line.substr(0, kScannedLength).find(word) != std::string::npos;
  });
}

}  // namespace

std::vector<std::string> TextLines(std::string_view contents) {
  contents = contents.substr(0, contents.find('\x1A'));
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < contents.size()) {
    const size_t end = contents.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(contents.substr(start));
      break;
    }
    lines.emplace_back(contents.substr(start, end - start));
    start = end + 1;
    if (contents[end] == '\r' && start < contents.size() && contents[start] == '\n') ++start;
  }
  return lines;
}

std::string Cut(std::string_view text, size_t max) { return std::string(text.substr(0, max)); }

bool IsPrintable(uint8_t ch) { return ch >= 0x20 && ch != 0x7F; }

std::string IdLineFromText(std::string_view contents) {
  const std::vector<std::string> lines = TextLines(contents);
  std::string line = lines.empty() ? std::string() : Cut(lines.front(), kIdLineWidth);
  // A Tab or an escape sequence typed into the file by hand would reach every description
  // stamped with it.
  for (char& ch : line)
    if (!IsPrintable(static_cast<uint8_t>(ch))) ch = ' ';
  return line;
}

std::vector<std::string> ReportLines(const dos::Machine& dos) {
  std::vector<std::string> lines;
  const std::optional<std::filesystem::path> host = dos.Resolve(kWorkFile);
  if (!host) return lines;
  std::ifstream in(*host, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

bool ReportHasErrors(const std::vector<std::string>& report) { return ReportHolds(report, "error"); }

bool ReportHasWarnings(const std::vector<std::string>& report) {
  return ReportHolds(report, "warning");
}

bool ReportHasNameClashes(const std::vector<std::string>& report) {
  return ReportHolds(report, "warning: name clash");
}

bool ReportHasErrors(const dos::Machine& dos) { return ReportHasErrors(ReportLines(dos)); }

bool ReportSaysNotAZip(const std::vector<std::string>& report) {
  return std::any_of(report.begin(), report.end(), [](const std::string& line) {
    return line.starts_with("error: cannot read ") && line.ends_with(" (Not a zip archive)");
  });
}

std::vector<ListedMember> ListedMembers(const std::vector<std::string>& listing) {
  // "    Length  Method  Size  Ratio  Date  Time  CRC-32  Name": seven fields, two blanks,
  // the name as stored (blanks and all).
  std::vector<ListedMember> members;
  auto all_of = [](std::string_view text, auto test) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
      return test(static_cast<unsigned char>(c));
    });
  };
  // A size too wide for its column is printed in units of 1024 ("97656K").
  auto size = [&](std::string_view text) {
    if (!text.empty() && std::string_view("KMGTPE").find(text.back()) != std::string_view::npos)
      text.remove_suffix(1);
    return all_of(text, ::isdigit);
  };
  for (const std::string& line : listing) {
    std::vector<std::string_view> fields;
    size_t at = 0;
    while (fields.size() < 7) {
      const size_t start = line.find_first_not_of(' ', at);
      if (start == std::string::npos) break;
      at = std::min(line.find(' ', start), line.size());
      fields.push_back(std::string_view(line).substr(start, at - start));
    }
    if (fields.size() < 7 || !size(fields[0]) || !size(fields[2]) ||
        fields[6].size() != 8 || !all_of(fields[6], ::isxdigit) || line.compare(at, 2, "  ") != 0 ||
        at + 2 >= line.size())
      continue;
    members.push_back({line.substr(at + 2), std::string(fields[6]), std::string(fields[0])});
  }
  return members;
}

bool HasCaseTwins(const std::vector<ListedMember>& members) {
  std::set<std::string> files;
  std::map<std::string, std::string> folders;  // upper-case spelling -> the one seen first
  auto folder_clash = [&](const std::string& spelling) {
    const auto [it, added] = folders.emplace(dos::Upper(spelling), spelling);
    return !added && it->second != spelling;
  };
  for (const ListedMember& m : members) {
    std::string name = m.name;
    std::replace(name.begin(), name.end(), '\\', '/');
    const bool directory = name.ends_with('/');
    if (directory) name.pop_back();
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
      if (folder_clash(name.substr(0, slash))) return true;
    if (directory ? folder_clash(name) : !files.insert(dos::Upper(name)).second) return true;
  }
  return false;
}

std::vector<std::string> TestedMembers(const std::vector<std::string>& report) {
  // Each member has a line of its own: the outcome in a 7-character field after two blanks,
  // the name, and for a skipped or damaged one the reason in brackets.
  std::vector<std::string> names;
  for (const std::string& line : report) {
    const bool ok = line.starts_with("  OK     ");
    if (!ok && !line.starts_with("  SKIP   ") && !line.starts_with("  error  ")) continue;
    std::string name = line.substr(9);
    if (!ok) name = name.substr(0, name.rfind(" ("));
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace zipnav
