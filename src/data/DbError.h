#pragma once

#include <QString>
#include <stdexcept>

namespace kinmora {

// An error raised by the hospital database, a component or the report engine.
// It carries a number and a description, as SQL Server's errors do, so that the
// program's error box can show both ("Msg 2812: Could not find stored procedure ...").
class DbError : public std::runtime_error
{
public:
    DbError(int number, const QString& description)
        : std::runtime_error(description.toStdString())
        , m_number(number)
        , m_description(description)
    {
    }

    int number() const { return m_number; }
    const QString& description() const { return m_description; }

private:
    int m_number;
    QString m_description;
};

// Every error number the program raises, named once. Those below 50000 follow SQL Server's (or
// ADO's and the runtime's) meaning; 50000 and above are the program's (as user errors are on SQL
// Server). The procedures of db/procedures raise theirs through kn_raise() with these numbers.
namespace err {
// The runtime and the components
constexpr int InvalidArgument = 5; // Invalid procedure call or argument
constexpr int TypeMismatch = 13; // Type mismatch
constexpr int InvalidUseOfNull = 94; // Invalid use of Null
constexpr int FileNotFound = 53; // File not found (a code list file that cannot be read)
constexpr int CannotCreateObject = 429; // ActiveX component can't create object
// SQL Server
constexpr int SyntaxError = 102; // Incorrect syntax near 'X'.
constexpr int UnclosedQuotation = 105; // Unclosed quotation mark after the character string 'X'.
constexpr int UndeclaredVariable = 137; // Must declare the scalar variable "@X".
constexpr int MissingParameter = 201; // Procedure or function 'P' expects parameter '@X', which was not supplied.
constexpr int InvalidColumn = 207; // Invalid column name 'X'.
constexpr int InvalidObject = 208; // Invalid object name 'X'.
constexpr int DateConversion = 241; // Conversion failed when converting date and/or time from character string.
constexpr int NoSuchDatabase = 911; // Database 'X' does not exist.
constexpr int Busy = 1205; // The hospital database is busy ... (SQL Server: chosen as deadlock victim)
constexpr int DuplicateKey = 2627; // Violation of a constraint
constexpr int NoSuchProcedure = 2812; // Could not find stored procedure 'P'.
constexpr int CommitWithoutBegin = 3902; // The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION.
constexpr int RollbackWithoutBegin = 3903; // The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION.
constexpr int ConversionFailed = 8114; // Error converting data type varchar to numeric.
constexpr int TooManyArguments = 8144; // Procedure or function P has too many arguments specified.
constexpr int LoginFailed = 18456; // Login failed for user 'U'.
// ADO
constexpr int NoCurrentRecord = 3021; // Either BOF or EOF is True ...
constexpr int ItemNotFound = 3265; // Item cannot be found in the collection ...
constexpr int ObjectClosed = 3704; // Operation is not allowed when the object is closed.
constexpr int ConnectionUnusable = 3709; // The connection cannot be used to perform this operation.
constexpr int Cancelled = 3712; // Operation cancelled by user (a progress window's Cancel)
constexpr int Timeout = -2147217871; // Query timeout expired
constexpr int Unspecified = -2147467259; // a driver failure that carries no server error number (0x80004005)
// The embedded database
constexpr int DatabaseFile = 50001; // the embedded database file cannot be opened or created
constexpr int Engine = 50002; // the embedded database engine reported an error
constexpr int TransactionAlreadyOpen = 50003; // BEGIN while this connection's transaction is open
constexpr int OutputWouldReplaceDatabase = 50004; // an output file names a database file
constexpr int DatabaseDamaged = 50005; // the database's own check found damage
constexpr int DatabaseReplaced = 50006; // the files were replaced (restored) while this program had them open
constexpr int StillChecking = 50007; // a write while the files are still being checked after sign-on
// The report engine
constexpr int ReportFileNotFound = 50101; // the report file does not exist or cannot be read
constexpr int ReportBadFile = 50102; // the file is not a report definition
constexpr int ReportBadLocation = 50103; // a table location without "."
constexpr int ReportMissingParameter = 50104; // a parameter field without a value where nobody can be asked
constexpr int ReportCancelled = 50105; // the user declined to give parameter values
constexpr int ReportNoSuchItem = 50106; // a table, parameter field, section or picture that the report lacks
constexpr int ReportOutput = 50107; // a PDF or CSV file cannot be written
constexpr int ReportIncomplete = 50108; // reading the records was stopped: the report holds only part of them
constexpr int ReportBarcode = 50109; // a barcode that cannot be drawn for its text
constexpr int BadCodeList = 50130; // a code list file whose header or a line is malformed
// The procedures (db/procedures)
constexpr int RequiredNames = 50110; // sp_Card_RegisterNewHospNum: last and first name required
constexpr int InvalidBirthDate = 50111; // a birth date that is not mm/dd/yyyy
constexpr int NotAMember = 50120; // a hospital number that is not a registered member
constexpr int InvalidStatus = 50121; // a status that is not 1 or 0
constexpr int NotInMasterFile = 50122; // a hospital number not in the master patient file
constexpr int InvalidMembershipType = 50123; // a membership type that is not P or E
constexpr int InvalidMedicalHistory = 50124; // a medical history item outside 1 to 7
constexpr int InvalidReason = 50125; // a reason outside 1 to 13
constexpr int MissingPrimary = 50126; // an extension member without his primary member
constexpr int InvalidMemberKind = 50140; // a report's membership kind that is not P or E
constexpr int InvalidActiveFlag = 50141; // a report's active flag that is not 1 or 0
constexpr int InvalidCategory = 50142; // a registered-members category other than A, P or E
// Accounts and sign-on
constexpr int AccountRule = 50201; // a user account that breaks a rule (code taken, short password)
constexpr int AccountLocked = 50202; // too many failed sign-ons: the account waits
constexpr int AccountDisabled = 50203; // a disabled account
} // namespace err

} // namespace kinmora
