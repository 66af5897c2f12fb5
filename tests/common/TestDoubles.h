#pragma once

// Doubles shared by the window and report tests: a connection that passes every statement on to
// an embedded database and keeps its text, and a signed-on user holding that connection.
#include "data/Components.h"
#include "data/EmbeddedConnection.h"

#include <QStringList>
#include <memory>

namespace kinmora::test {

class RecordingConnection : public Connection
{
public:
    explicit RecordingConnection(EmbeddedConnection& db)
        : m_db(db)
    {
    }
    void execute(const Statement& s) override
    {
        texts.append(s.toText());
        m_db.execute(s);
    }
    Recordset open(const Statement& s) override
    {
        texts.append(s.toText());
        return m_db.open(s);
    }
    std::unique_ptr<RowCursor> openCursor(const Statement& s) override
    {
        texts.append(s.toText());
        return m_db.openCursor(s);
    }
    using Connection::execute;
    using Connection::open;
    void beginTrans() override { m_db.beginTrans(); }
    void commitTrans() override { m_db.commitTrans(); }
    void rollbackTrans() override { m_db.rollbackTrans(); }
    bool inTransaction() const override { return m_db.inTransaction(); }
    QString connectionString() const override { return m_db.connectionString(); }

    QStringList texts;

private:
    EmbeddedConnection& m_db;
};

// A user who is signed on; the logon values are the test's to set.
class UserDouble : public ICurrentUser
{
public:
    explicit UserDouble(Connection* c)
        : connection(c)
    {
    }
    void ShowMain() override { }
    bool Connected() const override { return true; }
    Connection* sqlconnection() override { return connection; }
    QString EmployeeCode() const override { return employeeCode; }
    QString ServerName() const override { return serverName; }
    QString userid() const override { return userId; }
    QString serverpassword() const override { return password; }
    QString LastError() const override { return {}; }

    Connection* connection;
    QString employeeCode = QStringLiteral("E0417");
    QString serverName = QStringLiteral("(local)");
    QString userId = QStringLiteral("clerk");
    QString password = QStringLiteral("s3cret");
};

} // namespace kinmora::test
