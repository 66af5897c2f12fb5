#pragma once

// A small hospital for the search and card tests: an embedded database in a temporary folder with
// a few patients, a signed-on user whose connection records every statement it runs, and a
// PatientClass that runs statement texts on it.
#include "common/TestDoubles.h"
#include "data/Clock.h"
#include "data/EmbeddedConnection.h"
#include "data/modRuvendo.h"
#include "ui/MessageBox.h"

#include <QTemporaryDir>
#include <memory>

namespace kinmora::test {

// PatientFinder's PatientClass: runs the text as the component does; keeps what it was given.
class PatientClassDouble : public IPatientClass
{
public:
    explicit PatientClassDouble(Connection* c)
        : connection(c)
    {
    }
    Recordset ExecuteCommand(const QString& sql) override
    {
        texts.append(sql);
        return connection->open(sql);
    }
    Connection* connection;
    QStringList texts;
};

struct Hospital
{
    Hospital()
    {
        path = dir.filePath(QStringLiteral("hospital.db"));
        db = EmbeddedConnection::createFile(path);
        recording = std::make_unique<RecordingConnection>(*db);
        patientClass = std::make_unique<PatientClassDouble>(recording.get());
        modRuvendo::Reset();
        modRuvendo::CurrentUser = std::make_shared<UserDouble>(recording.get());
        modRuvendo::PatientClass = patientClass.get();
        modRuvendo::HospitalName = QStringLiteral("ST. BRIGID MEDICAL CENTER");
        MessageBox::setScripted(true);
        MessageBox::clearHistory();
        Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(9, 30)));
        // HospNum, last, first, middle, birth date, card number, ID number
        addPatient("100001", "DELA CRUZ", "JUAN", "SANTOS", "1980-05-17", QVariant(), "ID-5521");
        addPatient("100002", "DELA CRUZ", "MARIA", "REYES", "1985-11-02", "", QVariant());
        addPatient("100003", "MASRI", "OMAR", "", QVariant(), "C-77", "ID-9");
        addPatient("100004", "JRUIZ", "ANA", "LOPEZ", "2001-01-30", QVariant(), QVariant());
        db->exec(
            QStringLiteral("UPDATE tbMaster SET HouseStreet = '12 MABINI ST.', HomeTelNum = '049-555-0101', "
                           "ContactName = 'ROSA DELA CRUZ', ContactTelNum = '0917-555-0199' WHERE HospNum = '100001'"));
    }
    ~Hospital()
    {
        modRuvendo::Reset();
        Clock::reset();
    }

    void addPatient(const char* hospNum, const char* last, const char* first, const char* middle, const QVariant& birth,
        const QVariant& card, const QVariant& id)
    {
        db->exec(
            QStringLiteral("INSERT INTO tbMaster (HospNum, LastName, FirstName, MiddleName, BirthDate, CardNumber, "
                           "IDNum) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"),
            { QString::fromLatin1(hospNum), QString::fromLatin1(last), QString::fromLatin1(first),
                QString::fromLatin1(middle), birth, card, id });
    }

    QVariant cardNumber(const QString& hospNum)
    {
        Recordset r = db->query(QStringLiteral("SELECT CardNumber FROM tbMaster WHERE HospNum = ?1"), { hospNum });
        return r.eof() ? QVariant() : r.field(QStringLiteral("CardNumber"));
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<EmbeddedConnection> db;
    std::unique_ptr<RecordingConnection> recording;
    std::unique_ptr<PatientClassDouble> patientClass;
};

} // namespace kinmora::test
