// The report fonts and the report PDF writer: texts measured and cut as Qt's text layout does,
// pages that look as Qt's PDF engine draws them, refused pages, a failed write.
#include "reports/engine/DrawnFont.h"
#include "reports/engine/PdfDocument.h"
#include "reports/engine/ReportLayout.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kinmora::report;

namespace {

ItemFont look(double size, bool bold = false, bool italic = false, bool underline = false)
{
    ItemFont f;
    f.family = QStringLiteral("Arial");
    f.pointSize = size;
    f.bold = bold;
    f.italic = italic;
    f.underline = underline;
    return f;
}

PageOp text(const QString& s, const QRect& rect, const ItemFont& f, Qt::Alignment align = Qt::AlignLeft)
{
    PageOp op;
    op.kind = PageOp::Kind::Text;
    op.text = s;
    op.rect = rect;
    op.font = f;
    op.alignment = align | Qt::AlignVCenter;
    return op;
}

// A landscape letter page (twips) with the kinds of things the membership reports draw.
PageContent samplePage()
{
    PageContent page;
    page.number = 1;
    page.ops.append(text(
        QStringLiteral("ST. AVELINO WAYSIDE HOSPITAL"), QRect(720, 720, 14400, 380), look(14, true), Qt::AlignHCenter));
    page.ops.append(text(QStringLiteral("Run: 12/13/2026 9:30 AM"), QRect(720, 1200, 5000, 240), look(8)));
    PageOp rule;
    rule.kind = PageOp::Kind::Line;
    rule.rect = QRect(720, 1500, 14400, 0);
    rule.lineWidth = 15;
    page.ops.append(rule);
    for (int row = 0; row < 12; ++row) {
        const int top = 1600 + row * 300;
        page.ops.append(text(QString::number(row + 1), QRect(720, top, 620, 240), look(8), Qt::AlignRight));
        page.ops.append(text(QStringLiteral("PEÑA, JOSÉ TAVARES %1").arg(row), QRect(1500, top, 3300, 240), look(8)));
        // Cut with an ellipsis: longer than its column.
        page.ops.append(text(QStringLiteral("2334 AGUINALDO ST., BRGY. TALAMBAN, MANDAUE CITY, CEBU"),
            QRect(5000, top, 3500, 240), look(8)));
        page.ops.append(
            text(QStringLiteral("1,234.50"), QRect(9000, top, 1000, 240), look(8, row % 2 == 0), Qt::AlignRight));
    }
    PageOp wrapped = text(QStringLiteral("AVA YVONNE WATTS-LOVELY, TOWNSHIP OF WAYLAND, PROVINCE OF TAYABAS"),
        QRect(10500, 1600, 3000, 600), look(9, false, true));
    wrapped.maxLines = 2;
    page.ops.append(wrapped);
    PageOp shrunk
        = text(QStringLiteral("DELA CRUZ-VILLAVICENCIO, MA. VICTORIA"), QRect(10500, 2400, 3000, 300), look(12));
    shrunk.minPointSize = 7;
    page.ops.append(shrunk);
    page.ops.append(
        text(QStringLiteral("Total number of members: 12"), QRect(720, 5400, 5000, 240), look(9, true, false, true)));
    PageOp box;
    box.kind = PageOp::Kind::Box;
    box.rect = QRect(10500, 3000, 2000, 1000);
    box.lineWidth = 20;
    box.color = Qt::darkBlue;
    box.fill = QColor(255, 220, 220);
    page.ops.append(box);
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(Qt::darkGreen);
    for (int y = 0; y < 20; ++y) {
        for (int x = 20; x < 40; ++x)
            picture.setPixelColor(x, y, y < 10 ? QColor(Qt::red) : QColor(0, 0, 255, 255));
    }
    PageOp pic;
    pic.kind = PageOp::Kind::Picture;
    pic.rect = QRect(13000, 3000, 1600, 800);
    pic.picture = picture;
    page.ops.append(pic);
    return page;
}

const QSize kLetterLandscape(15840, 12240);

void writeWithQt(const QString& path, const PageContent& page)
{
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageOrientation(QPageLayout::Landscape);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.scale(writer.logicalDpiX() / 1440.0, writer.logicalDpiY() / 1440.0);
    paint(painter, page);
}

void writeOurs(const QString& path, const QList<PageContent>& pages)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    PdfDocument pdf(file, QStringLiteral("Sample"), QStringLiteral("Kinmora"));
    for (const PageContent& page : pages)
        ASSERT_TRUE(pdf.addPage(kLetterLandscape, page));
    ASSERT_TRUE(pdf.finish());
}

QString run(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QImage rasterize(const QString& pdf, const QString& stem)
{
    int code = -1;
    run(QStringLiteral("pdftoppm"),
        { QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf,
            stem },
        &code);
    EXPECT_EQ(code, 0) << qPrintable(pdf);
    return QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Widths and cuts come from the font's own advances and kerning pairs, not from shaping each
// text; they must agree with Qt's text layout, or the screen, the paper and the PDF would cut
// names at different letters. (The two add up differently in the last hundredth of a twip, so a
// width that falls exactly on a letter's edge may keep that letter in one and not the other.)
TEST(DrawnFont, MeasuresAndCutsTextsAsQtsTextLayoutDoes)
{
    const QStringList texts = { QStringLiteral("359 LUNA ST., BRGY. SANTO NINO, LUCENA CITY, QUEZON"),
        QStringLiteral("AVATAR To Yo, WAVY LT. P.A. \"VAL\""), QStringLiteral("PEÑA, JOSÉ ÑINO"),
        QStringLiteral("1,234.50"), QStringLiteral("JOSE\u0301 ANDRE\u0301S"), QStringLiteral("x") };
    int cuts = 0, differing = 0;
    for (const ItemFont& f : { look(8), look(9, true), look(14), look(11, false, true) }) {
        const DrawnFont& font = DrawnFont::of(f);
        const QFontMetricsF qt(font.font());
        for (const QString& s : texts) {
            SCOPED_TRACE(qPrintable(s + QStringLiteral(" at ") + QString::number(f.pointSize)));
            EXPECT_NEAR(font.width(s), qt.horizontalAdvance(s), 0.2);
            for (qreal w = 40; w < qt.horizontalAdvance(s) + 100; w += 3.1) {
                const QString ours = font.elided(s, w);
                const QString theirs = qt.elidedText(s, Qt::ElideRight, w);
                ++cuts;
                if (ours != theirs) {
                    ++differing;
                    EXPECT_LE(std::abs(ours.size() - theirs.size()), 1) << qPrintable(ours + " / " + theirs);
                }
            }
        }
    }
    EXPECT_LE(differing * 500, cuts) << differing << " of " << cuts << " cuts differ";
    // A combining mark needs shaping: its text has no glyph list of its own.
    std::vector<quint16> glyphs;
    std::vector<float> kerning;
    EXPECT_TRUE(DrawnFont::of(look(8)).glyphs(QStringLiteral("PEÑA"), glyphs, kerning));
    EXPECT_EQ(glyphs.size(), 4u);
    EXPECT_FALSE(DrawnFont::of(look(8)).glyphs(QStringLiteral("JOSE\u0301"), glyphs, kerning));
}

// The same page drawn by Qt's PDF engine and by ours, both rasterized: the pictures agree but for
// the edges of the anti-aliasing, so every text, line, box and picture is where Qt puts it,
// upright, in its colour. The text reads back as written.
TEST(PdfDocument, APageLooksAsQtDrawsItAndReadsBackAsWritten)
{
    QTemporaryDir dir;
    const PageContent page = samplePage();
    writeWithQt(dir.filePath(QStringLiteral("qt.pdf")), page);
    writeOurs(dir.filePath(QStringLiteral("ours.pdf")), { page, page });

    const QImage qt = rasterize(dir.filePath(QStringLiteral("qt.pdf")), dir.filePath(QStringLiteral("qt")));
    const QImage ours = rasterize(dir.filePath(QStringLiteral("ours.pdf")), dir.filePath(QStringLiteral("ours")));
    ASSERT_EQ(qt.size(), QSize(792, 612));
    ASSERT_EQ(ours.size(), qt.size());
    // The box and the picture are left out here (the readers' edge rounding and smoothing of a
    // picture differ by a pixel) and sampled below.
    const QRect shapes(10500 / 20 - 3, 3000 / 20 - 3, (14600 - 10500) / 20 + 6, 1000 / 20 + 6);
    int differing = 0, inked = 0;
    for (int y = 0; y < qt.height(); ++y) {
        for (int x = 0; x < qt.width(); ++x) {
            if (shapes.contains(x, y))
                continue;
            const QColor a = qt.pixelColor(x, y);
            const QColor b = ours.pixelColor(x, y);
            if (a != QColor(Qt::white))
                ++inked;
            if (std::abs(a.red() - b.red()) > 96 || std::abs(a.green() - b.green()) > 96
                || std::abs(a.blue() - b.blue()) > 96)
                ++differing;
        }
    }
    EXPECT_GT(inked, 5000);
    EXPECT_LT(differing, inked / 100) << differing << " of " << inked << " inked pixels differ";
    // The picture's halves, the box's fill: colours in their places.
    const auto near = [&ours](int xTwips, int yTwips, const QColor& expected) {
        const QColor c = ours.pixelColor(xTwips / 20, yTwips / 20);
        return std::abs(c.red() - expected.red()) < 40 && std::abs(c.green() - expected.green()) < 40
            && std::abs(c.blue() - expected.blue()) < 40;
    };
    EXPECT_TRUE(near(13400, 3400, Qt::darkGreen));
    EXPECT_TRUE(near(14200, 3200, Qt::red));
    EXPECT_TRUE(near(14200, 3600, Qt::blue));
    EXPECT_TRUE(near(11500, 3500, QColor(255, 220, 220)));
    EXPECT_TRUE(near(10510, 3500, Qt::darkBlue));

    const QString text = run(QStringLiteral("pdftotext"),
        { QStringLiteral("-layout"), dir.filePath(QStringLiteral("ours.pdf")), QStringLiteral("-") });
    EXPECT_TRUE(text.contains(QStringLiteral("ST. AVELINO WAYSIDE HOSPITAL")));
    EXPECT_TRUE(text.contains(QStringLiteral("PEÑA, JOSÉ TAVARES 11")));
    EXPECT_TRUE(text.contains(QStringLiteral("BRGY. TALAMBAN, M") + QChar(0x2026)));
    EXPECT_EQ(text.count(QLatin1Char('\f')), 2);
    const QString info = run(QStringLiteral("pdfinfo"), { dir.filePath(QStringLiteral("ours.pdf")) });
    EXPECT_TRUE(info.contains(QStringLiteral("Pages:           2")));
    EXPECT_TRUE(info.contains(QStringLiteral("792 x 612 pts")));
    EXPECT_TRUE(info.contains(QStringLiteral("Title:           Sample")));
}

// A text that needs shaping is refused with its whole page, and the document goes on as if the
// page had not been offered; a write that fails makes the document fail.
TEST(PdfDocument, RefusesAPageItCannotDrawAndReportsAFailedWrite)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    PdfDocument pdf(buffer, QStringLiteral("Sample"), QStringLiteral("Kinmora"));
    PageContent plain;
    plain.ops.append(text(QStringLiteral("CRUZ, ANA"), QRect(720, 720, 3000, 240), look(9)));
    ASSERT_TRUE(pdf.addPage(kLetterLandscape, plain));
    const qint64 before = buffer.size();
    PageContent marked = plain;
    marked.ops.append(text(QStringLiteral("JOSE\u0301"), QRect(720, 1020, 3000, 240), look(9)));
    EXPECT_FALSE(pdf.addPage(kLetterLandscape, marked));
    EXPECT_EQ(buffer.size(), before);
    ASSERT_TRUE(pdf.finish());
    EXPECT_TRUE(buffer.data().contains("/Count 1 >>"));
    EXPECT_TRUE(buffer.data().endsWith("%%EOF\n"));

    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    PdfDocument failing(readOnly, QStringLiteral("Sample"), QStringLiteral("Kinmora"));
    failing.addPage(kLetterLandscape, plain);
    EXPECT_FALSE(failing.finish());
}
