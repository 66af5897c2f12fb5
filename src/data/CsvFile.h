#pragma once

#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace kinmora {

// The one CSV writer of the program (report exports, the audit trail's export): UTF-8 with a
// byte-order mark, so a spreadsheet reads names such as PEÑA right; fields quoted where needed;
// a file that replaces the old one only when complete, and never a file of the database.
//
// A field that begins with = + - or @ would be read by a spreadsheet as a formula (a name or an
// address typed so can run one on the clerk's machine): it is written with a leading apostrophe,
// which the spreadsheet shows as text. A plain number ("-150.00") stays a number.
class CsvFile
{
public:
    // Throws DbError 50107 when the file cannot be opened, err::OutputWouldReplaceDatabase for a
    // database file.
    explicit CsvFile(const QString& path);
    void writeRow(const QStringList& fields);
    // Throws DbError 50107 when the file cannot be written; until then the old file stays.
    void commit();

    static QString field(const QString& value);

private:
    QString m_path;
    QSaveFile m_file;
    QTextStream m_out;
};

} // namespace kinmora
