#pragma once

#include <functional>

class QWidget;

namespace kinmora {

// Runs `load` once, when the window is shown for the first time (the window's Form_Load), after
// the opener has set its properties.
void loadOnFirstShow(QWidget* window, std::function<void()> load);

} // namespace kinmora
