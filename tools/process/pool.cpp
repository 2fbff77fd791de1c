#include "tools/process/pool.h"

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "platform/dos/host_file.h"

namespace zipnav::process {

namespace {

volatile sig_atomic_t stop_signal = 0;

void OnStopSignal(int signal) {
  stop_signal = signal;
  RequestStop();
}

void Catch(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

// Length-prefixed fields, so that descriptions with any bytes pass through the pipe.
void Put(std::string& out, const std::string& field) {
  out += std::to_string(field.size()) + ':' + field;
}

std::string Encode(const Outcome& o) {
  std::string out;
  for (const std::string* field : {&o.path, &o.type, &o.test, &o.description, &o.error, &o.result_path})
    Put(out, *field);
  Put(out, std::string(o.has_description ? "1" : "0") + (o.repaired ? "1" : "0"));
  Put(out, std::to_string(o.actions.size()));
  for (const std::string& action : o.actions) Put(out, action);
  return out;
}

bool Take(const std::string& in, size_t& at, std::string& field) {
  const size_t colon = in.find(':', at);
  if (colon == std::string::npos) return false;
  const size_t size = std::stoul(in.substr(at, colon - at));
  field = in.substr(colon + 1, size);
  at = colon + 1 + size;
  return field.size() == size;
}

Outcome Decode(const std::string& in) {
  Outcome o;
  size_t at = 0;
  std::string flags, count;
  for (std::string* field : {&o.path, &o.type, &o.test, &o.description, &o.error, &o.result_path})
    Take(in, at, *field);
  Take(in, at, flags);
  o.has_description = flags.size() == 2 && flags[0] == '1';
  o.repaired = flags.size() == 2 && flags[1] == '1';
  Take(in, at, count);
  o.actions.resize(count.empty() ? 0 : std::stoul(count));
  for (std::string& action : o.actions) Take(in, at, action);
  return o;
}

// A worker: takes the next index until none is left, sends "index size\n" and the outcome.
[[noreturn]] void Work(const std::vector<std::filesystem::path>& archives, const Options& options,
                       const Setup& setup, std::atomic<size_t>& next, int out) {
  Catch(SIGINT, OnStopSignal);
  Catch(SIGTERM, OnStopSignal);
  Catch(SIGHUP, OnStopSignal);
  Catch(SIGPIPE, SIG_IGN);
  while (!stop_signal) {
    const size_t index = next.fetch_add(1);
    if (index >= archives.size()) break;
    const std::string body = Encode(ProcessArchive(archives[index], options, setup));
    if (!dos::WriteAll(out, std::to_string(index) + ' ' + std::to_string(body.size()) + '\n' + body)) break;
  }
  _exit(0);
}

}  // namespace

int RunPool(const std::vector<std::filesystem::path>& archives, const Options& options,
            const Setup& setup, int jobs, const std::function<void(size_t, Outcome&&)>& done) {
  if (archives.empty()) return 0;
  const size_t workers = std::min(archives.size(), static_cast<size_t>(std::max(jobs, 1)));
  void* shared = mmap(nullptr, sizeof(std::atomic<size_t>), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) return 1;
  auto* next = new (shared) std::atomic<size_t>(0);

  Catch(SIGINT, OnStopSignal);
  Catch(SIGTERM, OnStopSignal);
  Catch(SIGHUP, OnStopSignal);
  std::vector<pid_t> pids;
  std::vector<pollfd> pipes;
  std::vector<std::string> buffers;
  for (size_t i = 0; i < workers; ++i) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) break;
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      Work(archives, options, setup, *next, fds[1]);
    }
    close(fds[1]);
    if (pid < 0) {
      close(fds[0]);
      break;
    }
    pids.push_back(pid);
    pipes.push_back({fds[0], POLLIN, 0});
    buffers.emplace_back();
  }

  std::map<size_t, Outcome> waiting;
  size_t printed = 0, open = pipes.size();
  bool forwarded = false;
  while (open > 0) {
    // The workers end the step at hand, leave their archive as it was and end.
    if (stop_signal && !forwarded) {
      for (pid_t pid : pids) kill(pid, SIGTERM);
      forwarded = true;
    }
    if (poll(pipes.data(), pipes.size(), -1) < 0) continue;  // EINTR: look at the flag
    for (size_t i = 0; i < pipes.size(); ++i) {
      if (pipes[i].fd < 0 || pipes[i].revents == 0) continue;
      char chunk[65536];
      const ssize_t got = read(pipes[i].fd, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        close(pipes[i].fd);
        pipes[i].fd = -1;
        --open;
        continue;
      }
      std::string& buffer = buffers[i];
      buffer.append(chunk, static_cast<size_t>(got));
      for (;;) {
        const size_t line_end = buffer.find('\n');
        if (line_end == std::string::npos) break;
        const size_t blank = buffer.find(' ');
        const size_t size = std::stoul(buffer.substr(blank + 1, line_end - blank - 1));
        if (buffer.size() < line_end + 1 + size) break;
        waiting.emplace(std::stoul(buffer.substr(0, blank)), Decode(buffer.substr(line_end + 1, size)));
        buffer.erase(0, line_end + 1 + size);
      }
    }
    for (auto it = waiting.find(printed); it != waiting.end(); it = waiting.find(printed)) {
      done(printed++, std::move(it->second));
      waiting.erase(it);
    }
  }
  for (pid_t pid : pids)
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  // A worker that ended without its report (killed, crashed) leaves a gap: never a silent
  // success. A stopped run reports what was done and leaves out what was not begun.
  for (; printed < archives.size(); ++printed) {
    if (auto it = waiting.find(printed); it != waiting.end()) {
      done(printed, std::move(it->second));
    } else if (!stop_signal) {
      Outcome lost;
      lost.path = lost.result_path = archives[printed].string();
      lost.type = ArchiveType(archives[printed]);
      lost.error = "No report: the worker ended early";
      done(printed, std::move(lost));
    }
  }
  munmap(shared, sizeof(std::atomic<size_t>));
  return stop_signal ? 128 + stop_signal : 0;
}

}  // namespace zipnav::process
