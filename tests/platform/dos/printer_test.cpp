// LPT1 through the host spooler, with stand-in `lp` scripts on PATH.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/dos/printer.h"
#include "tests/support/headless.h"

namespace zipnav::dos {
namespace {

namespace fs = std::filesystem;

class PrinterTest : public testing::Test {
 protected:
  PrinterTest() : old_path_(std::getenv("PATH") ? std::getenv("PATH") : "") {}
  ~PrinterTest() override { setenv("PATH", old_path_.c_str(), 1); }
  void UseSpooler(const std::string& script) {
    const fs::path lp = bin_.Write("lp", "#!/bin/sh\n" + script + "\n");
    fs::permissions(lp, fs::perms::owner_all);
    setenv("PATH", bin_.path().c_str(), 1);
  }
  std::string Printed() {
    std::ifstream in(bin_.path() / "out", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  test::TempDir bin_;
  std::string old_path_;
};

TEST_F(PrinterTest, SendsCp437AsUtf8AndKeepsControlCharacters) {
  UseSpooler("exec /bin/cat > \"${0%/lp}/out\"");
  Printer printer;
  ASSERT_EQ(printer.Start(), PrinterStatus::kOk);
  const uint8_t text[] = {0xC9, 0xCD, 0xBB, 'A', '\r', '\n', '\t', 0x0C, 0xB0, 0xE1};
  EXPECT_EQ(printer.Write(text), PrinterStatus::kOk);
  EXPECT_EQ(printer.Finish(), PrinterStatus::kOk);
  EXPECT_EQ(Printed(), "\u2554\u2550\u2557A\r\n\t\f\u2591\u00DF");
}

TEST_F(PrinterTest, NoSpoolerMeansNoPrinter) {
  setenv("PATH", (bin_.path() / "empty").c_str(), 1);
  Printer printer;
  EXPECT_EQ(printer.Start(), PrinterStatus::kNoPrinter);
  EXPECT_EQ(PrinterMessage(PrinterStatus::kNoPrinter), "No printer on LPT1");
}

// A spooler that refuses, or quits without reading, is a failure and never a crash
// (no SIGPIPE while we still write).
TEST_F(PrinterTest, ASpoolerThatRefusesIsAFailure) {
  for (const char* script : {"exit 1", "exec 0<&-; exit 0"}) {
    SCOPED_TRACE(script);
    UseSpooler(script);
    Printer printer;
    ASSERT_EQ(printer.Start(), PrinterStatus::kOk);
    const std::vector<uint8_t> lots(1 << 20, 'x');
    for (int i = 0; i < 8; ++i) printer.Write(lots);
    EXPECT_EQ(printer.Finish(), PrinterStatus::kFailed);
  }
}

}  // namespace
}  // namespace zipnav::dos
