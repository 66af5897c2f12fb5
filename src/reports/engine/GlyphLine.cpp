/*
 * Draws a short line as one glyph run from cached per-font data. glyphsOf keeps, per font key, a
 * QRawFont with its ascent and descent, plus each character's glyph index and advance as it is
 * met. draw lays the glyphs end to end by those advances, and refuses before painting anything it
 * cannot draw this way.
 */
#include "reports/engine/GlyphLine.h"

#include <QGlyphRun>
#include <QPainter>

namespace kinmora::report {

namespace {

// Letters that are drawn as they come: Latin letters with their accents (Ñ), digits,
// punctuation. Anything else may need shaping (joined scripts, combining marks).
bool plain(char16_t c)
{
    return c >= 0x20 && c < 0x2B0 && c != 0x7F;
}

} // namespace

// Fonts with the same QFont::key() share one entry. A raw font that comes out invalid stays cached
// too, so later draws with that font fail at once.
GlyphLine::FontGlyphs& GlyphLine::glyphsOf(const QFont& font)
{
    const QString key = font.key();
    auto it = m_fonts.find(key);
    if (it == m_fonts.end()) {
        FontGlyphs f;
        f.raw = QRawFont::fromFont(font);
        f.ascent = f.raw.ascent();
        f.descent = f.raw.descent();
        it = m_fonts.insert(key, f);
    }
    return *it;
}

bool GlyphLine::draw(
    QPainter& painter, const QFont& font, const QString& text, const QRect& rect, Qt::Alignment alignment)
{
    if (font.underline() || font.strikeOut() || font.overline())
        return false;
    FontGlyphs& f = glyphsOf(font);
    if (!f.raw.isValid())
        return false;
    QList<quint32> indexes;
    QList<QPointF> positions;
    indexes.reserve(text.size());
    positions.reserve(text.size());
    qreal x = 0;
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (!plain(c))
            return false;
        auto g = f.glyphs.constFind(c);
        if (g == f.glyphs.constEnd()) {
            Glyph glyph;
            const QList<quint32> found = f.raw.glyphIndexesForString(QString(qc));
            // Failed lookups are not cached, so the character is looked up again on the next draw.
            // Glyph 0 is accepted only for the blank.
            if (found.size() != 1 || (found[0] == 0 && c != 0x20))
                return false; // the font lacks it: let the font fallback find it
            glyph.index = found[0];
            const QList<QPointF> advances = f.raw.advancesForGlyphIndexes(found);
            glyph.advance = advances.value(0).x();
            g = f.glyphs.insert(c, glyph);
        }
        indexes.append(g->index);
        positions.append(QPointF(x, 0));
        // Positions are relative to the run's origin: advances 7, 7 and 5 give x 0, 7 and 14 and a
        // width of 19.
        x += g->advance;
    }
    const qreal width = x;
    if (width > rect.width())
        return false; // cut with an ellipsis by the caller
    qreal left = rect.left();
    if (alignment & Qt::AlignRight)
        left = rect.left() + rect.width() - width;
    else if (alignment & Qt::AlignHCenter)
        left = rect.left() + (rect.width() - width) / 2;
    // The ascent-plus-descent box is centred in the rect: top 0, height 300, ascent 200 and
    // descent 60 put the baseline at 20 + 200 = 220.
    const qreal baseline = rect.top() + (rect.height() - f.ascent - f.descent) / 2 + f.ascent;
    QGlyphRun run;
    run.setRawFont(f.raw);
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    painter.drawGlyphRun(QPointF(left, baseline), run);
    return true;
}

} // namespace kinmora::report
