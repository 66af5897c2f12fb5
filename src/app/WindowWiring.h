#pragma once

#include "ui/WindowOpeners.h"

namespace kinmora {

// Fills the openers with the windows the program has (called once by the program's main).
void wireWindows(WindowOpeners& openers);

} // namespace kinmora
