#include "tools/toolcli/toolcli.h"

#include <cstdio>
#include <cstdlib>

#include "platform/dos/machine_state.h"

namespace zipnav::tools {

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

bool AsksForUsage(const std::vector<std::string>& args) {
  for (const std::string& arg : args)
    if (arg == "-h" || arg == "--help" || arg == "/?") return true;
  return false;
}

std::optional<dos::Machine> OpenMachine(std::string_view tool) {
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

bool HasWildcard(std::string_view path) {
  return path.substr(DirPart(path).size()).find_first_of("*?") != std::string_view::npos;
}

std::string DirPart(std::string_view path) {
  size_t sep = path.find_last_of("\\:");
  return std::string(path.substr(0, sep == std::string_view::npos ? 0 : sep + 1));
}

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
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
