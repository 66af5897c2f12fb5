#include "reports/engine/PdfDocument.h"

#include "data/Clock.h"
#include "reports/engine/DrawnFont.h"

#include <QImage>
#include <QRawFont>
#include <QtEndian>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

namespace kinmora::report {

namespace {

// Objects known before the pages: the catalogue, the page tree, the shared resources, the
// document information.
constexpr int kCatalog = 1;
constexpr int kPages = 2;
constexpr int kResources = 3;
constexpr int kInfo = 4;

// Page streams are compressed quickly: a long report is mostly names and numbers, which the
// fastest level packs nearly as tightly as the default.
constexpr int kPageCompression = 1;

void appendNumber(QByteArray& out, double v, int decimals = 2)
{
    const double scale = decimals == 3 ? 1000.0 : 100.0;
    double r = std::round(v * scale) / scale;
    if (r == 0)
        r = 0; // no "-0"
    char buf[40];
    std::to_chars_result res;
    if (r == std::floor(r) && std::abs(r) < 1e15) {
        res = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(r));
    } else {
        res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, decimals);
        while (res.ptr[-1] == '0')
            --res.ptr;
        if (res.ptr[-1] == '.')
            --res.ptr;
    }
    out.append(buf, res.ptr - buf);
}

// Numbers, each followed by a blank, then what takes them (an operator and its line end).
void appendOperation(QByteArray& out, std::initializer_list<double> numbers, const char* op, int decimals = 2)
{
    for (double v : numbers) {
        appendNumber(out, v, decimals);
        out.append(' ');
    }
    out.append(op);
}

void appendColor(QByteArray& out, const QColor& c, const char* op)
{
    appendOperation(out, { c.redF(), c.greenF(), c.blueF() }, op, 3);
}

void appendHex16(QByteArray& out, quint16 v)
{
    static const char digits[] = "0123456789ABCDEF";
    out.append(digits[(v >> 12) & 15]);
    out.append(digits[(v >> 8) & 15]);
    out.append(digits[(v >> 4) & 15]);
    out.append(digits[v & 15]);
}

// A text string of the document information: UTF-16 with its byte order mark, in hex.
QByteArray textString(const QString& s)
{
    QByteArray out("<FEFF");
    for (QChar c : s)
        appendHex16(out, c.unicode());
    out.append('>');
    return out;
}

QByteArray pdfName(const QString& s)
{
    QByteArray out;
    for (QChar c : s) {
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            out.append(char(c.unicode()));
    }
    return out.isEmpty() ? QByteArray("Font") : out;
}

QByteArray deflate(const QByteArray& data, int level)
{
    // qCompress gives a zlib stream (FlateDecode) after four bytes of length.
    return qCompress(data, level).mid(4);
}

// Font tables are big-endian.
quint16 u16(const QByteArray& b, qsizetype at)
{
    return qFromBigEndian<quint16>(b.constData() + at);
}

quint32 u32(const QByteArray& b, qsizetype at)
{
    return qFromBigEndian<quint32>(b.constData() + at);
}

template <typename T> void put(QByteArray& b, T v)
{
    const qsizetype at = b.size();
    b.resize(at + qsizetype(sizeof(T)));
    qToBigEndian(v, b.data() + at);
}

quint32 tableChecksum(const QByteArray& padded)
{
    quint32 sum = 0;
    for (qsizetype i = 0; i + 3 < padded.size(); i += 4)
        sum += u32(padded, i);
    return sum;
}

// The outlines of a TrueType font: where each glyph's data lies in 'glyf', by the 'loca' table.
struct GlyphOutlines
{
    QByteArray loca;
    QByteArray glyf;
    bool longOffsets = false;

    qsizetype offset(int g) const
    {
        if (longOffsets)
            return (g * 4 + 3) < loca.size() ? qsizetype(u32(loca, g * 4)) : -1;
        return (g * 2 + 1) < loca.size() ? qsizetype(u16(loca, g * 2)) * 2 : -1;
    }

    QByteArray glyph(int g) const
    {
        const qsizetype from = offset(g);
        const qsizetype to = offset(g + 1);
        if (from < 0 || to < from || to > glyf.size())
            return {};
        return glyf.mid(from, to - from);
    }
};

// The glyphs used, glyph 0, and the components of composite glyphs among them.
std::set<int> glyphsToKeep(const GlyphOutlines& outlines, int numGlyphs, const std::vector<quint16>& used)
{
    std::set<int> keep;
    std::vector<int> todo(used.begin(), used.end());
    todo.push_back(0);
    while (!todo.empty()) {
        const int g = todo.back();
        todo.pop_back();
        if (g >= numGlyphs || !keep.insert(g).second)
            continue;
        const QByteArray data = outlines.glyph(g);
        if (data.size() < 10 || qint16(u16(data, 0)) >= 0)
            continue;
        qsizetype at = 10;
        for (;;) {
            if (at + 4 > data.size())
                break;
            const quint16 flags = u16(data, at);
            todo.push_back(u16(data, at + 2));
            at += 4 + ((flags & 0x0001) ? 4 : 2);
            if (flags & 0x0008)
                at += 2;
            else if (flags & 0x0040)
                at += 4;
            else if (flags & 0x0080)
                at += 8;
            if (!(flags & 0x0020))
                break;
        }
    }
    return keep;
}

// New 'glyf' and 'loca' tables (long offsets) with the outlines of the kept glyphs only.
std::pair<QByteArray, QByteArray> keptOutlines(const GlyphOutlines& outlines, int numGlyphs, const std::set<int>& keep)
{
    QByteArray newGlyf;
    QByteArray newLoca;
    for (int g = 0; g < numGlyphs; ++g) {
        put<quint32>(newLoca, quint32(newGlyf.size()));
        if (keep.count(g)) {
            newGlyf.append(outlines.glyph(g));
            while (newGlyf.size() % 4)
                newGlyf.append('\0');
        }
    }
    put<quint32>(newLoca, quint32(newGlyf.size()));
    return { newGlyf, newLoca };
}

// A TrueType file of the given tables (in the order of their tags): the table directory, then the
// tables, each padded to four bytes.
QByteArray trueTypeFile(std::vector<std::pair<QByteArray, QByteArray>> tables)
{
    const int n = int(tables.size());
    int power = 1, log2 = 0;
    while (power * 2 <= n) {
        power *= 2;
        ++log2;
    }
    QByteArray out;
    put<quint32>(out, 0x00010000);
    put<quint16>(out, quint16(n));
    put<quint16>(out, quint16(power * 16));
    put<quint16>(out, quint16(log2));
    put<quint16>(out, quint16(n * 16 - power * 16));
    quint32 at = quint32(12 + 16 * n);
    QByteArray body;
    for (auto& [tag, data] : tables) {
        const quint32 length = quint32(data.size());
        while (data.size() % 4)
            data.append('\0');
        out.append(tag);
        put<quint32>(out, tableChecksum(data));
        put<quint32>(out, at + quint32(body.size()));
        put<quint32>(out, length);
        body.append(data);
    }
    return out + body;
}

// The font file with only the glyphs a document uses (and the glyphs those are built from); the
// others keep their numbers but no outlines, so the text needs no new glyph numbers.
QByteArray trueTypeSubset(const QRawFont& raw, const std::vector<quint16>& used)
{
    QByteArray head = raw.fontTable("head");
    const QByteArray maxp = raw.fontTable("maxp");
    const GlyphOutlines outlines { raw.fontTable("loca"), raw.fontTable("glyf"), u16(head, 50) != 0 };
    const int numGlyphs = u16(maxp, 4);
    const auto [newGlyf, newLoca] = keptOutlines(outlines, numGlyphs, glyphsToKeep(outlines, numGlyphs, used));
    qToBigEndian<quint16>(1, head.data() + 50); // long offsets
    head[8] = head[9] = head[10] = head[11] = 0; // checksum adjustment, not checked by readers

    // The tables a PDF reader needs, in the order of their tags.
    std::vector<std::pair<QByteArray, QByteArray>> tables;
    for (const char* tag : { "cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "prep" }) {
        QByteArray data;
        if (qstrcmp(tag, "glyf") == 0)
            data = newGlyf;
        else if (qstrcmp(tag, "loca") == 0)
            data = newLoca;
        else if (qstrcmp(tag, "head") == 0)
            data = head;
        else
            data = raw.fontTable(tag);
        if (!data.isEmpty())
            tables.emplace_back(QByteArray(tag), data);
    }
    return trueTypeFile(std::move(tables));
}

} // namespace

struct PdfDocument::Face
{
    QRawFont raw;
    qreal pixelSize = 0;
    QByteArray resource; // "F1"
    QByteArray baseName;
    std::vector<char16_t> unicode = std::vector<char16_t>(0x10000, 0); // by glyph: the character it draws (0: unused)
    int object = 0; // the font dictionary, given when the document is finished
};

PdfDocument::PdfDocument(QIODevice& out, const QString& title, const QString& creator)
    : m_out(out)
    , m_title(title)
    , m_creator(creator)
    , m_offsets(kInfo + 1, 0)
{
    write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
}

PdfDocument::~PdfDocument() = default;

int PdfDocument::reserveObject()
{
    m_offsets.push_back(0);
    return int(m_offsets.size()) - 1;
}

void PdfDocument::write(const QByteArray& bytes)
{
    if (!m_ok)
        return;
    if (m_out.write(bytes) != bytes.size()) {
        m_ok = false;
        return;
    }
    m_offset += bytes.size();
}

void PdfDocument::beginObject(int id)
{
    m_offsets[size_t(id)] = m_offset;
    write(QByteArray::number(id) + " 0 obj\n");
}

void PdfDocument::writeStream(int id, const QByteArray& data, const QByteArray& dictionary, int level)
{
    const QByteArray body = level > 0 ? deflate(data, level) : data;
    beginObject(id);
    QByteArray head("<< /Length ");
    head += QByteArray::number(body.size());
    if (level > 0)
        head += " /Filter /FlateDecode";
    head += dictionary;
    head += " >>\nstream\n";
    write(head);
    write(body);
    write("\nendstream\nendobj\n");
}

PdfDocument::Face* PdfDocument::faceOf(const DrawnFont& font)
{
    // Asked for every text: by the drawn font, then (its first time) by the font file it draws
    // with, which the sizes of one look share.
    if (Face* known = m_faceByFont.value(&font))
        return known;
    const QRawFont& raw = font.raw();
    const QString name = raw.familyName() + QLatin1Char('|') + raw.styleName();
    if (Face* shared = m_faceByName.value(name)) {
        m_faceByFont.insert(&font, shared);
        return shared;
    }
    auto face = std::make_unique<Face>();
    face->raw = raw;
    face->pixelSize = font.pixelSize();
    const int index = int(m_faces.size());
    face->resource = "F" + QByteArray::number(index + 1);
    // A subset font's name begins with six capital letters of its own.
    QByteArray tag = "KNAAAA";
    for (int i = 5, v = index; i >= 2 && v > 0; --i, v /= 26)
        tag[i] = char('A' + v % 26);
    QByteArray base = pdfName(raw.familyName());
    const QString style = raw.styleName();
    if (!style.isEmpty() && style.compare(QLatin1String("Regular"), Qt::CaseInsensitive) != 0)
        base += "-" + pdfName(style);
    face->baseName = tag + "+" + base;
    Face* p = face.get();
    m_faces.push_back(std::move(face));
    m_faceByName.insert(name, p);
    m_faceByFont.insert(&font, p);
    return p;
}

namespace {

// An image's pixels in `format` (one to three bytes a pixel), row after row without padding,
// and the start of its image dictionary.
QByteArray packedRows(const QImage& image, QImage::Format format, int bytesPerPixel)
{
    const QImage converted = image.convertToFormat(format);
    const int bytesPerRow = image.width() * bytesPerPixel;
    QByteArray rows;
    rows.reserve(qsizetype(bytesPerRow) * image.height());
    for (int y = 0; y < image.height(); ++y)
        rows.append(reinterpret_cast<const char*>(converted.constScanLine(y)), bytesPerRow);
    return rows;
}

QByteArray imageDictionary(const QImage& image, const char* colorSpace)
{
    return QByteArray(" /Type /XObject /Subtype /Image /Width ") + QByteArray::number(image.width()) + " /Height "
        + QByteArray::number(image.height()) + " /ColorSpace /" + colorSpace + " /BitsPerComponent 8";
}

} // namespace

int PdfDocument::imageOf(const QImage& image)
{
    auto it = m_imageByKey.find(image.cacheKey());
    if (it != m_imageByKey.end())
        return *it;
    // Pictures are few and small: compressed at the usual level.
    int mask = 0;
    if (image.hasAlphaChannel()) {
        mask = reserveObject();
        writeStream(mask, packedRows(image, QImage::Format_Alpha8, 1), imageDictionary(image, "DeviceGray"), 6);
    }
    const bool gray = image.allGray();
    const int id = reserveObject();
    QByteArray dict = imageDictionary(image, gray ? "DeviceGray" : "DeviceRGB") + " /Interpolate true";
    if (mask)
        dict += " /SMask " + QByteArray::number(mask) + " 0 R";
    writeStream(id,
        gray ? packedRows(image, QImage::Format_Grayscale8, 1) : packedRows(image, QImage::Format_RGB888, 3), dict, 6);
    m_imageByKey.insert(image.cacheKey(), id);
    return id;
}

// One page's content stream as it is built: the graphics state already set (so each change is
// written once), the glyphs first used on the page and its pictures. Nothing reaches the file
// until the whole page has been accepted.
struct PdfDocument::PageStream
{
    PdfDocument& document;
    QByteArray c;
    bool inText = false;
    const Face* currentFace = nullptr;
    qreal currentSize = -1;
    QColor fill;
    QColor stroke;
    qreal strokeWidth = -1;
    std::vector<quint16> glyphs;
    std::vector<float> kerning;
    std::vector<std::pair<Face*, std::vector<std::pair<quint16, char16_t>>>> newGlyphs;
    QList<QImage> pictures;

    PageStream(PdfDocument& owner, const QSize& sizeTwips)
        : document(owner)
    {
        c.reserve(16384);
        // Twips, measured down from the top of the page.
        c.append("q ");
        appendOperation(c, { 0.05, 0, 0, -0.05, 0, sizeTwips.height() / 20.0 }, "cm 2 J 2 j\n");
    }

    void endText()
    {
        if (inText)
            c.append("ET\n");
        inText = false;
    }

    void setFill(const QColor& color)
    {
        if (fill != color) {
            appendColor(c, color, "rg\n");
            fill = color;
        }
    }

    void setStroke(const QColor& color, qreal width)
    {
        if (stroke != color) {
            appendColor(c, color, "RG\n");
            stroke = color;
        }
        if (strokeWidth != width) {
            appendOperation(c, { width }, "w\n");
            strokeWidth = width;
        }
    }

    void setFont(Face* face, const DrawnFont& font)
    {
        if (currentFace == face && currentSize == font.pixelSize())
            return;
        c.append('/');
        c.append(face->resource);
        c.append(' ');
        appendOperation(c, { font.pixelSize() }, "Tf\n");
        currentFace = face;
        currentSize = font.pixelSize();
    }

    // One line of glyphs with its kerning; the glyphs the face has not used yet are noted.
    void glyphRun(Face* face, const DrawnFont& font, const QString& line, const QPointF& origin)
    {
        appendOperation(c, { 1, 0, 0, -1, origin.x(), origin.y() }, "Tm [<");
        std::vector<std::pair<quint16, char16_t>> fresh;
        for (size_t k = 0; k < glyphs.size(); ++k) {
            if (kerning[k] != 0) {
                // A kerned pair: the next glyph moves by the pair's value, in thousandths of the
                // font size (a positive number moves it back).
                c.append("> ");
                appendNumber(c, -kerning[k] * 1000.0 / font.pixelSize());
                c.append(" <");
            }
            appendHex16(c, glyphs[k]);
            if (!face->unicode[glyphs[k]])
                fresh.emplace_back(glyphs[k], line[qsizetype(k)].unicode());
        }
        c.append(">] TJ\n");
        if (!fresh.empty())
            newGlyphs.emplace_back(face, std::move(fresh));
    }

    // False when a line cannot be drawn as it was measured.
    bool text(const PageOp& op)
    {
        if (op.text.isEmpty())
            return true;
        const PlacedText placed = placeText(op);
        const DrawnFont& font = DrawnFont::of(placed.font);
        if (!font.embeddable())
            return false;
        Face* face = document.faceOf(font);
        for (int i = 0; i < placed.lines.size(); ++i) {
            const QString& line = placed.lines[i];
            if (!font.glyphs(line, glyphs, kerning))
                return false;
            if (line.isEmpty())
                continue;
            if (!inText) {
                c.append("BT\n");
                inText = true;
            }
            setFont(face, font);
            setFill(op.color);
            glyphRun(face, font, line, placed.origins[i]);
            if (font.underline()) {
                endText();
                appendOperation(c,
                    { placed.origins[i].x(), placed.origins[i].y() + font.underlinePos() - font.lineWidth() / 2,
                        font.width(line), font.lineWidth() },
                    "re f\n");
            }
        }
        return true;
    }

    void line(const PageOp& op)
    {
        endText();
        setStroke(op.color, op.lineWidth);
        appendOperation(c, { double(op.rect.left()), double(op.rect.top()) }, "m ");
        appendOperation(
            c, { double(op.rect.left() + op.rect.width()), double(op.rect.top() + op.rect.height()) }, "l S\n");
    }

    void box(const PageOp& op)
    {
        endText();
        const bool stroked = op.lineWidth > 0;
        const bool filled = op.fill.isValid();
        if (!stroked && !filled)
            return;
        if (stroked)
            setStroke(op.color, op.lineWidth);
        if (filled)
            setFill(op.fill);
        appendOperation(c,
            { double(op.rect.left()), double(op.rect.top()), double(op.rect.width()), double(op.rect.height()) },
            stroked && filled ? "re B\n"
                : stroked     ? "re S\n"
                              : "re f\n");
    }

    // A picture is named by a placeholder until the page is accepted and its image written.
    void picture(const PageOp& op)
    {
        if (op.picture.isNull() || op.rect.isEmpty())
            return;
        endText();
        pictures.append(op.picture);
        c.append("q ");
        appendOperation(c,
            { double(op.rect.width()), 0, 0, double(-op.rect.height()), double(op.rect.left()),
                double(op.rect.top() + op.rect.height()) },
            "cm /Im@");
        c.append(QByteArray::number(pictures.size() - 1));
        c.append("@ Do Q\n");
    }

    bool add(const PageOp& op)
    {
        switch (op.kind) {
        case PageOp::Kind::Text:
            return text(op);
        case PageOp::Kind::Line:
            line(op);
            break;
        case PageOp::Kind::Box:
            box(op);
            break;
        case PageOp::Kind::Picture:
            picture(op);
            break;
        }
        return true;
    }

    // Accepted: the glyphs join their fonts and the pictures are written.
    void accept()
    {
        endText();
        c.append("Q\n");
        for (auto& [face, fresh] : newGlyphs) {
            for (const auto& [g, ch] : fresh) {
                if (!face->unicode[g])
                    face->unicode[g] = ch;
            }
        }
        for (int i = 0; i < pictures.size(); ++i) {
            const int id = document.imageOf(pictures[i]);
            c.replace("/Im@" + QByteArray::number(i) + "@", "/Im" + QByteArray::number(id));
        }
    }
};

bool PdfDocument::addPage(const QSize& sizeTwips, const PageContent& page)
{
    // The page is built whole before anything is written, so that a refused page leaves no trace.
    PageStream stream(*this, sizeTwips);
    for (const PageOp& op : page.ops) {
        if (!stream.add(op))
            return false;
    }
    stream.accept();
    const int content = reserveObject();
    writeStream(content, stream.c, {}, kPageCompression);
    const int pageObject = reserveObject();
    beginObject(pageObject);
    QByteArray p("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ");
    appendOperation(p, { sizeTwips.width() / 20.0, sizeTwips.height() / 20.0 }, "] /Resources 3 0 R /Contents ");
    p.append(QByteArray::number(content));
    p.append(" 0 R >>\nendobj\n");
    write(p);
    m_pages.append(pageObject);
    return true;
}

void PdfDocument::writeFace(Face& face)
{
    const QRawFont& raw = face.raw;
    std::vector<quint16> used; // in glyph order
    for (size_t g = 0; g < face.unicode.size(); ++g) {
        if (face.unicode[g])
            used.push_back(quint16(g));
    }
    const QByteArray file = trueTypeSubset(raw, used);
    const int fileObject = reserveObject();
    writeStream(fileObject, file, " /Length1 " + QByteArray::number(file.size()), 6);

    const QByteArray head = raw.fontTable("head");
    const double unitsPerEm = head.size() >= 54 ? u16(head, 18) : 1000;
    const auto em = [&](double designUnits) { return qRound(designUnits * 1000.0 / unitsPerEm); };
    const auto px = [&](qreal pixels) { return qRound(pixels * 1000.0 / face.pixelSize); };
    const QByteArray bbox = "[" + QByteArray::number(em(qint16(u16(head, 36)))) + " "
        + QByteArray::number(em(qint16(u16(head, 38)))) + " " + QByteArray::number(em(qint16(u16(head, 40)))) + " "
        + QByteArray::number(em(qint16(u16(head, 42)))) + "]";
    const bool italic = raw.style() != QFont::StyleNormal;

    const int descriptor = reserveObject();
    beginObject(descriptor);
    write("<< /Type /FontDescriptor /FontName /" + face.baseName + " /Flags " + QByteArray::number(italic ? 96 : 32)
        + " /FontBBox " + bbox + " /ItalicAngle " + (italic ? "-12" : "0") + " /Ascent "
        + QByteArray::number(px(raw.ascent())) + " /Descent " + QByteArray::number(-px(raw.descent())) + " /CapHeight "
        + QByteArray::number(px(raw.capHeight())) + " /StemV 80 /FontFile2 " + QByteArray::number(fileObject)
        + " 0 R >>\nendobj\n");

    // Widths of the glyphs used, in thousandths of the font size, in runs of neighbouring glyphs.
    QList<quint32> indexes;
    for (quint16 g : used)
        indexes.append(g);
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(indexes, QRawFont::UseDesignMetrics);
    QByteArray widths("[");
    for (int i = 0; i < indexes.size(); ++i) {
        if (i == 0 || indexes[i] != indexes[i - 1] + 1) {
            if (i > 0)
                widths += "] ";
            widths += QByteArray::number(indexes[i]) + " [";
        } else {
            widths += ' ';
        }
        widths += QByteArray::number(i < advances.size() ? px(advances[i].x()) : 0);
    }
    widths += indexes.isEmpty() ? "]" : "]]";

    const int cid = reserveObject();
    beginObject(cid);
    write("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + face.baseName
        + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor "
        + QByteArray::number(descriptor) + " 0 R /CIDToGIDMap /Identity /DW 0 /W " + widths + " >>\nendobj\n");

    // What each glyph reads as, for copying and searching the text.
    QByteArray cmap("/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                    "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                    "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n");
    for (size_t from = 0; from < used.size(); from += 100) {
        const size_t to = std::min(used.size(), from + 100);
        cmap += QByteArray::number(qsizetype(to - from)) + " beginbfchar\n";
        for (size_t i = from; i < to; ++i) {
            cmap += '<';
            appendHex16(cmap, used[i]);
            cmap += "> <";
            appendHex16(cmap, face.unicode[used[i]]);
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    const int toUnicode = reserveObject();
    writeStream(toUnicode, cmap, {}, 6);

    face.object = reserveObject();
    beginObject(face.object);
    write("<< /Type /Font /Subtype /Type0 /BaseFont /" + face.baseName + " /Encoding /Identity-H /DescendantFonts ["
        + QByteArray::number(cid) + " 0 R] /ToUnicode " + QByteArray::number(toUnicode) + " 0 R >>\nendobj\n");
}

bool PdfDocument::finish()
{
    for (auto& face : m_faces)
        writeFace(*face);

    QByteArray resources("<< /ProcSet [/PDF /Text /ImageB /ImageC] /Font <<");
    for (const auto& face : m_faces)
        resources += " /" + face->resource + " " + QByteArray::number(face->object) + " 0 R";
    resources += " >> /XObject <<";
    QList<int> images = m_imageByKey.values();
    std::sort(images.begin(), images.end());
    for (int id : images)
        resources += " /Im" + QByteArray::number(id) + " " + QByteArray::number(id) + " 0 R";
    resources += " >> >>\nendobj\n";
    beginObject(kResources);
    write(resources);

    QByteArray kids("<< /Type /Pages /Kids [");
    for (int i = 0; i < m_pages.size(); ++i) {
        kids += QByteArray::number(m_pages[i]);
        kids += (i % 10 == 9) ? " 0 R\n" : " 0 R ";
    }
    kids += "] /Count " + QByteArray::number(m_pages.size()) + " >>\nendobj\n";
    beginObject(kPages);
    write(kids);

    beginObject(kCatalog);
    write("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");

    beginObject(kInfo);
    const QDateTime now = Clock::now();
    write("<< /Title " + textString(m_title) + " /Creator " + textString(m_creator) + " /Producer "
        + textString(m_creator) + " /CreationDate (D:" + now.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1()
        + ") >>\nendobj\n");

    const qint64 xref = m_offset;
    QByteArray table("xref\n0 " + QByteArray::number(qsizetype(m_offsets.size())) + "\n0000000000 65535 f \n");
    char entry[32];
    for (size_t i = 1; i < m_offsets.size(); ++i) {
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(m_offsets[i]));
        table += entry;
    }
    table += "trailer\n<< /Size " + QByteArray::number(qsizetype(m_offsets.size()))
        + " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    write(table);
    return m_ok;
}

} // namespace kinmora::report
