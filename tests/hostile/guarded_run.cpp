#include "tests/hostile/guarded_run.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace zipnav::test {

namespace {

void Limit(int resource, rlim_t value) {
  rlimit limit{value, value};
  setrlimit(resource, &limit);
}

}  // namespace

Guarded RunTool(const std::string& tool, const std::vector<std::string>& args,
                const std::filesystem::path& drive_c, const std::filesystem::path& cwd,
                const std::vector<std::string>& env, Limits limits) {
  Guarded result;
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return result;
  const std::string program = std::string(ZIPNAV_BIN_DIR) + "/" + tool;
  std::vector<std::string> argv_text = {program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    dup2(pipe_fds[1], STDERR_FILENO);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    Limit(RLIMIT_AS, static_cast<rlim_t>(limits.memory_mb) << 20);
    Limit(RLIMIT_CPU, limits.cpu_seconds);
    Limit(RLIMIT_FSIZE, static_cast<rlim_t>(limits.file_mb) << 20);
    setenv("ZIPNAV_DRIVES", ("C=" + drive_c.string()).c_str(), 1);
    for (const auto& entry : env) {
      const size_t equals = entry.find('=');
      setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
    if (chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    for (auto& arg : argv_text) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.wall_seconds);
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    pollfd fd{pipe_fds[0], POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    // A runaway report is cut, not held whole.
    if (result.out.size() < (4u << 20)) result.out.append(buffer, static_cast<size_t>(got));
  }
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace zipnav::test
