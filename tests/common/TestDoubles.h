#pragma once

// Doubles shared by all tests: a connection that passes every statement on to the test's database
// and keeps its text, a connection that answers from a function, a signed-on user holding a
// connection, and a code look-up that answers from a script.
#include "data/Components.h"
#include "data/EmbeddedConnection.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <functional>
#include <memory>

namespace kinmora::test {

class RecordingConnection : public Connection
{
public:
    explicit RecordingConnection(Connection& db)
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
    EmbeddedConnection* embeddedFiles() override { return m_db.embeddedFiles(); }

    QStringList texts;

private:
    Connection& m_db;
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

// A connection that answers from a function and records what it was sent.
class FakeConnection : public Connection
{
public:
    QString connection = QStringLiteral("Driver=Fake;Server=FAKEHOST;Database=PATIENT_DATA;");
    std::function<Recordset(const Statement&)> answer;
    QStringList sent;

    void execute(const Statement& s) override { open(s); }
    Recordset open(const Statement& s) override
    {
        sent << s.toText();
        return answer ? answer(s) : Recordset();
    }
    using Connection::execute;
    using Connection::open;
    void beginTrans() override { }
    void commitTrans() override { }
    void rollbackTrans() override { }
    QString connectionString() const override { return connection; }
};

// The code look-up component: answers SearchListing from a script and records what it was asked;
// with a log, the set-up calls are written into it too (start-up checks their order).
class CodeLookupDouble : public ICodeLookup
{
public:
    explicit CodeLookupDouble(QStringList* log = nullptr)
        : m_log(log)
    {
    }
    void setMTS_Server(const QString& name) override { note(QStringLiteral("CodeLookup.MTS_Server=") + name); }
    void setSearchMode(bool on) override { note(QStringLiteral("CodeLookup.SearchMode=%1").arg(on)); }
    void Initialize_Classes() override { note(QStringLiteral("CodeLookup.Initialize_Classes")); }
    void setConnection(Connection* c) override
    {
        connection = c;
        note(QStringLiteral("CodeLookup.Connection"));
    }
    void setCompanyName(const QString& name) override { note(QStringLiteral("CodeLookup.CompanyName=") + name); }
    bool SearchListing(const QString& text, int kind) override
    {
        calls.append({ text, kind });
        return choose;
    }
    AddressRecordT AddressRecord() const override { return address; }
    ReligionRecordT ReligionRecord() const override { return religion; }
    CompanyRecordT CompanyRecord() const override { return company; }
    NationalityRecordT NationalityRecord() const override { return nationality; }

    Connection* connection = nullptr;
    bool choose = false;
    AddressRecordT address;
    ReligionRecordT religion;
    CompanyRecordT company;
    NationalityRecordT nationality;
    QList<QPair<QString, int>> calls;

private:
    void note(const QString& call)
    {
        if (m_log)
            *m_log << call;
    }
    QStringList* m_log;
};

} // namespace kinmora::test
