/*
 * Converts twip measurements (1440 to the inch) into pixels at the primary screen's logical
 * horizontal resolution, for rectangles and for placing widgets.
 */
#include "ui/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace kinmora {

int twipsToPixels(int twips)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    // Rounds to the nearest pixel: 720 twips at 96 dpi gives 48 pixels. When there is no primary
    // screen, 96 dpi is assumed.
    return int(std::lround(twips * dpi / 1440.0));
}

QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

void placeTwips(QWidget* widget, int left, int top, int width, int height)
{
    const QSize hint = widget->sizeHint();
    widget->setGeometry(twipsToPixels(left), twipsToPixels(top), width > 0 ? twipsToPixels(width) : hint.width(),
        height > 0 ? twipsToPixels(height) : hint.height());
}

} // namespace kinmora
