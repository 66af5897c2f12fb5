#pragma once

#include "data/Connection.h"
#include "data/Recordset.h"

#include <QString>

// The four companion components of the hospital information system, as the program uses them.
// The program's own modules implement them (src/app); tests hand in doubles.
namespace kinmora {

// Vantrel_User.clsCurrentUser: sign-on and the shared connection.
class ICurrentUser
{
public:
    virtual ~ICurrentUser() = default;
    // Runs the sign-on; returns when it is over.
    virtual void ShowMain() = 0;
    virtual bool Connected() const = 0;
    // The open connection to the hospital database, valid for the whole run.
    virtual Connection* sqlconnection() = 0;
    virtual QString EmployeeCode() const = 0;
    virtual QString ServerName() const = 0;
    virtual QString userid() const = 0;
    // Lives in memory only; never logged, shown or written.
    virtual QString serverpassword() const = 0;
    // The description of the most recent error (empty when none), for the start-up message.
    virtual QString LastError() const = 0;
    // Whether the signed-on user manages the accounts and reads the audit trail.
    virtual bool isAdministrator() const { return false; }
};

struct AddressRecordT
{
    QString ResultCode, Town, Province;
};
struct ReligionRecordT
{
    QString ResultCode, Religion;
};
struct CompanyRecordT
{
    QString AccountNumber, CompanyName;
};
struct NationalityRecordT
{
    QString ResultCode, Nationality;
};

// CodeLookup.clsCodeLookup: the code look-up lists.
class ICodeLookup
{
public:
    enum Kind { Address = 0, Religion = 2, Company = 3, Nationality = 7 };
    virtual ~ICodeLookup() = default;
    virtual void setMTS_Server(const QString& name) = 0;
    virtual void setSearchMode(bool on) = 0;
    virtual void Initialize_Classes() = 0;
    virtual void setConnection(Connection* connection) = 0;
    virtual void setCompanyName(const QString& name) = 0;
    // True when the clerk chose an entry; the matching record member then holds it.
    virtual bool SearchListing(const QString& text, int kind) = 0;
    virtual AddressRecordT AddressRecord() const = 0;
    virtual ReligionRecordT ReligionRecord() const = 0;
    virtual CompanyRecordT CompanyRecord() const = 0;
    virtual NationalityRecordT NationalityRecord() const = 0;
};

// PatientFinder's PatientClass: runs one statement text on the hospital database.
class IPatientClass
{
public:
    virtual ~IPatientClass() = default;
    virtual Recordset ExecuteCommand(const QString& sql) = 0;
};

// PatientFinder's Admission object: read once at start-up and kept.
class IAdmission
{
public:
    virtual ~IAdmission() = default;
};

// PatientFinder.clsPatientFinder.
class IPatientFinder
{
public:
    virtual ~IPatientFinder() = default;
    virtual bool InitConnection(QString& applicationServer, QString& connectionString) = 0;
    virtual IPatientClass* PatientClass() = 0;
    virtual IAdmission* Admission() = 0;
};

// BillingLink.clsBillingLink.
class IBillingLink
{
public:
    virtual ~IBillingLink() = default;
    virtual bool InitConnection(QString connectionString) = 0;
};

} // namespace kinmora
