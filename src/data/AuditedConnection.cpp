#include "data/AuditedConnection.h"

#include "data/DbError.h"
#include "data/EmbeddedConnection.h"
#include "data/ProcedureCatalog.h"

namespace kinmora {

namespace {

bool startsWith(const QString& name, const char* prefix)
{
    return name.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

} // namespace

AuditedConnection::AuditedConnection(std::unique_ptr<Connection> inner, EmbeddedConnection* trail, Identity who)
    : m_inner(std::move(inner))
    , m_trail(trail)
    , m_who(std::move(who))
{
    m_commandTimeout = m_inner->commandTimeout();
}

AuditedConnection::Kind AuditedConnection::kindOf(const Statement& s)
{
    if (s.isNull())
        return Kind::None;
    if (s.kind() == Statement::Kind::Query)
        return s.query() == Statement::Query::GiveCardNumber ? Kind::Write : Kind::None;
    if (s.kind() != Statement::Kind::Call)
        return Kind::None;
    const QString& n = s.name();
    // The All Qualified refresh only counts the list the database keeps: it writes nothing, and
    // must not wait for the write lock another workstation holds.
    if (n.compare(QLatin1String("sp_Card_InsertAllQualified"), Qt::CaseInsensitive) == 0)
        return Kind::None;
    for (const char* prefix : { "sp_Card_Insert", "sp_Card_Delete", "sp_Card_Update", "sp_Card_Upgrade",
             "sp_Card_Register", "Drug_AddStockCard" })
        if (startsWith(n, prefix))
            return Kind::Write;
    for (const char* name :
        { "sp_Card_SearchInformation", "sp_Card_SearchMember", "sp_Card_Confinements", "sp_Card_OutPatientServices" })
        if (n.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return Kind::Read;
    return Kind::None;
}

QString AuditedConnection::hospNumOf(const Statement& s)
{
    if (s.kind() == Statement::Kind::Query) {
        switch (s.query()) {
        case Statement::Query::CardNumber:
        case Statement::Query::GiveCardNumber:
        case Statement::Query::IdNumber:
            return s.values().value(0);
        default:
            return {};
        }
    }
    if (s.kind() != Statement::Kind::Call)
        return {};
    const QList<Argument>& args = s.arguments();
    if (const Procedure* p = ProcedureCatalog::builtIn().find(s.name())) {
        for (int i = 0; i < p->parameters.size() && i < args.size(); ++i)
            if (p->parameters[i].name.compare(QLatin1String("HospNum"), Qt::CaseInsensitive) == 0)
                return args[i].kind == Argument::Kind::Empty ? QString() : args[i].value.trimmed();
    }
    return {};
}

void AuditedConnection::append(
    const QString& event, const QString& object, const QString& hospNum, const QString& outcome, int error)
{
    AuditRecord r;
    r.userId = m_who.userId;
    r.employeeCode = m_who.employeeCode;
    r.workstation = m_who.workstation;
    r.event = event;
    r.object = object;
    r.hospNum = hospNum;
    r.outcome = outcome;
    r.errorNumber = error;
    // While the file's check runs after sign-on, a row of a read (or of the sign-on itself) waits
    // for it instead of the clerk; a write waits in its own transaction.
    EmbeddedConnection* trail = m_trail;
    trail->whenWritable([trail, r] { audit::append(*trail, r); });
}

Recordset AuditedConnection::run(const Statement& s, bool wantRows)
{
    const Kind kind = m_trail ? kindOf(s) : Kind::None;
    if (kind == Kind::None) {
        if (wantRows)
            return m_inner->open(s);
        m_inner->execute(s);
        return {};
    }
    const QString object = s.object();
    QString hospNum = hospNumOf(s);
    const QString event = kind == Kind::Write ? audit::event::Write : audit::event::Read;
    const bool callersTransaction = m_inner->inTransaction();
    // A write outside a transaction goes in together with its row: both or neither.
    const bool own = kind == Kind::Write && !callersTransaction;
    try {
        if (own)
            m_inner->beginTrans();
        Recordset result = m_inner->open(s);
        // A registration gives the patient his number: the row names it.
        if (hospNum.isEmpty() && !result.eof()
            && result.columns().contains(QStringLiteral("HospNum"), Qt::CaseInsensitive))
            hospNum = result.text(QStringLiteral("HospNum"));
        append(event, object, hospNum, audit::outcome::Ok, 0);
        if (own)
            m_inner->commitTrans();
        else if (callersTransaction && kind == Kind::Write) {
            AuditRecord r;
            r.event = event;
            r.object = object;
            r.hospNum = hospNum;
            m_doneInTransaction.append(r);
        }
        return result;
    } catch (const DbError& e) {
        if (own && m_inner->inTransaction()) {
            try {
                m_inner->rollbackTrans();
            } catch (const DbError&) {
            }
        }
        AuditRecord r;
        r.event = event;
        r.object = object;
        r.hospNum = hospNum;
        r.outcome = audit::outcome::Failed;
        r.errorNumber = e.number();
        if (callersTransaction) {
            m_afterTransaction.append(r);
        } else {
            // The failure is recorded on its own; if even that fails, the clerk still sees the
            // statement's own error.
            try {
                append(r.event, r.object, r.hospNum, r.outcome, r.errorNumber);
            } catch (const DbError&) {
            }
        }
        throw;
    }
}

void AuditedConnection::execute(const Statement& statement)
{
    run(statement, false);
}

Recordset AuditedConnection::open(const Statement& statement)
{
    return run(statement, true);
}

std::unique_ptr<RowCursor> AuditedConnection::openCursor(const Statement& statement)
{
    if (m_trail && kindOf(statement) != Kind::None)
        return std::make_unique<RecordsetCursor>(run(statement, true));
    return m_inner->openCursor(statement);
}

void AuditedConnection::beginTrans()
{
    m_inner->beginTrans();
    m_doneInTransaction.clear();
    m_afterTransaction.clear();
}

void AuditedConnection::commitTrans()
{
    m_inner->commitTrans();
    flushAfterTransaction(true);
}

void AuditedConnection::rollbackTrans()
{
    m_inner->rollbackTrans();
    flushAfterTransaction(false);
}

bool AuditedConnection::inTransaction() const
{
    return m_inner->inTransaction();
}

void AuditedConnection::flushAfterTransaction(bool committed)
{
    QList<AuditRecord> rows = m_afterTransaction;
    if (!committed) {
        // The writes' own rows went with the transaction: they are recorded as not having happened.
        for (AuditRecord r : m_doneInTransaction) {
            r.outcome = audit::outcome::RolledBack;
            rows.append(r);
        }
    }
    m_doneInTransaction.clear();
    m_afterTransaction.clear();
    if (!m_trail)
        return;
    for (const AuditRecord& r : rows)
        append(r.event, r.object, r.hospNum, r.outcome, r.errorNumber);
}

EmbeddedConnection* AuditedConnection::embeddedDatabase(Connection* connection)
{
    if (auto* audited = dynamic_cast<AuditedConnection*>(connection))
        return embeddedDatabase(audited->m_inner.get());
    return dynamic_cast<EmbeddedConnection*>(connection);
}

void AuditedConnection::setCommandTimeout(int seconds)
{
    Connection::setCommandTimeout(seconds);
    m_inner->setCommandTimeout(seconds);
}

QString AuditedConnection::connectionString() const
{
    return m_inner->connectionString();
}

void AuditedConnection::recordEvent(
    const QString& event, const QString& object, const QString& hospNum, int errorNumber)
{
    if (!m_trail)
        return;
    const QString outcome = errorNumber == 0 ? audit::outcome::Ok : audit::outcome::Failed;
    if (m_inner->inTransaction()) {
        AuditRecord r;
        r.event = event;
        r.object = object;
        r.hospNum = hospNum;
        r.outcome = outcome;
        r.errorNumber = errorNumber;
        m_afterTransaction.append(r);
        return;
    }
    append(event, object, hospNum, outcome, errorNumber);
}

} // namespace kinmora
