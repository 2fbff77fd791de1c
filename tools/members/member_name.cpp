#include "tools/members/member_name.h"

#include <dirent.h>
#include <unistd.h>

#include "platform/dos/cp437.h"
#include "platform/dos/host_file.h"

namespace zipnav::members {

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t extra = 0;
    if (c < 0x80) extra = 0;
    else if ((c & 0xE0) == 0xC0 && c >= 0xC2) extra = 1;
    else if ((c & 0xF0) == 0xE0) extra = 2;
    else if ((c & 0xF8) == 0xF0 && c <= 0xF4) extra = 3;
    else return false;
    if (text.size() - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

std::string Visible(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x20 || c == 0x7F) {
      AppendUtf8(out, Cp437ToUnicode(c));
    } else if (c == 0xC2 && i + 1 < utf8.size() &&
               static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      out += '?';  // U+0080..U+009F, which a terminal may take as a control
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string HostText(std::string_view stored, bool utf8) {
  return utf8 && IsValidUtf8(stored) ? Visible(stored) : Cp437ToUtf8(stored);
}

dos::Result<std::vector<std::string>> MemberParts(std::string_view host_name) {
  if (host_name.empty()) return dos::Failure{"empty name"};
  if (host_name.front() == '/' || host_name.front() == '\\') return dos::Failure{"absolute name"};
  // "C:NAME" and "C:\NAME" name a drive; a ":" anywhere else is only a character.
  if (host_name.size() >= 2 && host_name[1] == ':') return dos::Failure{"drive or device in name"};
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= host_name.size(); ++i) {
    if (i < host_name.size() && host_name[i] != '/' && host_name[i] != '\\') continue;
    std::string_view part = host_name.substr(start, i - start);
    start = i + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return dos::Failure{"\"..\" in name"};
    if (part.find('\0') != std::string_view::npos) return dos::Failure{"NUL in name"};
    parts.push_back(Visible(part));
  }
  if (parts.empty()) return dos::Failure{"empty name"};
  return parts;
}

dos::Result<std::vector<std::string>> HostParts(std::string_view raw,
                                                              bool utf8_names) {
  if (raw.find('\0') != std::string_view::npos) return dos::Failure{"NUL in name"};
  return MemberParts(HostText(raw, utf8_names));
}

namespace {

std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return folded;
}

// Calls visit with the name of every entry of dir_fd, from the top.
template <class Visit>
void ForEachEntry(int dir_fd, Visit visit) {
  dos::HostFile copy(dup(dir_fd));
  if (!copy) return;
  DIR* dir = fdopendir(copy.get());
  if (!dir) return;
  copy.release();  // the stream owns it now: closedir closes it
  // The copy shares its reading position with dir_fd: start from the top every time.
  rewinddir(dir);
  while (dirent* entry = readdir(dir))
    if (!visit(std::string_view(entry->d_name))) break;
  closedir(dir);
}

}  // namespace

std::string EntryAnswering(int dir_fd, const std::string& name) {
  const std::string folded = Folded(name);
  std::string found = name;
  ForEachEntry(dir_fd, [&](std::string_view entry) {
    if (entry == name) {
      found = name;
      return false;
    }
    if (entry.size() == name.size() && Folded(entry) == folded) found = entry;
    return true;
  });
  return found;
}

FolderNames::Folder& FolderNames::Read(int dir_fd, const std::string& folder) {
  const auto [at, added] = folders_.try_emplace(folder);
  Folder& known = at->second;  // a lambda takes no structured binding in C++20
  if (added)
    ForEachEntry(dir_fd, [&](std::string_view entry) {
      known.names.emplace(entry);
      known.by_folded[Folded(entry)].emplace_back(entry);
      return true;
    });
  return known;
}

std::string FolderNames::Answering(int dir_fd, const std::string& folder, const std::string& name) {
  const Folder& known = Read(dir_fd, folder);
  if (known.names.count(name)) return name;
  const auto twin = known.by_folded.find(Folded(name));
  return twin == known.by_folded.end() || twin->second.empty() ? name : twin->second.front();
}

bool FolderNames::Holds(const std::string& folder, const std::string& name) const {
  const auto known = folders_.find(folder);
  return known != folders_.end() && known->second.names.count(name);
}

void FolderNames::Added(const std::string& folder, const std::string& name) {
  const auto known = folders_.find(folder);
  if (known == folders_.end()) return;  // read when first asked
  if (known->second.names.insert(name).second) known->second.by_folded[Folded(name)].push_back(name);
}

void FolderNames::Removed(const std::string& folder, const std::string& name) {
  const auto known = folders_.find(folder);
  if (known == folders_.end()) return;
  if (known->second.names.erase(name) == 0) return;
  std::vector<std::string>& spellings = known->second.by_folded[Folded(name)];
  std::erase(spellings, name);
}

}  // namespace zipnav::members
