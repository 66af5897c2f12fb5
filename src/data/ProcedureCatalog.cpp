/*
 * Builds a catalogue of procedures from SQL files, looked up without regard to letter case. parse
 * reads a file's header comment lines into a Procedure and keeps the whole text as its SQL.
 * fromDirectory parses each *.sql file of a folder under the file's base name, and builtIn does so
 * once for the resource folder.
 */
#include "data/ProcedureCatalog.h"

#include "data/DbError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace kinmora {

Procedure ProcedureCatalog::parse(const QString& name, const QString& text)
{
    // An @ before the parameter name is dropped: "-- @param @Option = '0'" gives Option with the
    // default text '0'.
    static const QRegularExpression paramRe(QStringLiteral(R"(^--\s*@param\s+@?(\w+)\s*(?:=\s*(.*?))?\s*$)"));
    static const QRegularExpression dbRe(QStringLiteral(R"(^--\s*@database\s+(\w+)\s*$)"));
    static const QRegularExpression accessRe(QStringLiteral(R"(^--\s*@access\s+(\w+)\s*$)"));
    Procedure p;
    p.name = name;
    p.database = QStringLiteral("patient_data");
    p.sql = text;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        // A later @database line replaces an earlier one; lower case makes "PATIENT_DATA" match
        // "patient_data".
        if (const auto m = dbRe.match(line); m.hasMatch()) {
            p.database = m.captured(1).toLower();
            continue;
        }
        // The access word is read in any letter case; an unknown word throws, so one bad file
        // stops the whole catalogue from loading.
        if (const auto m = accessRe.match(line); m.hasMatch()) {
            const QString a = m.captured(1).toLower();
            if (a == QLatin1String("write"))
                p.access = Procedure::Access::Write;
            else if (a == QLatin1String("view"))
                p.access = Procedure::Access::View;
            else if (a == QLatin1String("lookup"))
                p.access = Procedure::Access::Lookup;
            else
                throw DbError(err::DatabaseFile,
                    QStringLiteral("The procedure %1 declares an unknown access '%2'.").arg(name, m.captured(1)));
            p.accessDeclared = true;
            continue;
        }
        if (const auto m = paramRe.match(line); m.hasMatch()) {
            Procedure::Parameter param;
            param.name = m.captured(1);
            // A "=" with nothing after it leaves the parameter without a default, so it is
            // required.
            if (m.hasCaptured(2) && !m.captured(2).isEmpty()) {
                param.hasDefault = true;
                QString d = m.captured(2);
                // NULL in any letter case gives a null value. A quoted text loses its quotes and
                // has doubled quotes halved ('O''Brien' gives O'Brien). Anything else is read as a
                // 64-bit number.
                if (d.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
                    param.defaultValue = QVariant();
                else if (d.startsWith(QLatin1Char('\'')) && d.endsWith(QLatin1Char('\'')) && d.size() >= 2)
                    param.defaultValue = d.mid(1, d.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
                else
                    param.defaultValue = d.toLongLong();
            }
            p.parameters.append(param);
        }
    }
    return p;
}

ProcedureCatalog ProcedureCatalog::fromDirectory(const QString& directory)
{
    ProcedureCatalog catalog;
    const QDir dir(directory);
    // Files come sorted by name; names that differ only in letter case share one key, so the later
    // file wins.
    const QStringList files = dir.entryList({ QStringLiteral("*.sql") }, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        QFile f(dir.filePath(file));
        if (!f.open(QIODevice::ReadOnly))
            throw DbError(err::DatabaseFile, QStringLiteral("Cannot read the procedure file %1.").arg(f.fileName()));
        catalog.add(parse(QFileInfo(file).completeBaseName(), QString::fromUtf8(f.readAll())));
    }
    return catalog;
}

const ProcedureCatalog& ProcedureCatalog::builtIn()
{
    // Parsed on the first call only; if that parsing throws, the next call tries again.
    static const ProcedureCatalog catalog = fromDirectory(QStringLiteral(":/db/procedures"));
    return catalog;
}

const Procedure* ProcedureCatalog::find(const QString& name) const
{
    auto it = m_procedures.constFind(name.toLower());
    return it == m_procedures.constEnd() ? nullptr : &it.value();
}

QStringList ProcedureCatalog::names() const
{
    QStringList out;
    for (const Procedure& p : m_procedures)
        out << p.name;
    // QHash order is arbitrary, so the list is sorted to give a stable order.
    out.sort(Qt::CaseInsensitive);
    return out;
}

} // namespace kinmora
