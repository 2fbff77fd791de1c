#include "tools/process/pool.h"

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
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
volatile sig_atomic_t stop_count = 0;

// The first signal ends the run after the archives at hand; a second one leaves them as
// they were.
void OnStopSignal(int signal) {
  stop_signal = signal;
  stop_count = stop_count + 1;
  if (stop_count > 1) RequestStop();
}

void Catch(int signal, void (*handler)(int), int flags = 0) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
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
  Put(out, std::string(o.has_description ? "1" : "0") + (o.repaired ? "1" : "0") +
               (o.description_unreadable ? "1" : "0"));
  for (const std::vector<std::string>* list : {&o.actions, &o.lost}) {
    Put(out, std::to_string(list->size()));
    for (const std::string& item : *list) Put(out, item);
  }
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
  o.has_description = flags.size() == 3 && flags[0] == '1';
  o.repaired = flags.size() == 3 && flags[1] == '1';
  o.description_unreadable = flags.size() == 3 && flags[2] == '1';
  for (std::vector<std::string>* list : {&o.actions, &o.lost}) {
    Take(in, at, count);
    list->resize(count.empty() ? 0 : std::stoul(count));
    for (std::string& item : *list) Take(in, at, item);
  }
  return o;
}

// A worker: takes the next index until none is left, sends "index size\n" and the outcome.
[[noreturn]] void Work(const std::vector<std::filesystem::path>& archives, const Options& options,
                       const Setup& setup, std::atomic<size_t>& next, int out, pid_t parent) {
  // Never a step without the parent that reports it: killed with it, however it ends (the
  // tools it runs end with it in turn). The parent may have gone before the call.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(0);
  // The keyboard's signals go to the parent alone, which lets the archives at hand finish;
  // the terminal is never read from the background.
  setpgid(0, 0);
  if (const int null = open("/dev/null", O_RDONLY | O_CLOEXEC); null >= 0) {
    dup2(null, STDIN_FILENO);
    close(null);
  }
  // The archive at hand goes on where the signal met it.
  Catch(SIGINT, OnStopSignal, SA_RESTART);
  Catch(SIGTERM, OnStopSignal, SA_RESTART);
  Catch(SIGHUP, OnStopSignal, SA_RESTART);
  Catch(SIGPIPE, SIG_IGN);
  while (!stop_signal) {
    const size_t index = next.fetch_add(1);
    if (index >= archives.size()) break;
    const std::string body = Encode(ProcessArchive(archives[index], options, setup));
    if (!dos::WriteAll(out, std::to_string(index) + ' ' + std::to_string(body.size()) + '\n' + body)) break;
  }
  EndWork();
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
  const pid_t self = getpid();
  std::vector<pid_t> pids;
  std::vector<pollfd> pipes;
  std::vector<std::string> buffers;
  for (size_t i = 0; i < workers; ++i) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) break;
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      Work(archives, options, setup, *next, fds[1], self);
    }
    close(fds[1]);
    if (pid > 0) setpgid(pid, pid);  // also here, so that it holds before a signal comes
    if (pid < 0) {
      close(fds[0]);
      break;
    }
    pids.push_back(pid);
    pipes.push_back({fds[0], POLLIN, 0});
    buffers.emplace_back();
  }

  // The stop signals are taken only while waiting, so that none comes between a look at the
  // count and the wait.
  sigset_t stops, waiting_mask;
  sigemptyset(&stops);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, signal);
  sigprocmask(SIG_BLOCK, &stops, &waiting_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigdelset(&waiting_mask, signal);
  std::map<size_t, Outcome> waiting;
  size_t printed = 0, open = pipes.size();
  sig_atomic_t forwarded = 0;
  while (open > 0) {
    // The workers finish the archive at hand and end; told twice, they leave it as it was.
    for (; forwarded < stop_count && forwarded < 2; ++forwarded)
      for (pid_t pid : pids) kill(pid, SIGTERM);
    if (ppoll(pipes.data(), pipes.size(), nullptr, &waiting_mask) < 0) continue;  // EINTR: look again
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
  sigprocmask(SIG_UNBLOCK, &stops, nullptr);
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
