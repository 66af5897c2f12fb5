#include "admin/Commands.h"

#include "data/AuditedConnection.h"
#include "data/DbError.h"
#include "data/EmbeddedConnection.h"

namespace kinmora::admin {

namespace {

// One field as printed: NULL apart from an empty text, a blob as hexadecimal digits, a text
// through printable().
QString fieldText(const QVariant& v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    if (v.typeId() == QMetaType::QByteArray)
        return QStringLiteral("0x") + QString::fromLatin1(v.toByteArray().toHex().toUpper());
    return printable(v.toString());
}

} // namespace

int runExecCommand(const CommandLine& line, Context& ctx)
{
    if (line.words.size() != 1)
        return usageError(ctx.err,
            line.words.isEmpty() ? QStringLiteral("the statement is missing")
                                 : QStringLiteral("the statement must be one argument: put it in double quotes"),
            usageOf(QStringLiteral("exec")));

    auto db = openDatabase(line.database, ctx);
    if (!db || !requireSoundDatabase(*db, ctx.err))
        return ExitFailure;
    // Its writes and views go into the audit trail as the program's do, under the shell's user.
    EmbeddedConnection* trail = db.get();
    AuditedConnection audited(std::move(db), trail, { shellUser(), ToolName, audit::workstationName() });
    try {
        // Exactly as the program sends it: parsed into a call, then run with its values bound.
        const Recordset r = audited.open(line.words.first());
        if (r.columnCount() == 0)
            return ExitOk;
        QStringList header;
        for (const QString& c : r.columns())
            header << fieldText(c);
        ctx.out << header.join(QLatin1Char('\t')) << "\n";
        for (const QVariantList& row : r.rows()) {
            QStringList fields;
            for (const QVariant& v : row)
                fields << fieldText(v);
            ctx.out << fields.join(QLatin1Char('\t')) << "\n";
        }
    } catch (const DbError& e) {
        return databaseError(ctx, e);
    }
    return ExitOk;
}

} // namespace kinmora::admin
