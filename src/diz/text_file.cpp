#include "diz/text_file.h"

#include <fstream>
#include <iterator>

#include "platform/dos/host_file.h"
#include "program/runner.h"
#include "program/work_files.h"

namespace zipnav {

void EndWithIoError(Context& context, int code, std::string_view dos_path) {
  Console& console = context.platform.console;
  if (context.run.full_screen) {
    console.LeaveFullScreen();
    context.run.full_screen = false;
  }
  console.WriteLine("Runtime error " + std::to_string(code) + ": I/O error on " +
                    std::string(dos_path));
  EndProgram(code);
}

std::string ReadOwnFile(Context& context, std::string_view dos_path) {
  const std::optional<dos::fs::path> host = context.platform.dos.Resolve(dos_path);
  if (!host) EndWithIoError(context, kIoReadFault, dos_path);
  std::ifstream in(*host, std::ios::binary);
  std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.is_open() || in.bad()) EndWithIoError(context, kIoReadFault, dos_path);
  return contents;
}

bool WriteWorkFile(Context& context, std::string_view dos_path, std::string_view contents) {
  dos::Machine& dos = context.platform.dos;
  if (!EraseEveryCase(dos, dos_path)) return false;
  const std::optional<dos::fs::path> host = dos.ResolveForCreate(dos_path);
  return host && dos::ReplaceFile(*host, contents).ok();
}

bool ReplaceOwnFile(Context& context, std::string_view dos_path, std::string_view contents) {
  dos::Machine& dos = context.platform.dos;
  if (HasReadOnlyAttr(dos, dos_path)) return false;
  std::optional<dos::fs::path> host = dos.Resolve(dos_path);
  if (!host) host = dos.ResolveForCreate(dos_path);
  std::error_code error;
  // Through a link, the file it names is the one replaced; the link stays.
  if (host && dos::fs::is_symlink(*host, error)) host = dos::fs::canonical(*host, error);
  return host && !error && dos::ReplaceFile(*host, contents).ok();
}

}  // namespace zipnav
