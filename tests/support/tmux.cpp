#include "tests/support/tmux.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/support/shell.h"

namespace zipnav::test {

namespace {

constexpr int kLooks = 600;  // a minute, a look every 0.1 s
int servers = 0;            // each pane a server of its own

}  // namespace

TmuxPane::TmuxPane(const std::filesystem::path& dir, const std::string& command, int cols,
                   int rows)
    : tmux_("SHELL=/bin/sh tmux -f /dev/null -L zipnav-test-" + std::to_string(getpid()) + "-" +
            std::to_string(++servers)),
      capture_(own_.path() / "pane.txt") {
  started_ = Run("new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) +
                 " -s s -c " + ShellQuote(dir.string()) + " " + ShellQuote(command));
}

TmuxPane::~TmuxPane() { Run("kill-server 2>/dev/null"); }

bool TmuxPane::Run(const std::string& command) const {
  return std::system((tmux_ + " " + command).c_str()) == 0;
}

void TmuxPane::Keys(const std::vector<std::string>& names) const {
  std::string line = "send-keys -t s";
  for (const std::string& name : names) line += " " + name;
  Run(line);
}

void TmuxPane::KeysOneByOne(const std::vector<std::string>& names) const {
  for (const std::string& name : names) {
    const std::string before = State();
    Run("send-keys -t s " + name);
    for (int i = 0; i < kLooks && State() == before; ++i) usleep(100000);
  }
}

void TmuxPane::Type(const std::string& text) const { Run("send-keys -t s -l " + ShellQuote(text)); }

std::string TmuxPane::Capture() const {
  Run("capture-pane -p -t s > " + ShellQuote(capture_.string()));
  std::ifstream in(capture_);
  screen_.assign(std::istreambuf_iterator<char>(in), {});
  return screen_;
}

std::vector<std::string> TmuxPane::Rows() const {
  std::istringstream in(Capture());
  std::vector<std::string> rows;
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

bool TmuxPane::WaitFor(const std::string& text, bool shown) const {
  return WaitUntil([&](const std::vector<std::string>&) {
    return (screen_.find(text) != std::string::npos) == shown;
  });
}

bool TmuxPane::WaitUntil(const std::function<bool(const std::vector<std::string>&)>& shown) const {
  for (int i = 0; i < kLooks; ++i) {
    if (shown(Rows())) return true;
    usleep(100000);
  }
  return false;
}

std::string TmuxPane::State() const {
  const std::string file = capture_.string() + ".cursor";
  Run("display-message -p -t s '#{cursor_x},#{cursor_y},#{cursor_flag}' > " + ShellQuote(file));
  std::ifstream in(file);
  const std::string cursor(std::istreambuf_iterator<char>(in), {});
  return Capture() + cursor;
}

}  // namespace zipnav::test
