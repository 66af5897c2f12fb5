#pragma once

#include "reports/engine/ReportDefinition.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace kinmora::report {

// One thing drawn on a page, in twips from the page's top left corner.
struct PageOp
{
    enum class Kind { Text, Line, Box, Picture };
    Kind kind = Kind::Text;
    QRect rect;
    QString text;
    ItemFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QColor color = Qt::black;
    QColor fill;
    int lineWidth = 15;
    double minPointSize = 0; // text: shrink down to this size before wrapping (0: never)
    int maxLines = 1; // text: wrap onto up to this many lines
    QImage picture;
};

// A text item as it is drawn: the font size it got and its lines, each with its baseline origin,
// in twips.
struct PlacedText
{
    ItemFont font;
    QStringList lines;
    QList<QPointF> origins;
};

struct PageContent
{
    int number = 0; // 1-based
    QList<PageOp> ops;
    QString text() const; // the page's texts, one line each (search, tests)
};

// Paints one page with the painter's current transform mapping twips to the device.
void paint(QPainter& painter, const PageContent& page);
// How a text item is drawn: shrunk, wrapped and cut as its item allows, placed by its alignment.
PlacedText placeText(const PageOp& op);
// Where each occurrence of `text` (any case) is drawn on a laid-out page, in twips, in reading order.
QList<QRectF> matchRects(const PageContent& page, const QString& text);

} // namespace kinmora::report
