/*
 * Encodes text as a Code 128 symbol with Zint and turns it into a module pattern and an image.
 * code128Modules gives Zint the Latin-1 bytes, asks for vector output and maps each bar rectangle
 * onto module positions. code128Image paints that pattern with white quiet zones, in whole dots
 * per module when they fit and in fractional widths otherwise. Every failure is thrown as a
 * DbError through cannotEncode.
 */
#include "reports/engine/Barcode.h"

#include "data/DbError.h"
#include "reports/engine/ReportDefinition.h"

#include <QPainter>
#include <cmath>
#include <memory>
#include <zint.h>

namespace kinmora::report {

namespace {

// The symbol is freed on every exit, including the throws of cannotEncode.
struct SymbolDeleter
{
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

[[noreturn]] void cannotEncode(const QString& text, const QString& why)
{
    throw DbError(reporterr::Barcode, QStringLiteral("The barcode of '%1' cannot be drawn: %2").arg(text, why));
}

} // namespace

QList<bool> code128Modules(const QString& text)
{
    if (text.isEmpty())
        cannotEncode(text, QStringLiteral("there is no number."));
    const QByteArray latin1 = text.toLatin1();
    // A character outside Latin-1 does not survive the conversion, so the round trip differs and
    // the text is refused.
    if (QString::fromLatin1(latin1) != text)
        cannotEncode(text, QStringLiteral("it holds characters a Code 128 barcode cannot carry."));
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        cannotEncode(text, QStringLiteral("out of memory."));
    symbol->symbology = BARCODE_CODE128;
    symbol->input_mode = DATA_MODE;
    symbol->show_hrt = 0;
    symbol->whitespace_width = 0;
    const int rc
        = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(latin1.constData()), int(latin1.size()));
    if (rc >= ZINT_ERROR)
        cannotEncode(text, QString::fromLatin1(symbol->errtxt));
    // The vector output gives the bars as rectangles; their places, in modules, make the pattern.
    if (ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector || symbol->width <= 0)
        cannotEncode(text, QString::fromLatin1(symbol->errtxt));
    const int modules = symbol->width;
    // The drawing units per module: a vector 198 wide for 99 modules gives 2, so a bar at x 10, 4
    // wide, marks modules 5 and 6.
    const double unit = double(symbol->vector->width) / modules;
    QList<bool> dark(modules, false);
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next) {
        const int first = int(std::lround(r->x / unit));
        const int count = int(std::lround(r->width / unit));
        // The bound keeps a bar that rounds past the last module inside the list.
        for (int m = first; m < first + count && m < modules; ++m)
            dark[m] = true;
    }
    return dark;
}

QImage code128Image(const QString& text, const QSize& size, int minDots, int maxDots)
{
    const QList<bool> modules = code128Modules(text);
    const int total = int(modules.size()) + 2 * Code128QuietZone;
    // An empty size still yields a 1×1 image.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_Grayscale8);
    image.fill(Qt::white);
    // Whole dots per module that fit with both quiet zones, capped at maxDots. For a width of 600
    // and 79 modules, the total is 99 modules and 600/99 gives 6, capped to 4. The left edge is
    // then (600−396)/2 + 40 = 142.
    const int dots = std::min(maxDots, image.width() / total);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // With a minDots of 0 or less, at least one whole dot is still required.
    if (dots >= std::max(1, minDots)) {
        // Whole dots per module: every bar and space keeps its exact width on the printer.
        const int left = (image.width() - total * dots) / 2 + Code128QuietZone * dots;
        for (int m = 0; m < modules.size(); ++m) {
            if (modules[m])
                painter.drawRect(left + m * dots, 0, dots, image.height());
        }
    } else {
        // The symbol and its quiet zones are stretched over the whole width, so bars fall on
        // fractional positions.
        const double width = double(image.width()) / total;
        for (int m = 0; m < modules.size(); ++m) {
            if (modules[m])
                painter.drawRect(QRectF((Code128QuietZone + m) * width, 0, width, image.height()));
        }
    }
    return image;
}

} // namespace kinmora::report
