#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/dos/dos.h"
#include "platform/dos/machine_state.h"

extern char** environ;

namespace zipnav::dos {

namespace {

constexpr const char* kParams = "ZIPNAV_PARAMS";
constexpr const char* kProgram = "ZIPNAV_PROGRAM";

bool IsMzExecutable(const fs::path& host) {
  std::ifstream file(host, std::ios::binary);
  char magic[2] = {};
  file.read(magic, 2);
  return file.gcount() == 2 && ((magic[0] == 'M' && magic[1] == 'Z') || (magic[0] == 'Z' && magic[1] == 'M'));
}

std::vector<std::string> SplitAtBlanks(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

// The host environment with the machine state put in place of any the parent had.
std::vector<std::string> ChildEnvironment(const Config& config, std::string_view program,
                                          std::string_view params) {
  auto variables = StateVariables(config);
  variables.emplace_back(kParams, params);
  variables.emplace_back(kProgram, program);
  std::vector<std::string> env;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text = *entry;
    std::string_view name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const auto& variable : variables) replaced |= name == variable.first;
    if (!replaced) env.emplace_back(text);
  }
  for (const auto& [name, value] : variables) env.push_back(name + "=" + value);
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

Status ExecError(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP: return Status::kFileNotFound;
    case ENOEXEC: return Status::kInvalidFormat;
    default: return Status::kAccessDenied;
  }
}

}  // namespace

Status Machine::Exec(std::string_view program, std::string_view params, int* exit_code) {
  auto parsed = Parse(program);
  if (!parsed || parsed->parts.empty()) return Status::kFileNotFound;
  std::vector<DosPath> candidates;
  if (parsed->parts.back().find('.') == std::string::npos) {
    for (const char* ext : {".COM", ".EXE"}) {
      DosPath candidate = *parsed;
      candidate.parts.back() += ext;
      candidates.push_back(std::move(candidate));
    }
  } else {
    candidates.push_back(*parsed);
  }
  std::optional<fs::path> host;
  std::string dos_program;
  for (const auto& candidate : candidates) {
    if (candidate.parts.back().size() > 12) continue;
    auto found = ResolveParsed(candidate);
    struct stat st;
    if (found && stat(found->c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      host = found;
      dos_program = candidate.Text();
      break;
    }
  }
  if (!host) return Status::kFileNotFound;
  if (IsMzExecutable(*host)) return Status::kInvalidFormat;
  auto cwd = Resolve(CurrentDir());
  if (!cwd) return Status::kPathNotFound;

  std::vector<std::string> args = SplitAtBlanks(params);
  args.insert(args.begin(), host->string());
  std::vector<std::string> env = ChildEnvironment(config_, dos_program, params);
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  const std::string cwd_text = cwd->string();

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return Status::kAccessDenied;
  // As system() does: while the child runs, the keyboard's signals are for it alone.
  struct sigaction ignore {}, old_int {}, old_quit {}, old_pipe {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  sigaction(SIGPIPE, nullptr, &old_pipe);
  auto restore = [&] {
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
  };

  pid_t pid = fork();
  if (pid < 0) {
    close(report[0]);
    close(report[1]);
    restore();
    return Status::kAccessDenied;
  }
  if (pid == 0) {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(SIGINT, old_int.sa_handler == SIG_IGN ? &ignore : &standard, nullptr);
    sigaction(SIGQUIT, old_quit.sa_handler == SIG_IGN ? &ignore : &standard, nullptr);
    sigaction(SIGPIPE, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int error = 0;
    if (chdir(cwd_text.c_str()) == 0) execve(argv[0], argv.data(), envp.data());
    error = errno;
    ssize_t ignored = write(report[1], &error, sizeof error);
    (void)ignored;
    _exit(127);
  }
  close(report[1]);
  int child_error = 0;
  ssize_t got;
  do got = read(report[0], &child_error, sizeof child_error);
  while (got < 0 && errno == EINTR);
  close(report[0]);
  int wait_status = 0;
  while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  restore();
  if (got == sizeof child_error) return ExecError(child_error);
  if (exit_code) {
    *exit_code = WIFEXITED(wait_status)     ? WEXITSTATUS(wait_status)
                 : WIFSIGNALED(wait_status) ? 128 + WTERMSIG(wait_status)
                                            : -1;
  }
  return Status::kOk;
}

}  // namespace zipnav::dos
