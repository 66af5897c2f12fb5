#include "admin/Commands.h"

#include "data/AuditTrail.h"
#include "data/DbError.h"
#include "data/EmbeddedConnection.h"

#include <algorithm>
#include <pwd.h>
#include <unistd.h>

namespace kinmora::admin {

namespace {
// The --timeout of the command line, for openDatabase (every command takes it, as it takes --db).
int g_commandTimeout = -1;

// A text with its control and invisible characters escaped; a field escapes its backslashes too.
QString escaped(const QString& text, bool field);
} // namespace

CommandLine parseCommandLine(const QStringList& args, const QStringList& valueOptions)
{
    CommandLine line;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!a.startsWith(QLatin1String("--"))) {
            line.words << a;
            continue;
        }
        if (a != QLatin1String("--db") && a != QLatin1String("--timeout") && !valueOptions.contains(a)) {
            line.problem = QStringLiteral("unknown option %1").arg(a);
            return line;
        }
        if (i + 1 >= args.size()) {
            line.problem = QStringLiteral("%1 needs a value").arg(a);
            return line;
        }
        const QString value = args[++i];
        if (a == QLatin1String("--timeout")) {
            bool ok = false;
            line.timeout = value.toInt(&ok);
            if (!ok || line.timeout < 0) {
                line.problem = QStringLiteral("--timeout needs a whole number of seconds, 0 for none");
                return line;
            }
            g_commandTimeout = line.timeout;
        } else if (a == QLatin1String("--db")) {
            if (!line.database.isEmpty()) {
                line.problem = QStringLiteral("--db is given twice");
                return line;
            }
            line.database = value;
        } else {
            line.options[a] << value;
        }
    }
    // A command that can work on a server lists --server among its options.
    if (line.has(QStringLiteral("--server")) && !line.database.isEmpty())
        line.problem = QStringLiteral("give either --db FILE or --server URL, not both");
    else if (line.database.isEmpty() && !line.has(QStringLiteral("--server")))
        line.problem = QStringLiteral("the database file is missing (--db FILE)");
    return line;
}

int usageError(QTextStream& err, const QString& problem, const QString& usage)
{
    err << "kinmora-admin: " << problem << "\n"
        << "usage: " << usage << "\n";
    err.flush();
    return ExitUsage;
}

int failure(QTextStream& err, const QString& message)
{
    // A message may quote a stored text (a user ID, a file's damage report): its line breaks stay,
    // its control and invisible characters are shown as escapes.
    QStringList lines = message.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = escaped(line, false);
    const QString shown = lines.join(QLatin1Char('\n'));
    err << "kinmora-admin: " << shown << "\n";
    err.flush();
    return ExitFailure;
}

QString shellUser()
{
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return QStringLiteral("uid %1").arg(geteuid());
}

void recordShellWrite(
    EmbeddedConnection& db, const QString& object, const QString& details, int errorNumber, QTextStream& err)
{
    AuditRecord r;
    r.userId = shellUser();
    r.employeeCode = ToolName;
    r.workstation = audit::workstationName();
    r.event = audit::event::Write;
    r.object = object;
    r.outcome = errorNumber == 0 ? audit::outcome::Ok : audit::outcome::Failed;
    r.errorNumber = errorNumber;
    r.details = details;
    const int busyTimeout = db.busyTimeoutMs();
    if (errorNumber != 0)
        db.setBusyTimeout(0);
    try {
        audit::append(db, r);
    } catch (const DbError& e) {
        err << "kinmora-admin: the audit trail did not take the row for " << object << ": " << e.description() << "\n";
    }
    db.setBusyTimeout(busyTimeout);
}

std::unique_ptr<EmbeddedConnection> openDatabase(const QString& path, QTextStream& err)
{
    try {
        auto db = EmbeddedConnection::openFile(path);
        if (g_commandTimeout >= 0)
            db->setCommandTimeout(g_commandTimeout);
        // A statement that may run N seconds does not wait longer than that for another writer
        // either; "no limit" keeps the usual wait.
        if (g_commandTimeout > 0)
            db->setBusyTimeout(std::min(g_commandTimeout * 1000, EmbeddedConnection::DefaultBusyTimeoutMs));
        return db;
    } catch (const DbError& e) {
        // Name the file when the engine did not ("file is not a database").
        failure(err,
            e.description().contains(path) ? e.description()
                                           : QStringLiteral("cannot open %1: %2").arg(path, e.description()));
    }
    return nullptr;
}

bool requireSoundDatabase(EmbeddedConnection& db, QTextStream& err)
{
    QString problem;
    try {
        problem = db.quickCheck();
    } catch (const DbError& e) {
        failure(err, QStringLiteral("%1 cannot be checked: %2 Nothing was changed.").arg(db.path(), e.description()));
        return false;
    }
    if (problem.isEmpty())
        return true;
    failure(err,
        QStringLiteral("the database is damaged (%1); nothing was changed. Run \"check\" and restore the last "
                       "good backup.")
            .arg(problem));
    return false;
}

QString printable(const QString& text)
{
    return escaped(text, true);
}

namespace {

QString escaped(const QString& text, bool field)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' && field)
            out += QLatin1String("\\\\");
        else if (u == '\t')
            out += QLatin1String("\\t");
        else if (u == '\n')
            out += QLatin1String("\\n");
        else if (u == '\r')
            out += QLatin1String("\\r");
        else if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else if (c.category() == QChar::Other_Format || c.category() == QChar::Separator_Line
            || c.category() == QChar::Separator_Paragraph)
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

} // namespace

} // namespace kinmora::admin
