// The PC speaker itself, through the Linux console's KIOCSOUND.
#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/speaker/square_wave.h"
#include "platform/speaker/tone_speaker.h"

namespace zipnav {

namespace {
class ConsoleOutput : public ToneOutput {
 public:
  explicit ConsoleOutput(int fd) : fd_(fd) {}
  ~ConsoleOutput() override {
    SetTone(0);
    close(fd_);
  }
  void SetTone(unsigned hz) override {
    const unsigned long divisor = hz == 0 ? 0 : SquareWave::kTimerHz / hz;
    ioctl(fd_, KIOCSOUND, divisor);
  }
  void Advance(unsigned) override {}  // the speaker sounds on by itself

 private:
  int fd_;
};
}  // namespace

OpenedOutput OpenConsoleOutput() {
  const int fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return dos::HostFailure("the console: /dev/tty");
  // Silence is harmless and tells whether this is a virtual console that lets us.
  if (ioctl(fd, KIOCSOUND, 0UL) != 0) {
    const int error = errno;
    close(fd);
    return dos::Failure{
        std::string("the console speaker needs a Linux virtual console: ") + std::strerror(error),
        error};
  }
  return std::make_unique<ConsoleOutput>(fd);
}

}  // namespace zipnav
