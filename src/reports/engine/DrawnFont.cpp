#include "reports/engine/DrawnFont.h"

#include <QtEndian>
#include <algorithm>
#include <memory>

namespace kinmora::report {

namespace {

QFont makeFont(const ItemFont& f)
{
    QFont font(f.family);
    // The painter works in twips: a point is 20 twips.
    font.setPixelSize(std::max(1, int(f.pointSize * 20 + 0.5)));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

bool needsShaping(QChar c)
{
    if (c.isSurrogate() || c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0))
        return true;
    switch (c.category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
        return true;
    default:
        return false;
    }
}

} // namespace

const DrawnFont& DrawnFont::of(const ItemFont& f)
{
    // A report uses a handful of looks, asked for millions of times: a short list beats a key.
    static thread_local std::vector<std::pair<ItemFont, std::unique_ptr<DrawnFont>>> fonts;
    for (const auto& [look, font] : fonts) {
        if (look == f)
            return *font;
    }
    fonts.emplace_back(f, std::unique_ptr<DrawnFont>(new DrawnFont(f)));
    return *fonts.back().second;
}

DrawnFont::DrawnFont(const ItemFont& f)
    : m_font(makeFont(f))
    , m_metrics(m_font)
    , m_raw(QRawFont::fromFont(m_font))
    , m_pixelSize(m_font.pixelSize())
    , m_glyphs(0x10000)
{
    // A bold or italic look the family lacks is drawn emboldened or slanted by the font engine;
    // such a font is not the file's, and a PDF gets it from Qt's own writer.
    const bool boldOk = !f.bold || m_raw.weight() >= QFont::DemiBold;
    const bool italicOk = !f.italic || m_raw.style() != QFont::StyleNormal;
    m_embeddable = m_raw.isValid() && boldOk && italicOk && !m_raw.fontTable("glyf").isEmpty()
        && m_raw.fontTable("head").size() >= 54 && !m_raw.fontTable("loca").isEmpty()
        && m_raw.fontTable("maxp").size() >= 6;
    readKerning();
    // A font that kerns only through its layout tables, without a kerning table, is drawn without
    // kerning everywhere: Qt's drawing of it on the screen and on paper then matches these widths.
    if (m_nearKerning.empty() && m_kerning.isEmpty() && !m_raw.fontTable("GPOS").isEmpty()) {
        m_font.setKerning(false);
        m_metrics = QFontMetricsF(m_font);
    }
}

// The pairs of the font's kerning table (the horizontal ones, format 0), as Qt's text layout
// applies them.
void DrawnFont::readKerning()
{
    const QByteArray head = m_raw.fontTable("head");
    const QByteArray kern = m_raw.fontTable("kern");
    if (head.size() < 54 || kern.size() < 4)
        return;
    // Font tables are big-endian.
    const auto u16 = [&kern](qsizetype at) { return qFromBigEndian<quint16>(kern.constData() + at); };
    const double unitsPerEm = qFromBigEndian<quint16>(head.constData() + 18);
    if (unitsPerEm <= 0 || u16(0) != 0)
        return;
    const int tables = u16(2);
    m_nearKerning.assign(size_t(kNearGlyphs) * kNearGlyphs, 0.0f);
    qsizetype at = 4;
    for (int t = 0; t < tables && at + 6 <= kern.size(); ++t) {
        const quint16 length = u16(at + 2);
        const quint16 coverage = u16(at + 4);
        // Format 0, horizontal, kerning values (not minimums), along the line.
        if ((coverage >> 8) == 0 && (coverage & 0x0f) == 0x01 && at + 14 <= kern.size()) {
            const int pairs = u16(at + 6);
            qsizetype p = at + 14;
            for (int i = 0; i < pairs && p + 6 <= kern.size(); ++i, p += 6) {
                const qint16 value = qint16(u16(p + 4));
                const quint16 left = u16(p);
                const quint16 right = u16(p + 2);
                const float twips = float(value * m_pixelSize / unitsPerEm);
                if (left < kNearGlyphs && right < kNearGlyphs)
                    m_nearKerning[size_t(left) * kNearGlyphs + right] = twips;
                else
                    m_kerning.insert((quint32(left) << 16) | right, twips);
            }
        }
        if (length < 6)
            break;
        at += length;
    }
}

float DrawnFont::kerning(quint16 left, quint16 right) const
{
    if (left < kNearGlyphs && right < kNearGlyphs)
        return m_nearKerning.empty() ? 0.0f : m_nearKerning[size_t(left) * kNearGlyphs + right];
    if (m_kerning.isEmpty())
        return 0.0f;
    return m_kerning.value((quint32(left) << 16) | right, 0.0f);
}

const DrawnFont::Glyph& DrawnFont::glyph(char16_t c) const
{
    Glyph& g = m_glyphs[c];
    if (g.advance != -1)
        return g;
    g.advance = -2;
    const QChar ch(c);
    if (!m_raw.isValid() || needsShaping(ch))
        return g;
    const QList<quint32> indexes = m_raw.glyphIndexesForString(QString(ch));
    if (indexes.size() != 1 || indexes[0] == 0 || indexes[0] > 0xffff)
        return g;
    // The font's own advance, unhinted, as Qt's text layout takes it.
    const QList<QPointF> advances = m_raw.advancesForGlyphIndexes(indexes, QRawFont::UseDesignMetrics);
    if (advances.size() != 1)
        return g;
    g.index = quint16(indexes[0]);
    g.advance = float(advances[0].x());
    return g;
}

bool DrawnFont::simpleWidth(const QString& text, qreal& width) const
{
    width = 0;
    quint16 previous = 0;
    for (QChar c : text) {
        const Glyph& g = glyph(c.unicode());
        if (g.advance < 0)
            return false;
        width += g.advance;
        if (previous)
            width += kerning(previous, g.index);
        previous = g.index;
    }
    return true;
}

qreal DrawnFont::width(const QString& text) const
{
    qreal w = 0;
    return simpleWidth(text, w) ? w : m_metrics.horizontalAdvance(text);
}

QString DrawnFont::elided(const QString& text, qreal width) const
{
    qreal whole = 0;
    if (!simpleWidth(text, whole))
        return m_metrics.elidedText(text, Qt::ElideRight, width);
    // A single character is never cut.
    if (text.size() <= 1 || whole <= width)
        return text;
    const Glyph& dots = glyph(0x2026);
    const QString ellipsis = dots.advance >= 0 ? QString(QChar(0x2026)) : QStringLiteral("...");
    // As Qt's text layout cuts: characters are kept while the width up to and including each,
    // with its kerning towards the next, stays under the room the ellipsis leaves.
    const qreal room = width - this->width(ellipsis);
    if (room < 0)
        return {};
    qreal w = 0;
    int n = 0;
    const Glyph* g = &glyph(text[0].unicode());
    for (; n < text.size() - 1; ++n) {
        const Glyph& next = glyph(text[n + 1].unicode());
        w += g->advance + kerning(g->index, next.index);
        if (w >= room)
            break;
        g = &next;
    }
    return text.left(n) + ellipsis;
}

bool DrawnFont::glyphs(const QString& text, std::vector<quint16>& out, std::vector<float>& kerning) const
{
    out.clear();
    kerning.clear();
    out.reserve(size_t(text.size()));
    kerning.reserve(size_t(text.size()));
    for (QChar c : text) {
        const Glyph& g = glyph(c.unicode());
        if (g.advance < 0)
            return false;
        kerning.push_back(out.empty() ? 0.0f : this->kerning(out.back(), g.index));
        out.push_back(g.index);
    }
    return true;
}

} // namespace kinmora::report
