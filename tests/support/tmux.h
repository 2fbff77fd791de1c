#pragma once
// A program in a tmux pane of a server of the test's own (no user configuration), killed
// whatever the test's end. Keys go as tmux sends them; every wait is for what the pane
// shows, up to a minute, never for a time.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/headless.h"

namespace zipnav::test {

class TmuxPane {
 public:
  // command runs through /bin/sh in dir, on a pane of cols x rows.
  TmuxPane(const std::filesystem::path& dir, const std::string& command, int cols = 80,
           int rows = 25);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  bool started() const { return started_; }
  // Keys by tmux's names ("Escape", "M-r", "IC" for Ins), in one burst. A key after a lone
  // Escape must wait for Escape's effect: at once they would be read as Alt+key.
  void Keys(const std::vector<std::string>& names) const;
  // Each key sent once the pane has shown the one before: its text or cursor changed.
  void KeysOneByOne(const std::vector<std::string>& names) const;
  void Type(const std::string& text) const;  // the characters as they are

  // The pane's text now, one line per row.
  std::string Capture() const;
  std::vector<std::string> Rows() const;
  // True once the pane shows text (or, with shown false, no longer shows it).
  bool WaitFor(const std::string& text, bool shown = true) const;
  bool WaitGone(const std::string& text) const { return WaitFor(text, false); }
  // True once shown holds for the pane's rows.
  bool WaitUntil(const std::function<bool(const std::vector<std::string>& rows)>& shown) const;
  // The last pane captured by Capture, Rows or a wait.
  const std::string& screen() const { return screen_; }

 private:
  bool Run(const std::string& command) const;
  std::string State() const;  // the text and the cursor

  std::string tmux_;
  TempDir own_;  // the captures, out of the program's sight
  std::filesystem::path capture_;
  bool started_ = false;
  mutable std::string screen_;
};

}  // namespace zipnav::test
