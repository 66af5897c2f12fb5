/*
 * Writes CSV rows through a UTF-8 text stream into a QSaveFile, so the target is replaced only by
 * commit(); every field passes through field(), which disarms formula starts and quotes where
 * needed.
 */
#include "data/CsvFile.h"

#include "data/DbError.h"
#include "data/OutputGuard.h"

#include <QRegularExpression>

namespace kinmora {

namespace {

[[noreturn]] void cannotWrite(const QString& path, const QString& why)
{
    throw DbError(err::ReportOutput, QStringLiteral("The file %1 cannot be written: %2.").arg(path, why));
}

} // namespace

CsvFile::CsvFile(const QString& path)
    : m_path(path)
    , m_file(path)
{
    checkOutputPath(path);
    // The rows are patients' data: the file is its owner's only.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Text) || !makeOwnerOnly(m_file))
        cannotWrite(path, m_file.errorString());
    m_out.setDevice(&m_file);
    m_out.setEncoding(QStringConverter::Utf8);
    m_out.setGenerateByteOrderMark(true);
}

void CsvFile::writeRow(const QStringList& fields)
{
    QStringList line;
    line.reserve(fields.size());
    for (const QString& f : fields)
        line << field(f);
    m_out << line.join(QLatin1Char(',')) << '\n';
}

void CsvFile::commit()
{
    // The stream buffers its text, so it is flushed first; only then do its status and the save
    // file's commit show whether every row reached the file.
    m_out.flush();
    if (m_out.status() != QTextStream::Ok || !m_file.commit())
        cannotWrite(m_path, m_file.errorString());
}

QString CsvFile::field(const QString& value)
{
    static const QRegularExpression number(QStringLiteral("^[-+]?[0-9]+(\\.[0-9]+)?$"));
    QString v = value;
    // Worked: "-150.00" matches the number pattern and stays as it is; "=SUM(A1)" becomes
    // "'=SUM(A1)"; a lone "-" has no digits, so it also gets the apostrophe.
    if (!v.isEmpty() && QStringLiteral("=+-@").contains(v[0]) && !number.match(v).hasMatch())
        v.prepend(QLatin1Char('\''));
    if (v.contains(QLatin1Char(',')) || v.contains(QLatin1Char('"')) || v.contains(QLatin1Char('\n'))
        || v.contains(QLatin1Char('\r'))) {
        // Inner quotes are doubled before the field is wrapped: a"b,c becomes "a""b,c".
        v.replace(QLatin1Char('"'), QLatin1String("\"\""));
        return QLatin1Char('"') + v + QLatin1Char('"');
    }
    return v;
}

} // namespace kinmora
