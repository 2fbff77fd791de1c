#pragma once
// Runs one of our tools as a user would, over real temporary drives.
#include <filesystem>
#include <string>
#include <vector>

namespace zipnav::test {

struct ToolResult {
  int exit_code = -1;
  std::string output;  // stdout and stderr together
};

// build/bin/<tool> with args, in host directory cwd, with ZIPNAV_DRIVES = drives and each
// "NAME=value" of env set; standard input is empty.
ToolResult RunTool(const std::string& tool, const std::vector<std::string>& args,
                   const std::filesystem::path& cwd, const std::string& drives,
                   const std::vector<std::string>& env = {});

// Every entry below root, as paths relative to it ("A", "A/B.TXT"), sorted; links are
// listed, not followed.
std::vector<std::string> TreeOf(const std::filesystem::path& root);

}  // namespace zipnav::test
