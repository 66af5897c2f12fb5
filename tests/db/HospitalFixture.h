#pragma once

#include "common/ErrorNumber.h"
#include "common/SharedState.h"
#include "common/SmallHospital.h"
#include "data/Clock.h"
#include "data/DbError.h"
#include "data/EmbeddedConnection.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace kinmora::test {

// A fresh hospital database with the built-in procedures and code lists (the common small
// hospital), today fixed at 13 December 2026, and a few patients added by each test with addPatient().
class HospitalDb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(10, 30)));
        path = dir.filePath("hospital.db");
        db = createHospitalDatabase(path);
    }
    void TearDown() override
    {
        db.reset();
        resetSharedState();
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
    std::unique_ptr<EmbeddedConnection> db;
};

} // namespace kinmora::test
