#pragma once

#include <QString>
#include <stdexcept>

namespace kinmora {

// An error raised by the hospital database, a component or the report engine.
// It carries a number and a description, as SQL Server's errors do, so that the
// program's error box can show both ("Msg 2812: Could not find stored procedure ...").
class DbError : public std::runtime_error {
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

// Error numbers used by the program's own layers. Those below 50000 follow SQL Server's
// meaning; 50000 and above are the program's (as user errors are on SQL Server).
namespace err {
constexpr int SyntaxError = 102;          // Incorrect syntax near 'X'.
constexpr int MissingParameter = 201;     // Procedure or function 'P' expects parameter '@X', which was not supplied.
constexpr int InvalidObject = 208;        // Invalid object name 'X'.
constexpr int InvalidColumn = 207;        // Invalid column name 'X'.
constexpr int NoSuchProcedure = 2812;     // Could not find stored procedure 'P'.
constexpr int ConversionFailed = 8114;    // Error converting data type varchar to numeric.
constexpr int TooManyArguments = 8144;    // Procedure or function P has too many arguments specified.
constexpr int LoginFailed = 18456;        // Login failed for user 'U'.
constexpr int NoCurrentRecord = 3021;     // ADO: Either BOF or EOF is True ...
constexpr int ItemNotFound = 3265;        // ADO: Item cannot be found in the collection ...
constexpr int ObjectClosed = 3704;        // ADO: Operation is not allowed when the object is closed.
constexpr int Timeout = -2147217871;      // ADO: Query timeout expired
constexpr int DatabaseFile = 50001;       // the embedded database file cannot be opened or created
constexpr int Engine = 50002;             // the embedded database engine reported an error
constexpr int InvalidArgument = 5;        // Invalid procedure call or argument
} // namespace err

} // namespace kinmora
