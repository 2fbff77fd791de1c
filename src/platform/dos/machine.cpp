#include "platform/dos/dos.h"

namespace zipnav::dos {

Machine::Machine(Config config) : config_(std::move(config)) {}

}  // namespace zipnav::dos
