#include "archive/work_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "archive/command_lines.h"
#include "archive/runner.h"

namespace zipnav {

namespace {

// Each pass removes one host entry; a directory holds few names that fold to one.
constexpr int kMostSpellings = 64;

bool CopyAll(int from, int to) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    ssize_t got = read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got == 0;
    for (ssize_t done = 0; done < got;) {
      ssize_t wrote = write(to, buffer.data() + done, static_cast<size_t>(got - done));
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) return false;
      done += wrote;
    }
  }
}

}  // namespace

bool EraseEveryCase(dos::Machine& dos, std::string_view path) {
  for (int i = 0; i < kMostSpellings && FileExists(dos, path); ++i)
    if (dos.Erase(path) != dos::Status::kOk) return false;
  return !FileExists(dos, path);
}

void RemoveLeftovers(dos::Machine& dos) {
  EraseEveryCase(dos, kPackingCopy);
  EraseEveryCase(dos, kWorkFile);
}

bool MakePackingCopy(dos::Machine& dos, std::string_view archive) {
  if (!EraseEveryCase(dos, kPackingCopy)) return false;
  const std::optional<std::filesystem::path> source = dos.Resolve(archive);
  const std::optional<std::filesystem::path> target = dos.ResolveForCreate(kPackingCopy);
  if (!source || !target) return false;
  const int in = open(source->c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st {};
  const int out = fstat(in, &st) == 0
                      ? open(target->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                             st.st_mode & 0777)
                      : -1;
  bool ok = out >= 0 && CopyAll(in, out);
  if (out >= 0 && close(out) != 0) ok = false;
  close(in);
  if (!ok && out >= 0) unlink(target->c_str());
  return ok;
}

}  // namespace zipnav
