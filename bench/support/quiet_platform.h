#pragma once
// A platform for benchmarks: keys from a list (Esc once it runs out), no tones, no terminal.
#include <deque>

#include "platform/platform.h"
#include "platform/keyboard/keys.h"

namespace zipnav::bench {

struct QuietDevices : Keyboard, Speaker, Console {
  uint16_t Read(KeyMode) override {
    if (keys.empty()) return key::kEsc;
    const uint16_t k = keys.front();
    keys.pop_front();
    return k;
  }
  bool KeyPressed() override { return !keys.empty(); }
  void Sound(unsigned) override {}
  void NoSound() override {}
  void Delay(unsigned) override {}
  void WriteLine(std::string_view) override {}
  void ClearPlainScreen() override {}
  void EnterFullScreen() override {}
  void LeaveFullScreen() override {}
  void Present() override {}
  void Suspend() override {}
  void Resume() override {}
  void Repaint() override {}

  std::deque<uint16_t> keys;
};

}  // namespace zipnav::bench
