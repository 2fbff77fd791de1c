// ZIPNAV-TOOLS: the DOS tools in one program. The name it is started by says which tool runs:
// its file name (COMMAND.COM or PKUNZIP.EXE on drive C, pkunzip in the build, zipnav-pkunzip
// on PATH), extension and case aside. Running a line whose program is this same file, the
// interpreter calls the tool here rather than starting the file again.
#include <cstdio>
#include <string_view>

#include "platform/dos/dos.h"
#include "tools/toolcli/toolcli.h"

int command_main(int argc, char** argv);
int pkzip_main(int argc, char** argv);
int pkunzip_main(int argc, char** argv);
int pkzipfix_main(int argc, char** argv);
int lha_main(int argc, char** argv);
int arj_main(int argc, char** argv);
int arc_main(int argc, char** argv);
int move_main(int argc, char** argv);
int deltree_main(int argc, char** argv);

namespace {

struct Tool {
  std::string_view name;
  int (*main)(int argc, char** argv);
};

constexpr Tool kTools[] = {{"COMMAND", command_main}, {"PKZIP", pkzip_main},
                           {"PKUNZIP", pkunzip_main}, {"PKZIPFIX", pkzipfix_main},
                           {"LHA", lha_main},         {"ARJ", arj_main},
                           {"ARC", arc_main},         {"MOVE", move_main},
                           {"DELTREE", deltree_main}};

// "/x/DOS/PKUNZIP.EXE", "pkunzip" and "zipnav-pkunzip" all name PKUNZIP.
std::string_view ToolName(std::string_view started_as) {
  std::string_view name = started_as.substr(started_as.find_last_of('/') + 1);
  if (name.starts_with("zipnav-")) name.remove_prefix(7);
  return name.substr(0, name.find('.'));
}

int RunByName(int argc, char** argv) {
  const std::string_view started_as = argc > 0 ? argv[0] : "";
  for (const Tool& tool : kTools)
    if (zipnav::tools::SameWord(tool.name, ToolName(started_as))) return tool.main(argc, argv);
  std::fprintf(stderr,
               "zipnav-tools: started as \"%.*s\", which names none of its tools: COMMAND, "
               "PKZIP, PKUNZIP, PKZIPFIX, LHA, ARJ, ARC, MOVE, DELTREE\n",
               static_cast<int>(started_as.size()), started_as.data());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  zipnav::dos::RunProgramsInProcess(RunByName);
  return RunByName(argc, argv);
}
