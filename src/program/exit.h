#pragma once
// Ending the program from anywhere inside it.

namespace zipnav {

// Thrown in the program layer and caught only by RunProgram, which returns the code.
struct ProgramExit {
  int code = 0;
};
[[noreturn]] void EndProgram(int code);

}  // namespace zipnav
