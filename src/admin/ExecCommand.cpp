#include "admin/Commands.h"

#include "data/DbError.h"
#include "data/EmbeddedConnection.h"

namespace kinmora::admin {

namespace {

const QString kUsage = QStringLiteral("kinmora-admin --db FILE exec \"STATEMENT\"");

// One field as printed: NULL apart from an empty text; a backslash, tabs, line breaks and every
// other control character (an escape sequence, a bidirectional override) escaped, so that every
// row stays one line of tab-separated fields and nothing stored can act on the terminal.
QString fieldText(const QVariant& v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    if (v.typeId() == QMetaType::QByteArray)
        return QStringLiteral("0x") + QString::fromLatin1(v.toByteArray().toHex().toUpper());
    const QString s = v.toString();
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u == '\\')
            out += QLatin1String("\\\\");
        else if (u == '\t')
            out += QLatin1String("\\t");
        else if (u == '\n')
            out += QLatin1String("\\n");
        else if (u == '\r')
            out += QLatin1String("\\r");
        else if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else if (u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E)
            || (u >= 0x2066 && u <= 0x2069))
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

} // namespace

int runExecCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const CommandLine line = parseCommandLine(args);
    if (!line.problem.isEmpty())
        return usageError(err, line.problem, kUsage);
    if (line.words.size() != 1)
        return usageError(err,
            line.words.isEmpty() ? QStringLiteral("the statement is missing")
                                 : QStringLiteral("the statement must be one argument: put it in double quotes"),
            kUsage);

    auto db = openDatabase(line.database, err);
    if (!db)
        return ExitFailure;
    try {
        // Exactly as the program sends it: parsed into a call, then run with its values bound.
        const Recordset r = db->open(line.words.first());
        if (r.columnCount() == 0)
            return ExitOk;
        QStringList header;
        for (const QString& c : r.columns())
            header << fieldText(c);
        out << header.join(QLatin1Char('\t')) << "\n";
        for (const QVariantList& row : r.rows()) {
            QStringList fields;
            for (const QVariant& v : row)
                fields << fieldText(v);
            out << fields.join(QLatin1Char('\t')) << "\n";
        }
    } catch (const DbError& e) {
        return databaseError(err, e);
    }
    return ExitOk;
}

} // namespace kinmora::admin
