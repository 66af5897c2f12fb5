#pragma once

#include "reports/engine/PageContent.h"

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

namespace kinmora::report {

class DrawnFont;

// Writes laid-out report pages straight into a PDF file, page by page, as they come: each text
// one string of glyphs in the font file it was measured with (embedded, only the glyphs used),
// lines and boxes as paths, pictures as images. A long report costs little more than its text.
//
// A page holding a text this writer cannot draw as it was measured (a character the font lacks,
// a combining mark, a font that is not a TrueType file) is refused whole, so that the caller can
// draw the report through Qt's PDF engine instead.
class PdfDocument
{
public:
    PdfDocument(QIODevice& out, const QString& title, const QString& creator);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // False, writing nothing, when a text on the page cannot be drawn here.
    bool addPage(const QSize& sizeTwips, const PageContent& page);
    // Writes the fonts, the page tree and the cross-reference table. False when a write failed.
    bool finish();
    // Every write so far succeeded.
    bool ok() const { return m_ok; }

private:
    struct Face;
    struct PageStream;
    Face* faceOf(const DrawnFont& font);
    int imageOf(const QImage& image);
    int reserveObject();
    void beginObject(int id);
    void writeStream(int id, const QByteArray& data, const QByteArray& dictionary, int level);
    void write(const QByteArray& bytes);
    void writeFace(Face& face);

    QIODevice& m_out;
    QString m_title;
    QString m_creator;
    bool m_ok = true;
    qint64 m_offset = 0;
    std::vector<qint64> m_offsets; // by object number; 0 while not written
    QList<int> m_pages;
    std::vector<std::unique_ptr<Face>> m_faces;
    QHash<const DrawnFont*, Face*> m_faceByFont;
    QHash<QString, Face*> m_faceByName;
    QHash<qint64, int> m_imageByKey; // QImage::cacheKey -> object (resource name "Im" and its number)
};

} // namespace kinmora::report
