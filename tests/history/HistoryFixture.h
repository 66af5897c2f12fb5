#pragma once

// A small hospital for the service history and registration tests: an embedded database in a
// temporary folder with a few patients, one of them with confinements and outpatient services, a
// signed-on user whose connection records every statement, and scripted message boxes.
#include "common/TestDoubles.h"
#include "data/Clock.h"
#include "data/EmbeddedConnection.h"
#include "data/modRuvendo.h"
#include "ui/MessageBox.h"

#include <QTemporaryDir>
#include <memory>

namespace kinmora::test {

struct HistoryHospital
{
    HistoryHospital()
    {
        path = dir.filePath(QStringLiteral("hospital.db"));
        db = EmbeddedConnection::createFile(path);
        recording = std::make_unique<RecordingConnection>(*db);
        modRuvendo::Reset();
        modRuvendo::CurrentUser = std::make_shared<UserDouble>(recording.get());
        modRuvendo::HospitalName = QStringLiteral("ST. BRIGID MEDICAL CENTER");
        MessageBox::setScripted(true);
        MessageBox::clearHistory();
        Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(9, 30)));
        addPatient("100001", "DELA CRUZ", "JUAN", "SANTOS", "1980-05-17");
        addPatient("100002", "MASRI", "OMAR", "", QVariant());
        addPatient("100003", "REYES", "ANA", "LOPEZ", "2001-01-30");
        // 100001: two confinements and three outpatient charges (total 1,234.50).
        db->exec(QStringLiteral("INSERT INTO tbAdmissions (AdmissionNum, HospNum, AdmissionDate, Complaint, Doctors) "
                                "VALUES ('A-0001', '100001', '2024-03-02', 'PNEUMONIA', 'DR. SANTOS'), "
                                "('A-0002', '100001', '2025-07-19', 'DENGUE FEVER', 'DR. LIM; DR. ONG')"));
        db->exec(QStringLiteral("INSERT INTO tbOutPatientCharges (HospNum, AdmissionNum, ChargeDate, Item, Amount) "
                                "VALUES ('100001', 'OP-11', '2025-01-05', 'CBC', 250), "
                                "('100001', 'OP-11', '2025-01-05', 'CHEST X-RAY', 900.5), "
                                "('100001', 'OP-12', '2025-02-10', 'CONSULTATION', 84)"));
    }
    ~HistoryHospital()
    {
        modRuvendo::Reset();
        Clock::reset();
    }

    void addPatient(const char* hospNum, const char* last, const char* first, const char* middle, const QVariant& birth)
    {
        db->exec(QStringLiteral("INSERT INTO tbMaster (HospNum, LastName, FirstName, MiddleName, BirthDate) "
                                "VALUES (?1, ?2, ?3, ?4, ?5)"),
            { QString::fromLatin1(hospNum), QString::fromLatin1(last), QString::fromLatin1(first),
                QString::fromLatin1(middle), birth });
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<EmbeddedConnection> db;
    std::unique_ptr<RecordingConnection> recording;
};

} // namespace kinmora::test
