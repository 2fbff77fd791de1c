#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <thread>

#include "platform/dos/directory.h"
#include "platform/dos/dos.h"
#include "platform/dos/names.h"

namespace zipnav::dos {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char UpperDrive(char letter) {
  return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
}

bool HasDrive(std::string_view path) { return path.size() >= 2 && path[1] == ':'; }

std::vector<std::string> SplitDir(std::string_view dir) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= dir.size()) {
    size_t end = start;
    while (end < dir.size() && !IsSeparator(dir[end])) ++end;
    if (end > start) parts.emplace_back(dir.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Length of "\A\B" for the first count parts; the root is "\".
size_t DirLength(const std::vector<std::string>& parts, size_t count) {
  if (count == 0) return 1;
  size_t length = 0;
  for (size_t i = 0; i < count; ++i) length += 1 + parts[i].size();
  return length;
}

// The 11-character FCB form DOS matches masks on: base padded to 8, extension to 3, "*"
// filling the rest of its part with "?". Upper case is the caller's.
using Fcb = std::array<char, 11>;

Fcb FcbOf(std::string_view name) {
  std::string_view base = name, ext;
  if (name != "." && name != "..") {
    if (auto dot = name.find('.'); dot != std::string_view::npos) {
      base = name.substr(0, dot);
      ext = name.substr(dot + 1);
      ext = ext.substr(0, ext.find('.'));
    }
  }
  Fcb fcb;
  fcb.fill(' ');
  auto fill = [&fcb](std::string_view part, size_t at, size_t width) {
    for (size_t i = 0; i < part.size() && i < width; ++i) {
      if (part[i] == '*') {
        std::fill(fcb.begin() + at + i, fcb.begin() + at + width, '?');
        return;
      }
      fcb[at + i] = part[i];
    }
  };
  fill(base, 0, 8);
  fill(ext, 8, 3);
  return fcb;
}

bool FcbMatches(const Fcb& name, const Fcb& mask) {
  for (size_t i = 0; i < name.size(); ++i)
    if (mask[i] != '?' && mask[i] != name[i]) return false;
  return true;
}

std::optional<uint8_t> AttrOf(std::string_view host_name, const struct stat& st) {
  uint8_t attr;
  if (S_ISDIR(st.st_mode)) attr = kDirectory;
  else if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) attr = kArchive;
  else return std::nullopt;  // sockets, fifos, devices are not files to DOS
  if (!(st.st_mode & S_IWUSR) && !S_ISLNK(st.st_mode)) attr |= kReadOnly;
  if (!host_name.empty() && host_name[0] == '.' && host_name != "." && host_name != "..")
    attr |= kHidden;
  return attr;
}

uint64_t FileSize(const struct stat& st) {
  if (S_ISDIR(st.st_mode) || st.st_size < 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

// The entry a listing shows: links are followed; a dangling link shows as the link itself.
bool StatForListing(int dirfd, const char* name, struct stat& st) {
  if (fstatat(dirfd, name, &st, 0) == 0) return true;
  return fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// What one look at an entry's status gave: nothing (gone, or no file to DOS), or the
// fields of its DirEntry.
struct Looked {
  bool done = false;
  bool unreadable = false;  // there, but its status could not be read
  std::optional<uint8_t> attr;
  std::time_t mtime = 0;  // packed when offered: local time takes a lock threads would share
  uint64_t size = 0;
};

Looked LookAt(int dirfd, const std::string& host_name) {
  Looked looked;
  looked.done = true;
  struct stat st;
  if (!StatForListing(dirfd, host_name.c_str(), st)) {
    looked.unreadable = errno != ENOENT;  // one that has gone since the listing is no loss
    return looked;
  }
  looked.attr = AttrOf(host_name, st);
  looked.mtime = st.st_mtime;
  looked.size = FileSize(st);
  return looked;
}

Status FromErrno(int error, Status otherwise = Status::kAccessDenied) {
  switch (error) {
    case ENOENT: return Status::kFileNotFound;
    case ENOTDIR: return Status::kPathNotFound;
    case EXDEV: return Status::kNotSameDevice;
    default: return otherwise;
  }
}

}  // namespace

struct Snapshot::Directory {
  DIR* handle = nullptr;  // kept open: every status is read in the directory that was listed
  std::vector<NamedEntry> names;
  std::vector<std::optional<Fcb>> fcbs;  // of each DOS name once a mask was matched on it
  std::vector<Looked> looked;   // one per name
  std::array<Looked, 2> dots;   // "." and ".."
  bool in_part = false;         // see Snapshot::ReadInPart
  ~Directory() {
    if (handle) closedir(handle);
  }
};

namespace {

// An entry of a listing that a search with this mask and attribute offers its visitor.
bool Wanted(const NamedEntry& entry, std::optional<Fcb>& fcb, const Fcb& mask, uint8_t attr) {
  if (entry.dos.empty()) return false;
  if (!fcb) fcb = FcbOf(entry.dos);
  if (!FcbMatches(*fcb, mask)) return false;
  return entry.host[0] != '.' || (attr & kHidden);  // no stat for what is skipped
}

// An upload area of 100,000 files spends most of its listing in the kernel's look-ups of
// each entry, which run side by side well: the entries a search is about to offer are
// looked at ahead, a chunk at a time on several threads, then offered in order as before.
// A visitor that stops early leaves at most one chunk looked at for nothing. Gives the
// index up to which the entries from `from` on have been seen to.
size_t LookAheadInParallel(const std::vector<NamedEntry>& names,
                           std::vector<std::optional<Fcb>>& fcbs, std::vector<Looked>& looked,
                           const Fcb& mask, uint8_t attr, int dirfd, size_t from) {
  constexpr size_t kWorthThreads = 2048, kChunk = 8192, kMaxThreads = 8;
  std::vector<size_t> todo;
  size_t end = from;
  for (; end < names.size() && todo.size() < kChunk; ++end)
    if (!looked[end].done && Wanted(names[end], fcbs[end], mask, attr)) todo.push_back(end);
  if (todo.size() < kWorthThreads) return end;  // these few are looked at one by one
  const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMaxThreads);
  std::vector<std::thread> workers;
  for (size_t t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      for (size_t k = t; k < todo.size(); k += threads)
        looked[todo[k]] = LookAt(dirfd, names[todo[k]].host);
    });
  for (std::thread& worker : workers) worker.join();
  return end;
}

}  // namespace

Snapshot::Snapshot() = default;
Snapshot::~Snapshot() = default;

bool Snapshot::ReadInPart() const {
  return std::any_of(dirs_.begin(), dirs_.end(),
                     [](const auto& dir) { return dir.second->in_part; });
}

Machine::Machine(Config config) : config_(std::move(config)) {}

std::string Machine::DosPath::Text() const {
  std::string text{drive, ':'};
  if (parts.empty()) return text + "\\";
  for (const auto& part : parts) text += "\\" + part;
  return text;
}

std::string Machine::GetEnv(std::string_view name) const {
  std::string upper = DosUpper(name);
  if (upper == "PATH") return config_.path;
  if (upper == "COMSPEC") return config_.comspec;
  return {};
}

bool Machine::DriveExists(char letter) const { return config_.drives.count(UpperDrive(letter)) > 0; }

bool Machine::SelectDrive(char letter) {
  if (!DriveExists(letter)) return false;
  config_.current_drive = UpperDrive(letter);
  return true;
}

std::string Machine::CurrentDir(char drive) const {
  drive = drive ? UpperDrive(drive) : config_.current_drive;
  DosPath path{drive, {}};
  if (auto it = config_.current_dirs.find(drive); it != config_.current_dirs.end())
    path.parts = SplitDir(it->second);
  return path.Text();
}

std::optional<Machine::DosPath> Machine::Parse(std::string_view text) const {
  DosPath path{config_.current_drive, {}};
  if (HasDrive(text)) {
    path.drive = UpperDrive(text[0]);
    text.remove_prefix(2);
  }
  if (!DriveExists(path.drive)) return std::nullopt;
  if (text.empty() || !IsSeparator(text[0])) {
    if (auto it = config_.current_dirs.find(path.drive); it != config_.current_dirs.end())
      path.parts = SplitDir(it->second);
  }
  for (std::string& piece : SplitDir(text)) {
    if (piece == ".") continue;
    if (piece == "..") {
      if (path.parts.empty()) return std::nullopt;
      path.parts.pop_back();
      continue;
    }
    std::string name = DosUpper(piece);
    if (name.size() > 1 && name.back() == '.' && name.find('.') == name.size() - 1)
      name.pop_back();  // "NAME." is NAME
    if (!IsValidDosName(name)) return std::nullopt;
    path.parts.push_back(std::move(name));
  }
  if (!path.parts.empty() && DirLength(path.parts, path.parts.size() - 1) > kMaxDirLength)
    return std::nullopt;
  return path;
}

std::optional<std::string> Machine::FullPath(std::string_view path) const {
  auto parsed = Parse(path);
  if (!parsed) return std::nullopt;
  return parsed->Text();
}

std::optional<fs::path> Machine::ResolveParsed(const DosPath& path, bool* is_dir) const {
  fs::path host = config_.drives.at(path.drive);
  for (const auto& part : path.parts) {
    if (IsDeviceName(part)) return std::nullopt;
    auto name = FindHostName(host, part);
    if (!name) return std::nullopt;
    host /= *name;
  }
  struct stat st;
  const bool found = stat(host.c_str(), &st) == 0;
  if (found && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return std::nullopt;
  if (is_dir) *is_dir = found && S_ISDIR(st.st_mode);
  return host;
}

std::optional<fs::path> Machine::HostDirOf(const DosPath& path) const {
  bool is_dir = false;
  auto host = ResolveParsed(path, &is_dir);
  if (!host || !is_dir) return std::nullopt;
  return host;
}

Snapshot::Directory* Machine::DirectoryOf(const DosPath& dir, Snapshot& snapshot) const {
  const std::string key = dir.Text();
  if (auto it = snapshot.dirs_.find(key); it != snapshot.dirs_.end()) return it->second.get();
  auto host_dir = HostDirOf(dir);
  if (!host_dir) return nullptr;
  auto listing = std::make_unique<Snapshot::Directory>();
  listing->handle = opendir(host_dir->c_str());
  if (!listing->handle) return nullptr;
  bool whole = true;
  listing->names = ReadDirectoryNames(listing->handle, &whole);
  listing->in_part = !whole || std::any_of(listing->names.begin(), listing->names.end(),
                                           [](const NamedEntry& e) { return e.dos.empty(); });
  listing->fcbs.resize(listing->names.size());
  listing->looked.resize(listing->names.size());
  return (snapshot.dirs_[key] = std::move(listing)).get();
}

std::optional<fs::path> Machine::Resolve(std::string_view path) const {
  auto parsed = Parse(path);
  if (!parsed) return std::nullopt;
  return ResolveParsed(*parsed);
}

std::optional<fs::path> Machine::ResolveForCreate(std::string_view path) const {
  auto parsed = Parse(path);
  if (!parsed || parsed->parts.empty() || IsDeviceName(parsed->parts.back())) return std::nullopt;
  std::string name = parsed->parts.back();
  parsed->parts.pop_back();
  auto parent = HostDirOf(*parsed);
  if (!parent) return std::nullopt;
  if (auto existing = FindHostName(*parent, name)) return *parent / *existing;
  return *parent / HostNameOf(name);
}

std::optional<std::string> Machine::DosPathOf(const fs::path& host) const {
  std::error_code ec;
  const fs::path target = fs::weakly_canonical(fs::absolute(host, ec), ec);
  if (ec) return std::nullopt;
  std::optional<char> best;
  fs::path best_root;
  size_t best_depth = 0;
  for (const auto& [letter, root] : config_.drives) {
    fs::path canonical_root = fs::weakly_canonical(root, ec);
    if (ec) continue;
    auto [root_end, target_it] = std::mismatch(canonical_root.begin(), canonical_root.end(),
                                               target.begin(), target.end());
    // A trailing separator of the root shows as one empty component.
    if (root_end != canonical_root.end() && !(std::next(root_end) == canonical_root.end() &&
                                              root_end->empty()))
      continue;
    size_t depth = std::distance(canonical_root.begin(), canonical_root.end());
    if (!best || depth > best_depth) {
      best = letter;
      best_root = canonical_root;
      best_depth = depth;
    }
  }
  if (!best) return std::nullopt;
  DosPath path{*best, {}};
  fs::path dir = best_root;
  for (const auto& component : target.lexically_relative(best_root)) {
    if (component == "." || component.empty()) continue;
    auto name = FindDosName(dir, component.string());
    if (!name) return std::nullopt;
    path.parts.push_back(std::move(*name));
    dir /= component;
  }
  if (!path.parts.empty() && DirLength(path.parts, path.parts.size() - 1) > kMaxDirLength)
    return std::nullopt;
  return path.Text();
}

bool Machine::IsDevice(std::string_view path) const {
  auto parsed = Parse(path);
  return parsed && !parsed->parts.empty() && IsDeviceName(parsed->parts.back());
}

Status Machine::ChangeDir(std::string_view path) {
  auto parsed = Parse(path);
  if (!parsed || DirLength(parsed->parts, parsed->parts.size()) > kMaxDirLength ||
      !HostDirOf(*parsed))
    return Status::kPathNotFound;
  std::string dir = parsed->Text().substr(2);
  config_.current_dirs[parsed->drive] = dir;
  if (HasDrive(path)) config_.current_drive = parsed->drive;
  return Status::kOk;
}

Status Machine::FindFiles(std::string_view filespec, uint8_t attr, const Visitor& visit) const {
  Snapshot snapshot;
  return FindFiles(filespec, attr, visit, snapshot);
}

Status Machine::FindFiles(std::string_view filespec, uint8_t attr, const Visitor& visit,
                          Snapshot& snapshot) const {
  size_t split = filespec.size();
  while (split > 0 && !IsSeparator(filespec[split - 1]) && !(split == 2 && filespec[1] == ':'))
    --split;
  const Fcb mask = FcbOf(DosUpper(filespec.substr(split)));
  std::string_view dir_text = filespec.substr(0, split);
  std::string dir_spec(dir_text);
  if (dir_spec.empty() || (dir_spec.size() == 2 && dir_spec[1] == ':')) dir_spec += ".";
  auto dir = Parse(dir_spec);
  if (!dir) return Status::kPathNotFound;
  Snapshot::Directory* listing = DirectoryOf(*dir, snapshot);
  if (!listing) return Status::kPathNotFound;
  const int dirfd = ::dirfd(listing->handle);

  bool visited = false;
  bool go_on = true;
  auto offer = [&](const std::string& dos, const std::string& host_name, Looked& looked) {
    if (!looked.done) looked = LookAt(dirfd, host_name);
    if (looked.unreadable) listing->in_part = true;
    if (!looked.attr) return;
    if ((*looked.attr & kDirectory) && !(attr & kDirectory)) return;
    if ((*looked.attr & kHidden) && !(attr & kHidden)) return;
    visited = true;
    go_on = visit(DirEntry{dos, *looked.attr, PackDosTime(looked.mtime), looked.size, host_name});
  };
  if (!dir->parts.empty() && (attr & kDirectory)) {
    static const std::string kDots[] = {".", ".."};
    for (size_t i = 0; i < 2; ++i)
      if (go_on && FcbMatches(FcbOf(kDots[i]), mask)) offer(kDots[i], kDots[i], listing->dots[i]);
  }
  size_t looked_ahead_to = 0;
  for (size_t i = 0; i < listing->names.size() && go_on; ++i) {
    if (!Wanted(listing->names[i], listing->fcbs[i], mask, attr)) continue;
    if (i >= looked_ahead_to && !listing->looked[i].done)
      looked_ahead_to = LookAheadInParallel(listing->names, listing->fcbs, listing->looked, mask,
                                            attr, dirfd, i);
    offer(listing->names[i].dos, listing->names[i].host, listing->looked[i]);
  }
  return visited ? Status::kOk : Status::kNoMoreFiles;
}

Status Machine::GetAttr(std::string_view path, uint8_t& attr) const {
  auto parsed = Parse(path);
  if (!parsed) return Status::kPathNotFound;
  if (parsed->parts.empty()) {
    attr = kDirectory;
    return HostDirOf(*parsed) ? Status::kOk : Status::kPathNotFound;
  }
  auto host = ResolveParsed(*parsed);
  struct stat st;
  if (host && (stat(host->c_str(), &st) == 0 ||
               (lstat(host->c_str(), &st) == 0 && S_ISLNK(st.st_mode)))) {
    if (auto found = AttrOf(host->filename().string(), st)) {
      attr = *found;
      return Status::kOk;
    }
    return Status::kFileNotFound;
  }
  parsed->parts.pop_back();
  return HostDirOf(*parsed) ? Status::kFileNotFound : Status::kPathNotFound;
}

Status Machine::MakeDir(std::string_view path) {
  auto parsed = Parse(path);
  if (!parsed || DirLength(parsed->parts, parsed->parts.size()) > kMaxDirLength)
    return Status::kPathNotFound;
  if (parsed->parts.empty() || IsDeviceName(parsed->parts.back())) return Status::kAccessDenied;
  std::string name = parsed->parts.back();
  parsed->parts.pop_back();
  auto parent = HostDirOf(*parsed);
  if (!parent) return Status::kPathNotFound;
  if (FindHostName(*parent, name)) return Status::kAccessDenied;
  if (mkdir((*parent / HostNameOf(name)).c_str(), 0777) != 0) return FromErrno(errno);
  return Status::kOk;
}

Status Machine::RemoveDir(std::string_view path) {
  auto parsed = Parse(path);
  if (!parsed) return Status::kPathNotFound;
  if (parsed->parts.empty()) return Status::kAccessDenied;
  if (CurrentDir(parsed->drive) == parsed->Text()) return Status::kAccessDenied;
  auto host = ResolveParsed(*parsed);
  struct stat st;
  if (!host || lstat(host->c_str(), &st) != 0) return Status::kPathNotFound;
  if (S_ISLNK(st.st_mode)) {
    struct stat target;
    if (stat(host->c_str(), &target) != 0 || !S_ISDIR(target.st_mode)) return Status::kPathNotFound;
    return unlink(host->c_str()) == 0 ? Status::kOk : FromErrno(errno);
  }
  if (!S_ISDIR(st.st_mode)) return Status::kPathNotFound;
  if (rmdir(host->c_str()) != 0) return errno == ENOENT ? Status::kPathNotFound : Status::kAccessDenied;
  return Status::kOk;
}

Status Machine::Erase(std::string_view path) {
  auto parsed = Parse(path);
  if (!parsed) return Status::kPathNotFound;
  if (parsed->parts.empty() || IsDeviceName(parsed->parts.back())) return Status::kAccessDenied;
  auto host = ResolveParsed(*parsed);
  struct stat st;
  if (!host || lstat(host->c_str(), &st) != 0) {
    parsed->parts.pop_back();
    return HostDirOf(*parsed) ? Status::kFileNotFound : Status::kPathNotFound;
  }
  if (S_ISDIR(st.st_mode)) return Status::kAccessDenied;
  if (!S_ISLNK(st.st_mode)) {
    if (!S_ISREG(st.st_mode)) return Status::kFileNotFound;
    if (!(st.st_mode & S_IWUSR)) return Status::kAccessDenied;
  }
  return unlink(host->c_str()) == 0 ? Status::kOk : FromErrno(errno);
}

Status Machine::Rename(std::string_view from, std::string_view to) {
  auto source = Parse(from);
  auto target = Parse(to);
  if (!source || !target) return Status::kPathNotFound;
  if (source->drive != target->drive) return Status::kNotSameDevice;
  if (source->parts.empty() || target->parts.empty() || IsDeviceName(source->parts.back()) ||
      IsDeviceName(target->parts.back()))
    return Status::kAccessDenied;
  auto source_host = ResolveParsed(*source);
  struct stat st;
  if (!source_host || lstat(source_host->c_str(), &st) != 0) {
    source->parts.pop_back();
    return HostDirOf(*source) ? Status::kFileNotFound : Status::kPathNotFound;
  }
  struct stat followed;
  bool is_dir = stat(source_host->c_str(), &followed) == 0 && S_ISDIR(followed.st_mode);
  if (is_dir && DirLength(target->parts, target->parts.size()) > kMaxDirLength)
    return Status::kPathNotFound;
  std::string name = target->parts.back();
  target->parts.pop_back();
  auto parent = HostDirOf(*target);
  if (!parent) return Status::kPathNotFound;
  if (FindHostName(*parent, name)) return Status::kAccessDenied;
  const fs::path destination = *parent / HostNameOf(name);
  if (renameat2(AT_FDCWD, source_host->c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0)
    return Status::kOk;
  if (errno != EINVAL && errno != ENOSYS) return FromErrno(errno);
  // A file system without RENAME_NOREPLACE: the look-up above already found no such name.
  if (rename(source_host->c_str(), destination.c_str()) != 0) return FromErrno(errno);
  return Status::kOk;
}

int64_t Machine::FreeSpace(char drive) const {
  drive = drive ? UpperDrive(drive) : config_.current_drive;
  auto it = config_.drives.find(drive);
  if (it == config_.drives.end()) return -1;
  struct statvfs info;
  if (statvfs(it->second.c_str(), &info) != 0) return -1;
  const unsigned long long bytes =
      static_cast<unsigned long long>(info.f_bavail) * static_cast<unsigned long long>(info.f_frsize);
  return bytes > static_cast<unsigned long long>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(bytes);
}

bool MatchesMask(std::string_view name, std::string_view mask) {
  return FcbMatches(FcbOf(DosUpper(name)), FcbOf(DosUpper(mask)));
}

uint32_t PackDosTime(std::time_t t) {
  struct tm local;
  if (!localtime_r(&t, &local) || local.tm_year < 80) return (1u << 5 | 1u) << 16;  // 1980-01-01
  if (local.tm_year > 207) return ((127u << 9 | 12u << 5 | 31u) << 16) | (23u << 11 | 59u << 5 | 29u);
  const uint32_t date = static_cast<uint32_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  const uint32_t time = static_cast<uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  return date << 16 | time;
}

}  // namespace zipnav::dos
