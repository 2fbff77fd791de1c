#pragma once
// The one context object through which the program reaches the machine it runs on. The real
// one is built over the terminal (main.cpp); tests build a headless one.
#include "platform/console.h"
#include "platform/dos/dos.h"
#include "platform/keyboard/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/speaker/speaker.h"

namespace zipnav {

struct Platform {
  dos::Machine& dos;
  Screen& screen;
  Keyboard& keyboard;
  Speaker& speaker;
  Console& console;
};

}  // namespace zipnav
