#include "tools/toolcli/toolcli.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "platform/dos/machine_state.h"
#include "tools/toolcli/wildcard.h"

namespace zipnav::tools {

namespace {

char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

std::string DosForm(std::string typed) {
  std::replace(typed.begin(), typed.end(), '/', '\\');
  return typed;
}

bool IsHostFile(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

bool IsHostDirectory(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

std::filesystem::path Absolute(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute;
}

// The host path a typed name gives from a shell, or nothing inside the DOS machine.
std::optional<std::filesystem::path> HostForm(const std::string& typed) {
  if (!FromShell() || typed.empty()) return std::nullopt;
  return std::filesystem::path(typed);
}

}  // namespace

std::vector<std::string> Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t') {
      ++i;
      continue;
    }
    size_t end = text.find_first_of(" \t", i);
    if (end == std::string_view::npos) end = text.size();
    words.emplace_back(text.substr(i, end - i));
    i = end;
  }
  return words;
}

std::string ParameterText(int argc, char** argv) {
  std::vector<std::string> args = Arguments(argc, argv);
  // A stale value inherited from an earlier exec does not match our own words.
  if (const char* params = std::getenv("ZIPNAV_PARAMS"); params && SplitWords(params) == args)
    return params;
  std::string joined;
  for (const std::string& arg : args) {
    if (!joined.empty()) joined += ' ';
    joined += arg;
  }
  return joined;
}

bool IsUsageWord(std::string_view word) {
  return SameWord(word, "-h") || word == "-?" || SameWord(word, "--help") || word == "/?";
}

bool AsksForUsage(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& arg) { return IsUsageWord(arg); });
}

CommandLine SplitCommandLine(int argc, char** argv) {
  CommandLine line;
  for (std::string& arg : Arguments(argc, argv)) {
    if (arg.size() > 1 && arg[0] == '-') {
      line.options.insert(Lower(arg.substr(1)));
    } else if (!arg.empty()) {
      line.typed.push_back(arg);
      line.operands.push_back(DosForm(arg));
    }
  }
  return line;
}

std::optional<dos::Machine> OpenMachine(std::string_view tool) {
  // libzip turns every member's DOS time into a time_t with mktime, and with TZ unset glibc
  // looks at /etc/localtime again on each call; named, the same zone is read once.
  if (!std::getenv("TZ")) setenv("TZ", ":/etc/localtime", 0);
  dos::Result<dos::Machine> machine = dos::Machine::FromEnvironment();
  if (!machine) {
    std::printf("%.*s: %s\n", static_cast<int>(tool.size()), tool.data(), machine.message().c_str());
    return std::nullopt;
  }
  return std::move(*machine);
}

bool HoldsDriveRoot(const dos::Machine& dos, const std::filesystem::path& host) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(host, ec))) return false;
  fs::path entry = fs::weakly_canonical(host, ec);
  if (ec) return true;  // cannot tell: do not touch it
  for (const auto& [letter, root] : dos.config().drives) {
    fs::path drive_root = fs::weakly_canonical(root, ec);
    if (ec) continue;
    fs::path rest = drive_root.lexically_relative(entry);
    if (!rest.empty() && *rest.begin() != "..") return true;
  }
  return false;
}

std::optional<std::filesystem::path> FindTarget(const dos::Machine& dos, std::string typed) {
  if (auto host = HostForm(typed); host && IsHostDirectory(*host)) return Absolute(*host);
  std::string name = DosForm(std::move(typed));
  if (name.size() > 1 && name.ends_with('\\') && !name.ends_with(":\\")) name.pop_back();
  auto host = dos.Resolve(name);
  if (host && IsHostDirectory(*host)) return host;
  return std::nullopt;
}

bool NamesTarget(const dos::Machine& dos, const std::string& typed) {
  if (typed.empty()) return false;
  const char last = typed.back();
  return last == '\\' || last == '/' || last == ':' || FindTarget(dos, typed).has_value();
}

std::optional<std::filesystem::path> WorkingFolder(const dos::Machine& dos) {
  if (FromShell()) {
    std::error_code ec;
    std::filesystem::path here = std::filesystem::current_path(ec);
    if (!ec) return here;
  }
  return dos.Resolve(dos.CurrentDir());
}

std::string ShownPath(const dos::Machine& dos, const std::string& typed) {
  if (auto host = HostForm(typed)) {
    std::error_code ec;
    if (std::filesystem::exists(*host, ec)) return dos.DosPathOf(Absolute(*host)).value_or(typed);
    if (typed.find('/') != std::string::npos) return typed;  // a host path, as typed
  }
  return dos.FullPath(DosForm(typed)).value_or(typed);
}

std::optional<uint64_t> FreeBytes(const std::filesystem::path& dir) {
  struct statvfs info {};
  if (statvfs(dir.c_str(), &info) != 0) return std::nullopt;
  return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

bool RoomFor(uint64_t needed, const std::filesystem::path& dir) {
  const std::optional<uint64_t> free_bytes = FreeBytes(dir);
  if (!free_bytes || needed <= *free_bytes) return true;
  std::printf("Not enough disk space: %" PRIu64 " bytes needed, %" PRIu64 " free\n", needed, *free_bytes);
  return false;
}

bool HasWildcard(std::string_view path) { return LastPart(path).find_first_of("*?") != std::string::npos; }

std::string DirPart(std::string_view path) {
  size_t sep = path.find_last_of("\\:");
  return std::string(path.substr(0, sep == std::string_view::npos ? 0 : sep + 1));
}

std::string LastPart(std::string_view path) { return std::string(path.substr(DirPart(path).size())); }

std::string WithZipExtension(const std::string& name, bool from_shell) {
  const std::string last = LastPart(name);
  if (last.find('.') != std::string::npos) return name;
  const bool typed_lower = std::any_of(last.begin(), last.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  return name + (from_shell && typed_lower ? ".zip" : ".ZIP");
}

std::string Lower(std::string text) {
  for (char& c : text) c = LowerChar(c);
  return text;
}

void PrintTestSummary(int members, int damaged, int unchecked, int clashes) {
  if (damaged) std::printf(" error: %d of %d files damaged\n", damaged, members);
  else if (unchecked) std::printf(" warning: %d of %d files could not be checked\n", unchecked, members);
  else if (clashes) std::printf(" warning: %d of %d files would be lost on DOS\n", clashes, members);
  else std::printf(" %d files tested, all OK\n", members);
}

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerChar(a[i]) != LowerChar(b[i])) return false;
  return true;
}

bool FromShell() { return !dos::InheritedMachineState(); }

std::optional<std::filesystem::path> FindArchive(const dos::Machine& dos, const std::string& typed,
                                                 std::string_view default_ext) {
  const std::string last = LastPart(DosForm(typed));
  const bool no_extension = last.find('.') == std::string::npos;
  if (auto host = HostForm(typed)) {
    if (IsHostFile(*host)) return Absolute(*host);
    const std::string extensions[] = {std::string(default_ext), Lower(std::string(default_ext))};
    if (no_extension)
      for (const std::string& ext : extensions)
        if (IsHostFile(typed + ext)) return Absolute(typed + ext);
  }
  auto file = [&dos](const std::string& dos_name) -> std::optional<std::filesystem::path> {
    std::optional<std::filesystem::path> host = dos.Resolve(dos_name);
    if (host && IsHostFile(*host)) return host;
    return std::nullopt;
  };
  const std::string name = DosForm(typed);
  if (auto host = file(name)) return host;
  if (no_extension)
    if (auto host = file(name + std::string(default_ext))) return host;
  return std::nullopt;
}

dos::Result<ArchiverLine> ParseArchiverLine(const std::vector<std::string>& args, std::string_view commands,
                                            const std::set<std::string>& known_switches) {
  ArchiverLine line;
  for (const std::string& arg : args) {
    if (line.command == 0) {
      if (arg.size() != 1 || commands.find(LowerChar(arg[0])) == std::string_view::npos)
        return dos::Failure{""};
      line.command = LowerChar(arg[0]);
      continue;
    }
    const bool dash = arg.size() > 1 && arg[0] == '-';
    const bool slash = arg.size() > 1 && arg[0] == '/';
    std::error_code ec;
    if (slash && (!known_switches.count(Lower(arg.substr(1))) || std::filesystem::exists(arg, ec))) {
      line.operands.push_back(arg);
    } else if (dash || slash) {
      const std::string word = Lower(arg.substr(1));
      if (!known_switches.count(word)) return dos::Failure{"Unknown switch: " + arg};
      line.switches.insert(word);
    } else if (!arg.empty()) {
      line.operands.push_back(arg);
    }
  }
  if (line.operands.empty()) return dos::Failure{""};
  return line;
}

Destination SplitDestination(const dos::Machine& dos, const std::vector<std::string>& operands) {
  Destination destination;
  for (const std::string& operand : operands) {
    if (NamesTarget(dos, operand)) destination.target = operand;
    else destination.names.push_back(operand);
  }
  return destination;
}

std::optional<std::filesystem::path> TargetOf(const dos::Machine& dos, const Destination& destination) {
  std::optional<std::filesystem::path> target =
      destination.target ? FindTarget(dos, *destination.target) : WorkingFolder(dos);
  if (!target) std::printf("Target directory not found: %s\n", destination.target.value_or(".").c_str());
  return target;
}

bool Selected(std::string_view listed_name, const std::vector<std::string>& names) {
  if (names.empty()) return true;
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& name) { return MatchesPattern(listed_name, name); });
}

}  // namespace zipnav::tools
