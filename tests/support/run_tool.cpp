/*
 * Runs a built tool as a child process and collects its merged output and exit code, and lists a
 * directory tree so a test can see what is on the drive.
 */
#include "tests/support/run_tool.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace zipnav::test {

namespace fs = std::filesystem;

ToolResult RunTool(const std::string& tool, const std::vector<std::string>& args,
                   const fs::path& cwd, const std::string& drives,
                   const std::vector<std::string>& env) {
  const std::string program = std::string(ZIPNAV_BIN_DIR) + "/" + tool;
  std::vector<std::string> texts = {program};
  texts.insert(texts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  int out[2];
  if (pipe(out) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    setenv("ZIPNAV_DRIVES", drives.c_str(), 1);
    // Values inherited from the test's own environment are dropped first; env is applied
    // afterwards, so a test can still set these names.
    for (const char* name : {"ZIPNAV_PARAMS", "ZIPNAV_PROGRAM", "ZIPNAV_DRIVE", "ZIPNAV_CURDIRS",
                             "ZIPNAV_PATH", "ZIPNAV_COMSPEC"})
      unsetenv(name);
    for (const std::string& setting : env) {
      size_t eq = setting.find('=');
      setenv(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str(), 1);
    }
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // read reports the end once no write end is open, so the parent has to close its own copy.
  close(out[1]);
  ToolResult result;
  char buf[4096];
  // The pipe is drained before waitpid because a child that fills it would block and not exit.
  for (ssize_t got; (got = read(out[0], buf, sizeof buf)) > 0;) result.output.append(buf, got);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by signal 9 gives 128 + 9 = 137.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::vector<std::string> TreeOf(const fs::path& root) {
  std::vector<std::string> entries;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it)
    entries.push_back(it->path().lexically_relative(root).generic_string());
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace zipnav::test
