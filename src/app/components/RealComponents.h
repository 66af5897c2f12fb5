#pragma once

#include "app/Startup.h"

namespace kinmora {

// The program's own companion components, as Main creates them.
ComponentFactories realComponents();

} // namespace kinmora
