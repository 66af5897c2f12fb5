#include "app/WindowOpeners.h"

// Each window module adds its line here, and its header above.

namespace kinmora {

void wireWindows(WindowOpeners& openers)
{
    (void)openers;
}

} // namespace kinmora
