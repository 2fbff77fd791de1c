#include "program/exit.h"

namespace zipnav {

void EndProgram(int code) { throw ProgramExit{code}; }

}  // namespace zipnav
