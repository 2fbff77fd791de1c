// Writes, one "key=value" a line, what a child of Machine::Exec sees, to $DOS_PROBE_OUT;
// exits with the code given as $DOS_PROBE_EXIT.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/dos/dos.h"

int main(int argc, char** argv) {
  std::ofstream out(std::getenv("DOS_PROBE_OUT"));
  for (int i = 0; i < argc; ++i) out << "argv" << i << "=" << argv[i] << "\n";
  out << "cwd=" << std::filesystem::current_path().string() << "\n";
  for (const char* name : {"ZIPNAV_PARAMS", "ZIPNAV_PROGRAM"})
    if (const char* value = std::getenv(name)) out << name << "=" << value << "\n";
  auto made = zipnav::dos::Machine::FromEnvironment();
  if (!made) {
    out << "error=" << made.message() << "\n";
    return 3;
  }
  auto& machine = *made;
  out << "drive=" << machine.CurrentDrive() << "\n";
  for (const auto& [letter, root] : machine.config().drives)
    out << "dir" << letter << "=" << machine.CurrentDir(letter) << "\n";
  out << "path=" << machine.GetEnv("PATH") << "\n";
  out << "comspec=" << machine.GetEnv("COMSPEC") << "\n";
  out << "version=" << machine.Version() << "\n";
  auto tmp = machine.Resolve("\\zipnav.tmp");
  out << "zipnav.tmp=" << (tmp ? tmp->string() : "") << "\n";
  std::string names;
  machine.FindFiles("c:*.*", zipnav::dos::kAnyFile, [&](const zipnav::dos::DirEntry& entry) {
    names += entry.name + " ";
    return true;
  });
  out << "c:*.*=" << names << "\n";
  const char* code = std::getenv("DOS_PROBE_EXIT");
  return code ? std::atoi(code) : 0;
}
