#pragma once

#include "common/ErrorNumber.h"
#include "common/PostgresServer.h"
#include "common/SharedState.h"
#include "common/SmallHospital.h"
#include "common/TestDatabase.h"
#include "data/Clock.h"
#include "data/DbError.h"
#include "data/EmbeddedOpener.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace kinmora::test {

// A fresh hospital database with the built-in procedures and code lists (the common small
// hospital), today fixed at 13 December 2026, and a few patients added by each test with addPatient().
// The embedded files, or a fresh database on the test run's PostgreSQL server in the server run.
class HospitalDb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(10, 30)));
        path = dir.filePath("hospital.db");
        if (TestDatabase::serverRun()) {
            server = PostgresServer::shared();
            KINMORA_REQUIRE_POSTGRES(server);
            serverDatabase = server->createDatabase();
            db = std::make_unique<TestDatabase>(server->connect(serverDatabase));
        } else {
            db = std::make_unique<TestDatabase>(createHospitalDatabase(path));
        }
    }
    void TearDown() override
    {
        db.reset();
        if (server && !serverDatabase.isEmpty())
            server->dropDatabase(serverDatabase);
        resetSharedState();
    }
    // Another connection to the same database (another workstation).
    std::unique_ptr<TestDatabase> secondConnection() const
    {
        if (server)
            return std::make_unique<TestDatabase>(server->connect(serverDatabase));
        return reopen(path);
    }
    // The embedded file at `path` opened again (a second workstation, or after a restart).
    static std::unique_ptr<TestDatabase> reopen(const QString& file)
    {
        return std::make_unique<TestDatabase>(EmbeddedOpener::openFile(file));
    }

    // A patient with a gender and a home address; birth yyyy-mm-dd, an empty birth or card stores NULL.
    void addPatient(const QString& hospNum, const QString& last, const QString& first, const QString& middle,
        const QString& birth = QString(), const QString& card = QString())
    {
        db->exec("INSERT INTO tbMaster (HospNum, LastName, FirstName, MiddleName, BirthDate, CardNumber, Gender, "
                 "HouseStreet, Barangay, ZipCode) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'M', '12 RIZAL ST.', "
                 "'BRGY. SAN ROQUE', '1600')",
            { hospNum, last, first, middle, birth.isEmpty() ? QVariant() : QVariant(birth),
                card.isEmpty() ? QVariant() : QVariant(card) });
    }

    static QStringList column(const Recordset& r, const QString& name) { return SmallHospital::column(r, name); }

    int errorOf(const QString& text)
    {
        return errorNumberOf([&] { db->execute(text); });
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<TestDatabase> db;
    PostgresServer* server = nullptr;
    QString serverDatabase;
};

} // namespace kinmora::test
