#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/dos/dos.h"
#include "platform/dos/host_file.h"
#include "platform/dos/machine_state.h"
#include "platform/dos/process_group.h"

extern char** environ;

namespace zipnav::dos {

namespace {

constexpr const char* kParams = "ZIPNAV_PARAMS";
constexpr const char* kProgram = "ZIPNAV_PROGRAM";
constexpr const char* kProgressFd = "ZIPNAV_PROGRESS_FD";

// Read with a plain descriptor: a stream would set up the C++ locale in every tool's start.
bool IsMzExecutable(const fs::path& host) {
  const HostFile file(open(host.c_str(), O_RDONLY | O_CLOEXEC));
  char magic[2] = {};
  return file && pread(file.get(), magic, 2, 0) == 2 &&
         ((magic[0] == 'M' && magic[1] == 'Z') || (magic[0] == 'Z' && magic[1] == 'M'));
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

// What a child's environment holds beyond the parent's: the machine state, its parameter
// text and program. progress_fd: the descriptor a watched child reports on; -1 passes on
// what we inherited.
std::vector<std::pair<std::string, std::string>> ChildVariables(const Config& config,
                                                                std::string_view program,
                                                                std::string_view params,
                                                                int progress_fd) {
  auto variables = StateVariables(config);
  variables.emplace_back(kParams, params);
  variables.emplace_back(kProgram, program);
  if (progress_fd >= 0) variables.emplace_back(kProgressFd, std::to_string(progress_fd));
  return variables;
}

// The host environment with the child's variables put in place of any the parent had.
std::vector<std::string> ChildEnvironment(const Config& config, std::string_view program,
                                          std::string_view params, int progress_fd) {
  const auto variables = ChildVariables(config, program, params, progress_fd);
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

// The reports of a watched child: whole percentages, one a line.
class ProgressReader {
 public:
  explicit ProgressReader(int fd) : fd_(fd) {}
  ~ProgressReader() {
    if (fd_ >= 0) close(fd_);
  }
  // Waits up to timeout_ms for a report and reads what has come.
  void Wait(int timeout_ms) {
    if (fd_ < 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
      return;
    }
    pollfd input{fd_, POLLIN, 0};
    if (poll(&input, 1, timeout_ms) <= 0) return;
    for (;;) {
      char chunk[256];
      const ssize_t n = read(fd_, chunk, sizeof chunk);
      if (n <= 0) {
        if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
          close(fd_);  // every writer has gone
          fd_ = -1;
        }
        return;
      }
      Take(chunk, n);
    }
  }
  int percent() const { return percent_; }

 private:
  void Take(const char* chunk, ssize_t n) {
    for (ssize_t i = 0; i < n; ++i) {
      if (chunk[i] != '\n') {
        if (line_.size() < 8) line_ += chunk[i];
        continue;
      }
      int value = -1;
      const auto [end, error] = std::from_chars(line_.data(), line_.data() + line_.size(), value);
      if (error == std::errc() && end == line_.data() + line_.size() && value >= 0 && value <= 100)
        percent_ = value;
      line_.clear();
    }
  }

  int fd_;
  std::string line_;
  int percent_ = -1;
};

void CloseBoth(int (&fds)[2]) {
  for (int& fd : fds) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

// The child has ended when this reaps it.
bool Reaped(pid_t pid, int& wait_status) {
  pid_t done;
  do done = waitpid(pid, &wait_status, WNOHANG);
  while (done < 0 && errno == EINTR);
  return done == pid || done < 0;
}

// Ends the process group led by pid and reaps its leader; whatever else is in the group
// (the tool an interpreter started) is given the same time to go.
void EndGroup(pid_t pid, int& wait_status) {
  using Clock = std::chrono::steady_clock;
  kill(-pid, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::seconds(2);
  bool reaped = false;
  while (Clock::now() < deadline) {
    if (!reaped) reaped = Reaped(pid, wait_status);
    if (reaped && !GroupRuns(pid)) break;  // the whole group has gone
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(-pid, SIGKILL);
  if (!reaped)
    while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
}

int ExitCode(int wait_status) {
  return WIFEXITED(wait_status)     ? WEXITSTATUS(wait_status)
         : WIFSIGNALED(wait_status) ? 128 + WTERMSIG(wait_status)
                                    : -1;
}

// What one child is started with.
struct ChildSetup {
  std::vector<std::string> args, env;
  std::string cwd;
  bool own_group = false;  // a process group of its own, that can be ended whole
  int pass_fd = -1;        // kept open across the exec (the progress pipe's writing end)
  // The keyboard's signals as the caller had them: ignored there, ignored in the child.
  struct sigaction int_before {}, quit_before {};
};

// The child between vfork and its exec, on its parent's memory: only async-signal-safe calls,
// nothing allocated, and it never returns. A failed exec's errno goes to report_fd.
[[noreturn]] void RunChild(const ChildSetup& setup, char* const* argv, char* const* envp,
                           int report_fd, pid_t parent) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // Never outlive the program that waits for us, even after its kill -9.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(127);
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction current {};
    if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler != SIG_IGN &&
        current.sa_handler != SIG_DFL)
      sigaction(sig, &standard, nullptr);
  }
  if (setup.own_group) {
    // Out of the terminal's foreground group, a write to it must still never stop us.
    sigaction(SIGTTOU, &ignore, nullptr);
    sigaction(SIGTTIN, &ignore, nullptr);
    setpgid(0, 0);
  }
  if (setup.pass_fd >= 0) fcntl(setup.pass_fd, F_SETFD, 0);  // for the tool it starts
  sigaction(SIGINT, setup.int_before.sa_handler == SIG_IGN ? &ignore : &standard, nullptr);
  sigaction(SIGQUIT, setup.quit_before.sa_handler == SIG_IGN ? &ignore : &standard, nullptr);
  sigaction(SIGPIPE, &standard, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (chdir(setup.cwd.c_str()) == 0) execve(argv[0], argv, envp);
  const int error = errno;
  ssize_t ignored = write(report_fd, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

// Starts the child; its pid, or -1 with status saying why it could not be started (a child
// whose exec failed has been reaped).
pid_t Spawn(ChildSetup& setup, Status& status) {
  // A failed exec's errno comes back through a pipe the exec closes, not through our memory:
  // under a thread sanitizer vfork is a fork.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    status = Status::kAccessDenied;
    return -1;
  }
  std::vector<char*> argv = Pointers(setup.args);
  std::vector<char*> envp = Pointers(setup.env);
  const pid_t parent = getpid();
  // The child runs on this process's memory until its exec (vfork: nothing is copied, which
  // for the program takes longer than the exec itself), so none of our handlers may run in
  // it: every signal is held until the child has its own.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  const pid_t pid = vfork();
  if (pid < 0) {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    close(report[0]);
    close(report[1]);
    status = Status::kAccessDenied;
    return -1;
  }
  if (pid == 0) RunChild(setup, argv.data(), envp.data(), report[1], parent);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (setup.own_group) setpgid(pid, pid);  // also here, so that it holds before anyone signals it
  close(report[1]);
  int child_error = 0;
  ssize_t got;
  do got = read(report[0], &child_error, sizeof child_error);
  while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got == sizeof child_error) {
    int wait_status = 0;
    while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
    status = ExecError(child_error);
    return -1;
  }
  status = Status::kOk;
  return pid;
}

std::vector<std::string> Arguments(const fs::path& host, std::string_view params) {
  std::vector<std::string> args = SplitAtBlanks(params);
  args.insert(args.begin(), host.string());
  return args;
}

}  // namespace

struct Machine::Launch {
  fs::path host;            // the executable as resolved (links kept)
  std::string dos_program;  // the DOS path it was found as
  std::string cwd;          // the host directory of the current DOS directory
};

Status Machine::Prepare(std::string_view program, Launch& launch) const {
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
  for (const auto& candidate : candidates) {
    if (candidate.parts.back().size() > 12) continue;
    auto found = ResolveParsed(candidate);
    struct stat st;
    if (found && stat(found->c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      host = found;
      launch.dos_program = candidate.Text();
      break;
    }
  }
  if (!host) return Status::kFileNotFound;
  if (IsMzExecutable(*host)) return Status::kInvalidFormat;
  auto cwd = Resolve(CurrentDir());
  if (!cwd) return Status::kPathNotFound;
  launch.host = *host;
  launch.cwd = cwd->string();
  return Status::kOk;
}

Status Machine::Exec(std::string_view program, std::string_view params, int* exit_code,
                     ChildWatch* watch) {
  Launch launch;
  if (const Status status = Prepare(program, launch); status != Status::kOk) return status;
  int progress[2] = {-1, -1};
  if (watch && (pipe2(progress, O_CLOEXEC) != 0 || fcntl(progress[0], F_SETFL, O_NONBLOCK) != 0)) {
    CloseBoth(progress);
    return Status::kAccessDenied;
  }
  ChildSetup setup{Arguments(launch.host, params),
                   ChildEnvironment(config_, launch.dos_program, params, progress[1]),
                   launch.cwd, watch != nullptr, progress[1]};
  // As system() does: while the child runs, the keyboard's signals are for it alone.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &setup.int_before);
  sigaction(SIGQUIT, &ignore, &setup.quit_before);
  auto restore = [&] {
    sigaction(SIGINT, &setup.int_before, nullptr);
    sigaction(SIGQUIT, &setup.quit_before, nullptr);
  };

  Status status = Status::kOk;
  const pid_t pid = Spawn(setup, status);
  if (progress[1] >= 0) close(progress[1]);
  if (pid < 0) {
    if (progress[0] >= 0) close(progress[0]);
    restore();
    return status;
  }
  int wait_status = 0;
  if (watch) {
    ProgressReader reader(progress[0]);
    watch->stopped = false;
    int shown = -1;
    auto pass_on = [&] {
      if (reader.percent() != shown) watch->Progress(shown = reader.percent());
    };
    // The watch is asked before the first look at whether the child has ended: an Esc typed
    // ahead of a tool that ends at once still stops it.
    for (bool first = true;; first = false) {
      if (!first && Reaped(pid, wait_status)) {
        reader.Wait(0);
        pass_on();
        break;
      }
      bool keep_running = false;
      try {
        keep_running = watch->KeepRunning();
      } catch (...) {
        // The program is ending (its terminal has gone): the tool goes with it.
        if (!Reaped(pid, wait_status)) EndGroup(pid, wait_status);
        restore();
        throw;
      }
      if (!keep_running) {
        // It may have ended while the watch was deciding; its work is given up all the same.
        if (!Reaped(pid, wait_status)) EndGroup(pid, wait_status);
        watch->stopped = true;
        break;
      }
      reader.Wait(50);
      pass_on();
    }
  } else {
    while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
  }
  restore();
  if (exit_code) *exit_code = ExitCode(wait_status);
  return Status::kOk;
}

Status Machine::Start(std::string_view program, std::string_view params,
                      std::unique_ptr<Child>& child) {
  Launch launch;
  if (const Status status = Prepare(program, launch); status != Status::kOk) return status;
  ChildSetup setup{Arguments(launch.host, params),
                   ChildEnvironment(config_, launch.dos_program, params, -1), launch.cwd, true};
  sigaction(SIGINT, nullptr, &setup.int_before);
  sigaction(SIGQUIT, nullptr, &setup.quit_before);
  Status status = Status::kOk;
  const pid_t pid = Spawn(setup, status);
  if (pid >= 0) child.reset(new Child(pid));
  return status;
}

namespace {

ProgramsEntry programs_entry = nullptr;

bool IsThisProgramsFile(const fs::path& host) {
  struct stat file {}, self {};
  return stat(host.c_str(), &file) == 0 && stat("/proc/self/exe", &self) == 0 &&
         file.st_dev == self.st_dev && file.st_ino == self.st_ino;
}

// What an exec does before the new program runs: each descriptor marked close-on-exec is
// closed and each caught signal goes back to its default; ignored ones, the signal mask and
// every other descriptor stay.
void AsAfterExec() {
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction action {};
    if (sigaction(sig, nullptr, &action) != 0) continue;
    const bool caught = (action.sa_flags & SA_SIGINFO) ||
                        (action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN);
    if (caught) signal(sig, SIG_DFL);
  }
  DIR* open_fds = opendir("/proc/self/fd");
  if (!open_fds) return;
  std::vector<int> to_close;
  while (const dirent* entry = readdir(open_fds)) {
    int fd = -1;
    const std::string_view name = entry->d_name;
    if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc() ||
        fd == dirfd(open_fds))
      continue;
    const int flags = fcntl(fd, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC)) to_close.push_back(fd);
  }
  closedir(open_fds);
  for (int fd : to_close) close(fd);
}

// The program as the exec would have started it, but in this process: its variables, its
// directory, its name (as ps and /proc show it), its argv, and the descriptors and signals
// an exec leaves.
[[noreturn]] void RunHere(ProgramsEntry entry, std::vector<std::string> args,
                          const std::vector<std::pair<std::string, std::string>>& variables) {
  for (const auto& [name, value] : variables) setenv(name.c_str(), value.c_str(), 1);
  AsAfterExec();
  static std::string name, short_name;
  name = args.front();
  short_name = fs::path(name).filename().string();
  program_invocation_name = name.data();
  program_invocation_short_name = short_name.data();
  prctl(PR_SET_NAME, short_name.c_str());
  std::vector<char*> argv = Pointers(args);
  std::fflush(stdout);
  std::exit(entry(static_cast<int>(args.size()), argv.data()));
}

}  // namespace

void RunProgramsInProcess(ProgramsEntry entry) { programs_entry = entry; }

Status Machine::Replace(std::string_view program, std::string_view params) {
  Launch launch;
  if (const Status status = Prepare(program, launch); status != Status::kOk) return status;
  std::vector<std::string> args = Arguments(launch.host, params);
  if (chdir(launch.cwd.c_str()) != 0) return ExecError(errno);
  if (programs_entry && IsThisProgramsFile(launch.host))
    RunHere(programs_entry, std::move(args), ChildVariables(config_, launch.dos_program, params, -1));
  std::vector<std::string> env = ChildEnvironment(config_, launch.dos_program, params, -1);
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  execve(argv[0], argv.data(), envp.data());
  return ExecError(errno);
}

Child::~Child() { Stop(); }

bool Child::Ended(int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!ended_) {
    ended_ = Reaped(pid_, wait_status_);
    if (ended_ || Clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return ended_;
}

void Child::Stop() {
  if (Ended(0)) return;
  EndGroup(pid_, wait_status_);
  ended_ = true;
}

int Child::exit_code() const { return ended_ ? ExitCode(wait_status_) : -1; }

}  // namespace zipnav::dos
