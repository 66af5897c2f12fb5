/*
 * Holds the helpers the commands share. It prints usage errors and failures on standard error and
 * returns their exit codes. It escapes stored text for printing, and builds audit rows credited to
 * the shell's user under the tool's name. openDatabase opens the embedded file with the --timeout
 * settings and a terminal progress line during an upgrade. requireSoundDatabase stops work on a
 * file whose quick check finds damage. The UpgradeLine guard installs EmbeddedConnection's
 * progress callback only while a file opens, and clears it again afterwards.
 */
#include "admin/Commands.h"

#include "data/AuditTrail.h"
#include "data/DbError.h"
#include "data/EmbeddedOpener.h"
#include "data/PostgresAccounts.h"
#include "data/PostgresConnection.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <pwd.h>
#include <unistd.h>

namespace kinmora::admin {

namespace {
// A text with its control and invisible characters escaped; a field escapes its backslashes too.
QString escaped(const QString& text, bool field);
} // namespace

int usageError(QTextStream& err, const QString& problem, const QString& usage)
{
    // The problem goes first, then the usage. The flush puts both out before the caller returns
    // ExitUsage.
    err << "kinmora-admin: " << problem << "\n" << usage << "\n";
    err.flush();
    return ExitUsage;
}

void printSignOnPassword(QTextStream& out, const PostgresLogon& server, const QString& password)
{
    // The password appears only in this output; the desks' passfile line is built from it and the
    // server's logon by serverusers::signOnPassFileLine.
    out << "The desks report failed sign-ons to the server as the role " << serverusers::SignOnRole
        << ", which may do\n"
           "nothing else. Its new password, shown here only:\n"
           "    "
        << password
        << "\n"
           "Give it to every desk as this line of the passfile of the user who runs the program\n"
           "(~/.pgpass, readable by that user only, or the file PgPassFile names in the program's\n"
           "settings); use the host name the desk signs on with:\n"
           "    "
        << serverusers::signOnPassFileLine(server, password) << "\n";
}

int failure(QTextStream& err, const QString& message)
{
    // A message may quote a stored text (a user ID, a file's damage report): its line breaks stay,
    // its control and invisible characters are shown as escapes.
    QStringList lines = message.split(QLatin1Char('\n'));
    // Each line is escaped on its own, so a real line break stays a break while any other control
    // character becomes an escape. Backslashes are not doubled here.
    for (QString& line : lines)
        line = escaped(line, false);
    const QString shown = lines.join(QLatin1Char('\n'));
    err << "kinmora-admin: " << shown << "\n";
    err.flush();
    return ExitFailure;
}

QString shellUser()
{
    // The account name of the effective user. If there is no passwd entry or the name is empty,
    // the number is used instead, as in "uid 1001".
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return QStringLiteral("uid %1").arg(geteuid());
}

AuditRecord shellRecord(const QString& event, const QString& object, const QString& details, int errorNumber)
{
    AuditRecord r;
    r.userId = shellUser();
    r.employeeCode = ToolName;
    r.workstation = audit::workstationName();
    r.event = event;
    r.object = object;
    // Ok only when errorNumber is 0; any other number marks the row Failed and is kept in
    // errorNumber.
    r.outcome = errorNumber == 0 ? audit::outcome::Ok : audit::outcome::Failed;
    r.errorNumber = errorNumber;
    r.details = details;
    return r;
}

void recordShellWrite(
    EmbeddedConnection& db, const QString& object, const QString& details, int errorNumber, QTextStream& err)
{
    const AuditRecord r = shellRecord(audit::event::Write, object, details, errorNumber);
    QString problem;
    // A failed write's row goes through appendWithoutWaiting, which returns its problem as text. A
    // succeeded write's row goes through append, whose DbError is caught. Either way the trouble
    // is only printed; the command's result does not change.
    if (errorNumber != 0) {
        problem = audit::appendWithoutWaiting(db, r);
    } else {
        try {
            audit::append(db, r);
        } catch (const DbError& e) {
            problem = e.description();
        }
    }
    if (!problem.isEmpty())
        err << "kinmora-admin: the audit trail did not take the row for " << object << ": " << problem << "\n";
}

namespace {

// The terminal line of an older file's upgrade: the step and the seconds so far, rewritten every
// second, and a last line when it is done. Nothing when stderr is no terminal.
class UpgradeLine
{
public:
    explicit UpgradeLine(QTextStream& err)
        : m_err(err)
    {
        m_started.start();
        // The timer starts before the file opens, so the seconds count the whole open. Progress is
        // asked for only when stderr is a terminal.
        if (isatty(fileno(stderr)))
            EmbeddedConnection::setUpgradeProgress([this](const QString& step) { told(step); });
    }
    // The callback holds this, so it is cleared here, and copying is forbidden, so no callback
    // outlives the object it points to.
    ~UpgradeLine() { EmbeddedConnection::setUpgradeProgress({}); }
    UpgradeLine(const UpgradeLine&) = delete;
    UpgradeLine& operator=(const UpgradeLine&) = delete;

private:
    void told(const QString& step)
    {
        const qint64 now = m_started.elapsed();
        // An empty step means the upgrade is done. The closing line is written only if a progress
        // line was shown, and 50 spaces blank out the rest of that line.
        if (step.isEmpty()) {
            if (m_shown)
                m_err << "\rThe database was brought up to date in " << now / 1000 << " s."
                      << QString(50, QLatin1Char(' ')) << "\n";
            m_err.flush();
            return;
        }
        // The same step is redrawn at most once a second, while a new step shows at once. The
        // leading "\r" overwrites the line in place: a step at 2500 ms shows "(2 s)".
        if (step == m_step && now - m_lastShown < 1000)
            return;
        m_step = step;
        m_lastShown = now;
        m_shown = true;
        m_err << "\rBringing the database up to date: " << step << "... (" << now / 1000 << " s)   ";
        m_err.flush();
    }

    QTextStream& m_err;
    QElapsedTimer m_started;
    qint64 m_lastShown = 0;
    QString m_step;
    bool m_shown = false;
};

} // namespace

int databaseError(Context& ctx, const DbError& e)
{
    QTextStream& err = ctx.err;
    // The seconds named are ctx.timeout when it is positive, otherwise 30, the default the help
    // states.
    if (e.number() == err::Timeout) {
        return failure(err,
            QStringLiteral("the statement ran longer than the time-out of %1 seconds and was stopped; nothing was "
                           "changed. Run the command again with a longer --timeout, or --timeout 0 for none.")
                .arg(ctx.timeout > 0 ? ctx.timeout : 30));
    }
    // Any other error is printed as "Msg NUMBER: description" and gives ExitFailure.
    err << "Msg " << e.number() << ": " << e.description() << "\n";
    err.flush();
    return ExitFailure;
}

std::unique_ptr<EmbeddedConnection> openDatabase(const QString& path, Context& ctx)
{
    try {
        // An older file is brought up to date as it opens; on a terminal a line says how far.
        const UpgradeLine upgrading(ctx.err);
        auto db = EmbeddedOpener::openFile(path);
        // 0 is passed on as well, meaning no limit on running; -1 leaves the connection's own
        // limit.
        if (ctx.timeout >= 0)
            db->setCommandTimeout(ctx.timeout);
        // A statement that may run N seconds does not wait longer than that for another writer
        // either; "no limit" keeps the usual wait.
        if (ctx.timeout > 0)
            db->setBusyTimeout(std::min(ctx.timeout * 1000, EmbeddedConnection::DefaultBusyTimeoutMs));
        // On failure the message is printed and nullptr is returned, so callers must check the
        // result before use.
        return db;
    } catch (const DbError& e) {
        // Name the file when the engine did not ("file is not a database").
        failure(ctx.err,
            e.description().contains(path) ? e.description()
                                           : QStringLiteral("cannot open %1: %2").arg(path, e.description()));
    }
    return nullptr;
}

bool requireSoundDatabase(EmbeddedConnection& db, QTextStream& err)
{
    QString problem;
    try {
        // An empty result means the quick check found nothing; anything else is the damage report,
        // which failure escapes when printing.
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
    // Field mode also doubles backslashes, so a stored backslash cannot be mistaken for one of the
    // escapes below.
    return escaped(text, true);
}

namespace {

QString escaped(const QString& text, bool field)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Works on UTF-16 units. A surrogate half is in none of the categories below, so a
        // character outside the BMP passes through as it is.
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
