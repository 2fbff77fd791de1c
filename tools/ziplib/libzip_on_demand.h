#pragma once
// libzip is loaded when first needed, not when a tool starts (libzip_on_demand.cpp).
#include "platform/dos/result.h"

namespace zipnav::ziplib {

// Loads libzip once; every later call gives the same answer. A failure says why, and the
// tool fails as for any other error: libzip is called only after this succeeded.
dos::Result<void> LoadLibzip();

}  // namespace zipnav::ziplib
