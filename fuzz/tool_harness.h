#pragma once
// Running a tool's real entry point in-process over a drive C in a temporary directory,
// with its report captured: the tool's main is compiled under another name for the fuzzer.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace zipnav::fuzz {

namespace fs = std::filesystem;

struct ToolRun {
  int status = 0;
  std::string report;
  bool Says(const char* word) const { return report.find(word) != std::string::npos; }
};

// The tool ended as it means to: done, or done with a failure it reported.
inline bool CleanStatus(const ToolRun& run) { return run.status == 0 || run.status == 1; }

class ToolDrive {
 public:
  // Makes the drive and runs every tool with it as drive C and current directory.
  ToolDrive() {
    char pattern[] = "/tmp/zipnav-fuzz-XXXXXX";
    root_ = mkdtemp(pattern);
    setenv("ZIPNAV_DRIVES", ("C=" + root_.string()).c_str(), 1);
    if (chdir(root_.c_str()) != 0) std::abort();
    capture_ = root_.parent_path() / (root_.filename().string() + ".out");
  }
  ~ToolDrive() {
    std::error_code ec;
    fs::remove_all(root_, ec);
    fs::remove(capture_, ec);
  }

  const fs::path& root() const { return root_; }

  void Write(const std::string& relative, const uint8_t* data, size_t size) const {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  // Empties the drive but for the named entries.
  void Clear(std::initializer_list<const char*> keep) const {
    for (const auto& entry : fs::directory_iterator(root_)) {
      bool kept = false;
      for (const char* name : keep) kept |= entry.path().filename() == name;
      if (!kept) fs::remove_all(entry.path());
    }
  }

  // Calls a tool's main with its standard output going to a file, then reads it back.
  template <typename Main>
  ToolRun Run(Main main, std::vector<std::string> args) const {
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    int out = open(capture_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (saved < 0 || out < 0 || dup2(out, STDOUT_FILENO) < 0) std::abort();
    close(out);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ToolRun run;
    run.status = main(static_cast<int>(args.size()), argv.data());
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::ifstream in(capture_, std::ios::binary);
    run.report.assign(std::istreambuf_iterator<char>(in), {});
    return run;
  }

 private:
  fs::path root_;
  fs::path capture_;
};

// Everything below the drive root but the archive lies in OUT, and no link was made.
inline void CheckOnlyTargetWritten(const ToolDrive& drive, const char* archive) {
  for (const auto& entry : fs::recursive_directory_iterator(drive.root())) {
    auto relative = entry.path().lexically_relative(drive.root());
    if (relative == archive || relative == "OUT") continue;
    if (*relative.begin() != "OUT" || entry.is_symlink()) std::abort();
  }
}

}  // namespace zipnav::fuzz
