// COMMAND: the command interpreter. "/C line" runs one line and ends: the built-ins ERASE and
// DEL, or a program, with the line's redirections applied.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/host_file.h"
#include "platform/dos/work_names.h"
#include "tools/command/line_parser.h"
#include "tools/toolcli/toolcli.h"

namespace zipnav::command {
namespace {

using tools::SameWord;

constexpr std::string_view kUsage =
    "Usage: command /C line\n"
    "Runs one command line and ends.\n"
    "  ERASE or DEL filespec...   deletes files (wildcards allowed)\n"
    "  program [parameters]       runs a program (.COM and .EXE are tried)\n"
    "  > file, >> file, < file    redirect output, append output, take input (NUL allowed)\n";

void Say(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

// The line after "/C" (either case, blank after it optional); nullopt without the switch.
std::optional<std::string_view> LineAfterSwitch(std::string_view params) {
  size_t start = params.find_first_not_of(" \t");
  if (start == std::string_view::npos) return std::nullopt;
  params.remove_prefix(start);
  if (params.size() < 2 || params[0] != '/' || (params[1] != 'C' && params[1] != 'c'))
    return std::nullopt;
  return params.substr(2);
}

size_t NameStart(std::string_view path) {
  size_t sep = path.find_last_of("\\:");
  return sep == std::string_view::npos ? 0 : sep + 1;
}

bool IsPlainFile(const dos::Machine& dos, std::string_view path) {
  uint8_t attr = 0;
  return dos.GetAttr(path, attr) == dos::Status::kOk &&
         (attr & (dos::kDirectory | dos::kVolumeLabel)) == 0;
}

int EraseFiles(dos::Machine& dos, const std::vector<std::string>& args) {
  bool failed = false, any_spec = false;
  for (const std::string& filespec : args) {
    if (SameWord(filespec, "/P")) continue;  // we never ask, so there is nothing to confirm
    if (filespec.starts_with('/')) {
      Say("Invalid switch - " + filespec);
      return 1;
    }
    any_spec = true;
    std::string mask = filespec;
    uint8_t attr = 0;
    if (dos.GetAttr(filespec, attr) == dos::Status::kOk && (attr & dos::kDirectory))
      mask += filespec.ends_with('\\') ? "*.*" : "\\*.*";
    std::string dir = mask.substr(0, NameStart(mask));
    std::vector<std::string> names;
    dos.FindFiles(mask, 0, [&](const dos::DirEntry& entry) {
      if (!(entry.attr & (dos::kDirectory | dos::kVolumeLabel))) names.push_back(entry.name);
      return true;
    });
    if (names.empty()) {
      Say("File not found - " + filespec);
      failed = true;
    }
    for (const std::string& name : names) {
      if (dos.Erase(dir + name) != dos::Status::kOk) {
        Say("Access denied - " + dir + name);
        failed = true;
      }
    }
  }
  if (!any_spec) {
    Say("Required parameter missing");
    return 1;
  }
  return failed ? 1 : 0;
}

// The program a first word names, found as DOS finds it: with an extension only .COM or
// .EXE; without one .COM before .EXE; a bare name in the current directory, then along PATH.
std::optional<std::string> FindProgram(const dos::Machine& dos, const std::string& word) {
  std::string_view name = std::string_view(word).substr(NameStart(word));
  std::vector<std::string> candidates;
  if (size_t dot = name.rfind('.'); dot != std::string_view::npos) {
    std::string_view ext = name.substr(dot + 1);
    if (!SameWord(ext, "COM") && !SameWord(ext, "EXE")) return std::nullopt;
    candidates = {word};
  } else {
    candidates = {word + ".COM", word + ".EXE"};
  }
  std::vector<std::string> dirs = {""};
  if (NameStart(word) == 0) {
    std::string path = dos.GetEnv("PATH");
    for (size_t start = 0; start <= path.size();) {
      size_t end = path.find(';', start);
      if (end == std::string::npos) end = path.size();
      std::string dir = path.substr(start, end - start);
      if (!dir.empty()) dirs.push_back(dir.ends_with('\\') ? dir : dir + '\\');
      start = end + 1;
    }
  }
  for (const std::string& dir : dirs)
    for (const std::string& candidate : candidates)
      if (IsPlainFile(dos, dir + candidate)) return dir + candidate;
  return std::nullopt;
}

// A capture into one of the program's work files. ">" first erases whatever stands at the
// name, in every case spelling (a link, a FIFO, a directory and all in it), and makes the
// file anew; ">>" appends only to a plain file there, made anew in place of anything else.
// Neither ever writes through a link: another entry planted in between makes it fail.
int OpenWorkFile(const dos::Machine& dos, const std::string& path, bool append) {
  std::optional<std::filesystem::path> host = dos.ResolveForCreate(path);
  if (append && host) {
    if (dos::HostFile file = dos::OpenPlainFile(*host, O_WRONLY | O_APPEND)) return file.release();
  }
  for (int spellings = 0; host && std::filesystem::exists(std::filesystem::symlink_status(*host));
       host = dos.ResolveForCreate(path)) {
    if (++spellings > 64 || !dos::RemoveEntry(*host)) return -1;
  }
  if (!host) return -1;
  return dos::OpenPlainFile(*host, O_WRONLY | O_CREAT | O_EXCL).release();
}

// Points fd (0 or 1) at a redirection target. CON keeps the terminal; the other devices
// are the null device. Any other target is opened as a shell opens it (a link is followed),
// but for the program's work files.
bool Redirect(const dos::Machine& dos, const std::string& path, int fd, bool append) {
  int host_fd = -1;
  if (dos.IsDevice(path)) {
    std::string_view device = std::string_view(path).substr(NameStart(path));
    if (SameWord(device.substr(0, device.find('.')), "CON")) return true;
    host_fd = open("/dev/null", (fd == 0 ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
  } else if (fd == 0) {
    auto host = dos.Resolve(path);
    if (!host || (host_fd = open(host->c_str(), O_RDONLY | O_CLOEXEC)) < 0) {
      Say("File not found - " + path);
      return false;
    }
  } else if (dos::IsWorkFile(dos, path)) {
    if ((host_fd = OpenWorkFile(dos, path, append)) < 0) {
      Say("File creation error - " + path);
      return false;
    }
  } else {
    auto host = dos.ResolveForCreate(path);
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    if (!host || (host_fd = open(host->c_str(), flags, 0666)) < 0) {
      Say("File creation error - " + path);
      return false;
    }
  }
  if (host_fd < 0) return false;
  // The target moves onto fd, which the program is run with (dup2 clears close-on-exec
  // there); its first descriptor goes, and would not have passed an exec either.
  const dos::HostFile target(host_fd);
  if (dup2(target.get(), fd) < 0) {
    Say("Cannot redirect - " + path);
    return false;
  }
  return true;
}

int RunLine(dos::Machine& dos, std::string_view line) {
  const dos::Result<ParsedLine> parsed_or_error = ParseLine(line);
  if (!parsed_or_error) {
    Say(parsed_or_error.message());
    return 1;
  }
  const ParsedLine& parsed = *parsed_or_error;
  if (parsed.words.empty()) return 0;
  const std::string& first = parsed.words.front();
  std::vector<std::string> args(parsed.words.begin() + 1, parsed.words.end());
  bool builtin_erase = SameWord(first, "ERASE") || SameWord(first, "DEL");
  std::optional<std::string> program;
  if (!builtin_erase && !(program = FindProgram(dos, first))) {
    Say("Bad command or file name");
    return 1;
  }
  if (!parsed.input.empty() && !Redirect(dos, parsed.input, 0, false)) return 1;
  if (!parsed.output.empty() && !Redirect(dos, parsed.output, 1, parsed.append)) return 1;
  if (builtin_erase) return EraseFiles(dos, args);

  std::string params;
  for (const std::string& arg : args) params += (params.empty() ? "" : " ") + arg;
  std::fflush(stdout);
  // The line ends with its program, so the program takes this process's place: its exit
  // code is the line's, and it starts sooner than a child would.
  switch (dos.Replace(*program, params)) {
    case dos::Status::kInvalidFormat:
      Say("Cannot run a DOS program here: " + *program);
      return 1;
    default:
      Say("Bad command or file name");
      return 1;
  }
}

int Main(int argc, char** argv) {
  std::vector<std::string> args = tools::Arguments(argc, argv);
  if (!args.empty() && tools::IsUsageWord(args[0])) {  // later words belong to the line
    std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
    return 0;
  }
  std::string params = tools::ParameterText(argc, argv);
  std::optional<std::string_view> line = LineAfterSwitch(params);
  if (!line) {
    std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
    return 1;
  }
  std::optional<dos::Machine> dos = tools::OpenMachine("command");
  if (!dos) return 1;
  return RunLine(*dos, *line);
}

}  // namespace
}  // namespace zipnav::command

int main(int argc, char** argv) { return zipnav::command::Main(argc, argv); }
