#include "diz/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>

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

void WriteOwnFile(Context& context, std::string_view dos_path, std::string_view contents) {
  const std::optional<dos::fs::path> host = context.platform.dos.ResolveForCreate(dos_path);
  if (!host) EndWithIoError(context, kIoWriteFault, dos_path);
  std::ofstream out(*host, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  out.close();
  if (!out) EndWithIoError(context, kIoWriteFault, dos_path);
}

namespace {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Writes the temporary file beside target and renames it over target.
bool ReplaceHostFile(const dos::fs::path& target, std::string_view contents) {
  struct stat st {};
  const mode_t mode = stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  std::string temp = (target.parent_path() / ".zipnav-XXXXXX").string();
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  const bool written = fchmod(fd, mode) == 0 && WriteAll(fd, contents) && fsync(fd) == 0;
  if (close(fd) != 0 || !written || std::rename(temp.c_str(), target.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool ReplaceOwnFile(Context& context, std::string_view dos_path, std::string_view contents) {
  dos::Machine& dos = context.platform.dos;
  uint8_t attr = 0;
  if (dos.GetAttr(dos_path, attr) == dos::Status::kOk && (attr & dos::kReadOnly)) return false;
  std::optional<dos::fs::path> host = dos.Resolve(dos_path);
  if (!host) host = dos.ResolveForCreate(dos_path);
  std::error_code error;
  // Through a link, the file it names is the one replaced; the link stays.
  if (host && dos::fs::is_symlink(*host, error)) host = dos::fs::canonical(*host, error);
  return host && !error && ReplaceHostFile(*host, contents);
}

}  // namespace zipnav
