/*
 * Lays out and draws a page's operations. placeText fixes a text item's font size, lines and
 * baseline origins. paint and matchRects both go through placeText, so found text is boxed where
 * it was painted. wrapLines breaks over-wide text at blanks for items allowing several lines. All
 * measuring goes through DrawnFont::of for the placed font.
 */
#include "reports/engine/PageContent.h"

#include "reports/engine/DrawnFont.h"

#include <QPainter>
#include <algorithm>

namespace kinmora::report {

// Only text ops with non-empty text contribute, one per line. Lines, boxes and pictures add
// nothing.
QString PageContent::text() const
{
    QStringList lines;
    for (const PageOp& op : ops) {
        if (op.kind == PageOp::Kind::Text && !op.text.isEmpty())
            lines.append(op.text);
    }
    return lines.join(QLatin1Char('\n'));
}

namespace {

// Splits a text at blanks into lines no wider than `width`; a word wider than a line is cut
// wherever it must. Returns no more than `maxLines` lines, the last one ending in "..." when the
// text goes on.
QStringList wrapLines(const QString& text, const DrawnFont& m, qreal width, int maxLines)
{
    QStringList lines;
    QString line;
    // Runs of blanks collapse, since empty parts are dropped.
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    int w = 0;
    for (; w < words.size(); ++w) {
        const QString candidate = line.isEmpty() ? words[w] : line + QLatin1Char(' ') + words[w];
        if (m.width(candidate) <= width) {
            line = candidate;
            continue;
        }
        // The line is full. When it is the last allowed, the loop stops with w on the unplaced
        // word, so the ellipsis step below sees that words remain.
        if (!line.isEmpty()) {
            lines.append(line);
            line.clear();
            if (lines.size() == maxLines)
                break;
        }
        // A word wider than a whole line: as much of it as fits, the rest on the next line.
        QString word = words[w];
        while (m.width(word) > width && lines.size() < maxLines) {
            int cut = word.size() - 1;
            // The cut never drops below one character, so each pass shortens the word and the loop
            // ends even when one character is too wide.
            while (cut > 1 && m.width(word.left(cut)) > width)
                --cut;
            lines.append(word.left(cut));
            word = word.mid(cut);
        }
        if (lines.size() == maxLines)
            break;
        line = word;
    }
    if (!line.isEmpty() && lines.size() < maxLines)
        lines.append(line);
    // Words remain, so the last line is joined with all the rest and elided to the width.
    const bool more = w < words.size();
    if (more && !lines.isEmpty()) {
        const QString rest = lines.last() + QLatin1Char(' ') + QStringList(words.mid(w)).join(QLatin1Char(' '));
        lines.last() = m.elided(rest, width);
    }
    return lines;
}

} // namespace

PlacedText placeText(const PageOp& op)
{
    PlacedText placed;
    placed.font = op.font;
    const qreal width = op.rect.width();
    // Shrink half a point at a time while the text is too wide for one line.
    if (op.minPointSize > 0) {
        // The 1e-9 tolerance lets the size land exactly on the minimum. At 10 pt with a minimum of
        // 9, the tries are 9.5 and then 9, and never lower.
        while (
            placed.font.pointSize - 0.5 >= op.minPointSize - 1e-9 && DrawnFont::of(placed.font).width(op.text) > width)
            placed.font.pointSize -= 0.5;
    }
    const DrawnFont& m = DrawnFont::of(placed.font);
    if (m.width(op.text) <= width)
        placed.lines = QStringList { op.text };
    else if (op.maxLines > 1)
        placed.lines = wrapLines(op.text, m, width, op.maxLines);
    else
        placed.lines = QStringList { m.elided(op.text, width) };
    // The lines are centred as a block on the item's middle.
    const qreal lineHeight = m.ascent() + m.descent();
    // The lines are centred as a block. With top 0, height 600, ascent 200, descent 60 and two
    // lines, the first baseline is (600 − 520) / 2 + 200 = 240 and the second is 500.
    qreal y = op.rect.top() + (op.rect.height() - lineHeight * placed.lines.size()) / 2 + m.ascent();
    for (const QString& line : std::as_const(placed.lines)) {
        const qreal advance = m.width(line);
        qreal x = op.rect.left();
        if (op.alignment & Qt::AlignRight)
            x = op.rect.left() + op.rect.width() - advance;
        else if (op.alignment & Qt::AlignHCenter)
            x = op.rect.left() + (op.rect.width() - advance) / 2;
        placed.origins.append(QPointF(x, y));
        y += lineHeight;
    }
    return placed;
}

QList<QRectF> matchRects(const PageContent& page, const QString& text)
{
    QList<QRectF> rects;
    // An empty search finds nothing.
    if (text.isEmpty())
        return rects;
    for (const PageOp& op : page.ops) {
        if (op.kind != PageOp::Kind::Text || op.text.isEmpty() || !op.text.contains(text, Qt::CaseInsensitive))
            continue;
        const PlacedText placed = placeText(op);
        const DrawnFont& m = DrawnFont::of(placed.font);
        for (int i = 0; i < placed.lines.size(); ++i) {
            const QString& line = placed.lines[i];
            // Each search resumes after the previous match, so matches do not overlap: "aa" is
            // found once in "aaa". Matches split by wrapping or lost to an ellipsis are not found.
            for (int at = line.indexOf(text, 0, Qt::CaseInsensitive); at >= 0;
                 at = line.indexOf(text, at + text.size(), Qt::CaseInsensitive)) {
                const qreal x = placed.origins[i].x() + m.width(line.left(at));
                rects.append(
                    QRectF(x, placed.origins[i].y() - m.ascent(), m.width(line.mid(at, text.size())), m.height()));
            }
        }
    }
    // In reading order: down the page by line (items of one line differ by a few twips), then across.
    const auto line = [](const QRectF& r) { return qRound(r.center().y() / 60.0); };
    std::stable_sort(rects.begin(), rects.end(), [&line](const QRectF& a, const QRectF& b) {
        return line(a) != line(b) ? line(a) < line(b) : a.left() < b.left();
    });
    return rects;
}

void paint(QPainter& painter, const PageContent& page)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The font is compared by address, so setFont runs only when a different font object is
    // returned.
    const QFont* currentFont = nullptr;
    QColor currentColor;
    for (const PageOp& op : page.ops) {
        switch (op.kind) {
        case PageOp::Kind::Text: {
            if (op.text.isEmpty())
                break;
            const PlacedText placed = placeText(op);
            const QFont& font = DrawnFont::of(placed.font).font();
            if (currentFont != &font) {
                painter.setFont(font);
                currentFont = &font;
            }
            // Line and box ops change the pen and clear currentColor, so the next text sets its
            // solid zero-width pen again.
            if (currentColor != op.color || painter.pen().style() != Qt::SolidLine || painter.pen().widthF() != 0) {
                painter.setPen(QPen(op.color, 0));
                currentColor = op.color;
            }
            for (int i = 0; i < placed.lines.size(); ++i)
                painter.drawText(placed.origins[i], placed.lines[i]);
            break;
        }
        case PageOp::Kind::Line:
            painter.setPen(QPen(op.color, op.lineWidth));
            currentColor = QColor();
            // The end corner is left plus width and top plus height, not QRect::right() and
            // bottom(), which are one less.
            painter.drawLine(
                op.rect.topLeft(), QPoint(op.rect.left() + op.rect.width(), op.rect.top() + op.rect.height()));
            break;
        case PageOp::Kind::Box:
            painter.setPen(op.lineWidth > 0 ? QPen(op.color, op.lineWidth) : QPen(Qt::NoPen));
            currentColor = QColor();
            painter.setBrush(op.fill.isValid() ? QBrush(op.fill) : QBrush(Qt::NoBrush));
            painter.drawRect(op.rect);
            // The brush is cleared after each box, so no later op inherits the fill.
            painter.setBrush(Qt::NoBrush);
            break;
        case PageOp::Kind::Picture:
            if (!op.picture.isNull())
                painter.drawImage(op.rect, op.picture);
            break;
        }
    }
    painter.restore();
}

} // namespace kinmora::report
