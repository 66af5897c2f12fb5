#pragma once

#include "reports/engine/ReportDefinition.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QRawFont>
#include <QString>
#include <vector>

namespace kinmora::report {

// A report font as the pages are drawn with it: in twips (a point is 20 twips), unhinted, so that
// a text measures the same on the screen, on paper and in a PDF.
//
// A text made only of characters the font itself holds (nearly every name, address and heading)
// is measured from a table of advances, one per character, and the font's kerning pairs, with no
// text shaping: a report of fifteen thousand pages measures millions of texts. Any other text (a
// character the font lacks, a combining mark, a character outside the basic plane) is measured
// by Qt's text layout.
class DrawnFont
{
public:
    // One per look (family, size, bold, italic, underline), made on first use, per thread.
    static const DrawnFont& of(const ItemFont& f);

    const QFont& font() const { return m_font; }
    const QRawFont& raw() const { return m_raw; }
    qreal pixelSize() const { return m_pixelSize; }
    qreal ascent() const { return m_metrics.ascent(); }
    qreal descent() const { return m_metrics.descent(); }
    qreal height() const { return m_metrics.height(); }
    qreal underlinePos() const { return m_metrics.underlinePos(); }
    qreal lineWidth() const { return m_metrics.lineWidth(); }
    bool underline() const { return m_font.underline(); }
    // The font file can be embedded in a PDF as it is drawn: a TrueType font, not emboldened or
    // slanted by the font engine.
    bool embeddable() const { return m_embeddable; }

    qreal width(const QString& text) const;
    // The text cut at its end with an ellipsis to fit `width`.
    QString elided(const QString& text, qreal width) const;
    // The font's glyph for each character of `text`, and the kerning before each glyph (twips);
    // false when the text needs shaping.
    bool glyphs(const QString& text, std::vector<quint16>& out, std::vector<float>& kerning) const;

private:
    explicit DrawnFont(const ItemFont& f);
    struct Glyph
    {
        float advance = -1; // twips; -1: not looked up yet; -2: needs shaping
        quint16 index = 0;
    };
    const Glyph& glyph(char16_t c) const;
    // The width from the advances and kerning pairs; false when the text needs shaping.
    bool simpleWidth(const QString& text, qreal& width) const;
    float kerning(quint16 left, quint16 right) const; // twips
    void readKerning();

    QFont m_font;
    QFontMetricsF m_metrics;
    QRawFont m_raw;
    qreal m_pixelSize = 0;
    bool m_embeddable = false;
    mutable std::vector<Glyph> m_glyphs; // by UTF-16 code unit
    // Kerning in twips: pairs of the first glyphs (the letters, digits and signs of most texts) in
    // a table, the rest by (left glyph << 16 | right glyph).
    static constexpr int kNearGlyphs = 256;
    std::vector<float> m_nearKerning;
    QHash<quint32, float> m_kerning;
};

} // namespace kinmora::report
