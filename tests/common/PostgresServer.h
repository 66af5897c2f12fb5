#pragma once

// A throw-away PostgreSQL server for one test program: initdb and the server in a temporary
// folder of its own, reached through a unix socket in that folder (no TCP port, so nothing can
// clash with another run or a packaged server). Started on first use, stopped when the program
// ends; a program that dies unexpectedly takes the server down with it (the server's watcher
// reads a pipe from this process and ends the server when it closes).
//
// Each test gets a fresh database copied from a template that holds the hospital schema, its
// functions, the hospital record and the default code lists (CREATE DATABASE ... TEMPLATE).
#include "data/PostgresConnection.h"

#include <QString>
#include <memory>

namespace kinmora::test {

class PostgresServer
{
public:
    // The server of this test program, started on first use; nullptr when PostgreSQL is not
    // installed or cannot start here (unavailableReason() says why).
    static PostgresServer* shared();
    static QString unavailableReason();
    // True when PostgreSQL is not installed at all: the only case in which its tests skip (a
    // server that is installed but cannot start is a failure).
    static bool absent();

    // A server of its own that also listens on 127.0.0.1 (a free port) with TLS on: the PEM files
    // of its certificate and key are copied into its folder. nullptr with *why when it cannot start
    // (PostgreSQL absent: absent() says so).
    static std::unique_ptr<PostgresServer> startWithTls(
        const QString& certificateFile, const QString& keyFile, QString* why);
    // The TCP port of a server started with TLS (0 for the shared one), and its log so far.
    int tcpPort() const;
    QString serverLog() const;

    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // A new database for one test, a copy of the hospital template; its name.
    QString createDatabase();
    void dropDatabase(const QString& name);

    PostgresLogon logon(const QString& database) const;
    std::unique_ptr<PostgresConnection> connect(const QString& database) const;
    // "postgresql://%2Ftmp%2F...:5432/NAME", for kinmora-admin --server.
    QString url(const QString& database) const { return logon(database).url(); }
    // Runs one statement of the test's own on the maintenance database (CREATE DATABASE ...).
    void admin(const QString& sql);
    // Whether every role but the test's superuser must give its password (SCRAM), as on a
    // hospital's server; by default the server trusts every log-on.
    void requirePasswords(bool on);

private:
    PostgresServer() = default;
    bool start(QString* why);
    void stop();

    struct Impl;
    std::unique_ptr<Impl> d;
    int m_nextDatabase = 0;
};

} // namespace kinmora::test

// At the start of a test that needs the server: skips when PostgreSQL is not installed, fails
// when it is but the server could not be started or set up.
#define KINMORA_REQUIRE_POSTGRES(server)                                                                               \
    do {                                                                                                               \
        if (!(server)) {                                                                                               \
            if (::kinmora::test::PostgresServer::absent())                                                             \
                GTEST_SKIP() << ::kinmora::test::PostgresServer::unavailableReason().toStdString();                    \
            FAIL() << ::kinmora::test::PostgresServer::unavailableReason().toStdString();                              \
        }                                                                                                              \
    } while (false)

// The same for a QtTest test function.
#define KINMORA_QREQUIRE_POSTGRES(server)                                                                              \
    do {                                                                                                               \
        if (!(server)) {                                                                                               \
            if (::kinmora::test::PostgresServer::absent())                                                             \
                QSKIP(qPrintable(::kinmora::test::PostgresServer::unavailableReason()));                               \
            QFAIL(qPrintable(::kinmora::test::PostgresServer::unavailableReason()));                                   \
        }                                                                                                              \
    } while (false)
