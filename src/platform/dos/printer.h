#pragma once
// The printer device LPT1. On Linux its output goes to the host's print spooler: text is
// piped to `lp` when the host has one; otherwise the device says no printer is there.
#include <span>
#include <string>
#include <sys/types.h>

namespace zipnav::dos {

enum class PrinterStatus { kOk, kNoPrinter, kFailed };

// The one line a program shows for a status.
std::string_view PrinterMessage(PrinterStatus status);

// One print job: Start, Write as often as needed, Finish. CP437 text goes to the spooler as
// UTF-8, so box and shade characters print as drawn; control characters pass unchanged.
class Printer {
 public:
  Printer() = default;
  ~Printer();  // finishes a started job
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // Starts `lp`, found along the host PATH. kNoPrinter when there is none.
  PrinterStatus Start();
  PrinterStatus Write(std::span<const uint8_t> cp437);
  // Ends the job and waits for the spooler: kFailed when it did not take the job.
  PrinterStatus Finish();

 private:
  int fd_ = -1;
  pid_t pid_ = -1;
  bool failed_ = false;
};

}  // namespace zipnav::dos
