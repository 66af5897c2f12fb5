/*
 * Paints the client area's background as an image sized to the area and sets it as the area's
 * brush, drawing it again on each resize to a non-empty size. picture is static and needs no
 * widget, so the same drawing can be made at any size.
 */
#include "app/MainBackground.h"

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QResizeEvent>

namespace kinmora {

MainBackground::MainBackground(QWidget* parent)
    : QMdiArea(parent)
{
    setObjectName(QStringLiteral("MDIClient"));
    // Drawn at 800 by 600 so there is a background before the first resize event brings the real
    // size.
    setBackground(QBrush(picture(QSize(800, 600))));
}

void MainBackground::resizeEvent(QResizeEvent* event)
{
    // A size with zero width or height keeps the brush that was set before.
    if (!event->size().isEmpty())
        setBackground(QBrush(picture(event->size())));
    QMdiArea::resizeEvent(event);
}

QImage MainBackground::picture(const QSize& size)
{
    // An empty size is drawn at 1 by 1, so the painter always works on a valid image.
    const QSize s = size.isEmpty() ? QSize(1, 1) : size;
    QImage image(s, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient field(0, 0, s.width(), s.height());
    field.setColorAt(0.0, QColor(0x0d, 0x3b, 0x4f));
    field.setColorAt(0.55, QColor(0x14, 0x5c, 0x6a));
    field.setColorAt(1.0, QColor(0x1f, 0x7a, 0x78));
    p.fillRect(image.rect(), field);

    QRadialGradient glow(QPointF(s.width() * 0.78, s.height() * 0.30), qMax(s.width(), s.height()) * 0.55);
    glow.setColorAt(0.0, QColor(255, 255, 255, 40));
    glow.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.fillRect(image.rect(), glow);

    // A fan of three membership cards, each with a stripe, a chip and a few lines of text.
    const qreal unit = qMin(s.width(), s.height()) / 600.0;
    // Everything scales with the shorter side against 600: at 800 by 600 unit is 1 and a card is
    // 340 by 214; at 1600 by 1200 unit is 2 and a card is 680 by 428.
    const QSizeF card(340 * unit, 214 * unit);
    const QPointF centre(s.width() * 0.70, s.height() * 0.46);
    const qreal angles[] = { -16, -4, 8 };
    const int alphas[] = { 40, 60, 90 };
    for (int i = 0; i < 3; ++i) {
        p.save();
        // Cards are offset by -34, 0 and 34 units across and drop 10 units each; later cards are
        // more opaque and are painted over the earlier ones.
        p.translate(centre + QPointF((i - 1) * 34 * unit, (i - 1) * 10 * unit));
        p.rotate(angles[i]);
        const QRectF r(-card.width() / 2, -card.height() / 2, card.width(), card.height());
        QPainterPath path;
        path.addRoundedRect(r, 16 * unit, 16 * unit);
        p.fillPath(path, QColor(255, 255, 255, alphas[i]));
        p.setPen(QPen(QColor(255, 255, 255, alphas[i] + 40), 1.5 * unit));
        p.drawPath(path);
        // The border is 40 alpha above the card and the stripe half the card's alpha; the gold
        // chip is 60 above, so it reaches 150 on the front card.
        p.fillRect(QRectF(r.left(), r.top() + 30 * unit, r.width(), 26 * unit), QColor(255, 255, 255, alphas[i] / 2));
        p.fillRect(QRectF(r.left() + 24 * unit, r.top() + 84 * unit, 46 * unit, 34 * unit),
            QColor(0xf2, 0xc9, 0x4c, alphas[i] + 60));
        for (int line = 0; line < 3; ++line)
            p.fillRect(
                QRectF(r.left() + 24 * unit, r.top() + (138 + line * 20) * unit, (180 - line * 40) * unit, 8 * unit),
                QColor(255, 255, 255, alphas[i]));
        p.restore();
    }

    // A small cross, the sign of the hospital.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 150));
    const qreal c = 18 * unit;
    const QPointF at(48 * unit, s.height() - 96 * unit);
    // Two rounded bars of c by 3c, one upright and one across, each offset by c, meet in the
    // middle of a 3c square whose corner is at.
    p.drawRoundedRect(QRectF(at.x() + c, at.y(), c, 3 * c), 3 * unit, 3 * unit);
    p.drawRoundedRect(QRectF(at.x(), at.y() + c, 3 * c, c), 3 * unit, 3 * unit);

    QFont title(QStringLiteral("DejaVu Sans"));
    // The pixel sizes never drop below 12 and 9, so the name and the line under it stay readable
    // in a small window.
    title.setPixelSize(qMax(12, int(44 * unit)));
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(255, 255, 255, 210));
    p.drawText(QPointF(at.x() + 3 * c + 20 * unit, at.y() + 2.2 * c), QStringLiteral("Kinmora"));
    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(qMax(9, int(17 * unit)));
    p.setFont(sub);
    p.setPen(QColor(255, 255, 255, 170));
    p.drawText(QPointF(at.x() + 3 * c + 22 * unit, at.y() + 3.4 * c), QStringLiteral("Patient membership cards"));
    return image;
}

} // namespace kinmora
