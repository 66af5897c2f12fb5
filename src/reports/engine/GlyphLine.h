#pragma once

#include <QFont>
#include <QHash>
#include <QRawFont>
#include <QRect>
#include <QString>

class QPainter;

namespace kinmora::report {

// Draws one line of plain text with the glyphs and advances of its font looked up once per
// character, instead of shaping every text anew: a long report draws millions of short texts
// (names, numbers, dates) whose letters need no shaping. Texts it cannot draw so (letters the
// font lacks, scripts that need shaping, a line that does not fit and must be cut) are left to
// QPainter::drawText by the caller.
class GlyphLine
{
public:
    // Draws `text` in `rect` (twips, as the painter's transform maps them), aligned left, right or
    // centred, on the font's ascent as QPainter places a line. Returns false, drawing nothing,
    // when the text must go the slow way.
    bool draw(QPainter& painter, const QFont& font, const QString& text, const QRect& rect, Qt::Alignment alignment);

private:
    struct Glyph
    {
        quint32 index = 0;
        qreal advance = 0;
    };
    struct FontGlyphs
    {
        QRawFont raw;
        qreal ascent = 0;
        qreal descent = 0;
        QHash<char16_t, Glyph> glyphs;
    };
    FontGlyphs& glyphsOf(const QFont& font);

    QHash<QString, FontGlyphs> m_fonts;
};

} // namespace kinmora::report
