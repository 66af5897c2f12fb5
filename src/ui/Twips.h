#pragma once

#include <QRect>

class QWidget;

namespace kinmora {

// Positions and sizes of the windows are given in twips (1440 to the inch). These turn them into
// pixels at the screen's logical resolution.
int twipsToPixels(int twips);
QRect twipsRect(int left, int top, int width, int height);
// Places a control at a position in twips; a width or height of 0 keeps the control's own size hint.
void placeTwips(QWidget* widget, int left, int top, int width = 0, int height = 0);

} // namespace kinmora
