#include "tools/toolcli/toolcli.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "platform/dos/machine_state.h"

namespace zipnav::tools {

namespace {

char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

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
      std::replace(arg.begin(), arg.end(), '/', '\\');
      line.operands.push_back(std::move(arg));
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

std::optional<std::filesystem::path> FindTarget(const dos::Machine& dos, std::string name) {
  if (name.size() > 1 && name.ends_with('\\') && !name.ends_with(":\\")) name.pop_back();
  auto host = dos.Resolve(name);
  std::error_code ec;
  if (host && std::filesystem::is_directory(*host, ec)) return host;
  return std::nullopt;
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

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerChar(a[i]) != LowerChar(b[i])) return false;
  return true;
}

std::optional<std::filesystem::path> FindArchive(const dos::Machine& dos, const std::string& name,
                                                 std::string_view default_ext) {
  namespace fs = std::filesystem;
  auto file = [&dos](const std::string& dos_name) -> std::optional<fs::path> {
    std::optional<fs::path> host = dos.Resolve(dos_name);
    std::error_code ec;
    if (host && fs::is_regular_file(*host, ec)) return host;
    return std::nullopt;
  };
  if (auto host = file(name)) return host;
  const std::string base = name.substr(name.find_last_of("\\:") + 1);
  if (base.find('.') == std::string::npos)
    if (auto host = file(name + std::string(default_ext))) return host;
  if (!dos::InheritedMachineState()) {
    std::error_code ec;
    if (fs::is_regular_file(name, ec)) return fs::absolute(name, ec);
  }
  return std::nullopt;
}

}  // namespace zipnav::tools
