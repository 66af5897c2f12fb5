#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

namespace kinmora::report {

// Code 128 symbols (the membership card's barcode), encoded by the Zint library.

// The modules of the symbol from its start character to its stop character: true for a dark
// module. Quiet zones are not included. Throws DbError reporterr::Barcode when the text cannot be
// encoded (empty, or characters Code 128 does not carry).
QList<bool> code128Modules(const QString& text);

// The symbol drawn for a printer of `dotsPerInch` into an image of `size` dots: every module is a
// whole number of dots (as many as fit, from `minDots` up to `maxDots`), the quiet zones of ten
// modules either side are kept white, and the symbol is centred. A text too long to fit at
// `minDots` is drawn as wide as the image allows. Throws as code128Modules.
QImage code128Image(const QString& text, const QSize& size, int minDots = 2, int maxDots = 4);

// The quiet zone a reader needs either side of the symbol, in modules.
constexpr int Code128QuietZone = 10;

} // namespace kinmora::report
