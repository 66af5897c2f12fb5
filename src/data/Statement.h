#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace kinmora {

// One argument of a procedure call: a text (written in single quotes), a whole number
// (written bare), a day (written in quotes as yyyy-mm-dd, bound as a date where the database has
// one) or an empty place between two commas.
struct Argument
{
    enum class Kind { Text, Number, Empty, Date };
    Kind kind = Kind::Text;
    QString value;
    // What stands between the previous argument (or the object name) and this one in the
    // text form, quotes aside: " " before the first, "," or ", " between the others.
    QString separator;

    bool operator==(const Argument&) const = default;
};

// A statement for the hospital database, built as a call instead of spliced text: the object
// name plus typed arguments. It renders to the exact one-line text the program has always sent
// (toText), and the backends run it with bound parameters, so no value can change what runs.
//
//   Statement::call("PATIENT_DATA..sp_Card_MasterSearch").text(last).text(first, ",")
//
// The few plain statements the program sends (the hospital record, the card number, the ID
// number, a hospital number by names) have constructors of their own.
class Statement
{
public:
    enum class Kind { Call, Query, Table };
    enum class Query { None, HospitalInfo, CardNumber, GiveCardNumber, IdNumber, HospNumByNames };

    Statement() = default;

    // A procedure call. The object is written as the program names it: "PATIENT_DATA..sp_X",
    // "patient_data.dbo.sp_X", "Inventory.dbo.Drug_AddStockCard" or a bare name.
    // Throws DbError 102 when it is not a valid object name.
    static Statement call(const QString& object);

    // Arguments, in order. The separator is ignored for the first argument (a blank).
    Statement& text(const QString& value, const QString& separator = QStringLiteral(", "));
    // A value written without quotes: must be a whole number (optionally signed); anything
    // else is refused with DbError 8114 before it can reach the database. An empty value
    // is refused too unless allowEmpty is set.
    Statement& number(const QString& value, const QString& separator = QStringLiteral(", "), bool allowEmpty = false);
    Statement& number(qint64 value, const QString& separator = QStringLiteral(", "));
    Statement& empty(const QString& separator = QStringLiteral(", "));
    // A day, the same on every workstation whatever its language; an invalid date is refused
    // with DbError 241.
    Statement& date(const QDate& value, const QString& separator = QStringLiteral(", "));
    Statement& add(const Argument& argument);

    // "Select *, GetDate() as CurDate From Patient_Data..tbHospitalInfo"
    static Statement hospitalInfo();
    // "Select ISNULL(CardNumber, '') AS CardNumber from PATIENT_DATA..tbMaster where HospNum = 'H'"
    static Statement cardNumber(const QString& hospNum);
    // "UPDATE PATIENT_DATA..tbMaster SET CardNumber = HospNum WHERE HospNum = 'H'"
    static Statement giveCardNumber(const QString& hospNum);
    // "select patient_data.dbo.fn_GetIDNum ('H') as idnum"
    static Statement idNumber(const QString& hospNum);
    // "Select HospNum from PATIENT_DATA..tbMaster Where LastName = 'L' And FirstName = 'F' And MiddleName = 'M'"
    static Statement hospNumByNames(const QString& last, const QString& first, const QString& middle);
    // One of the plain statements above, naming its object as the text does.
    static Statement plain(Query query, const QString& object, const QStringList& values);
    // Every row of a table, for report files whose data source is a table ("Select * From OBJECT").
    static Statement table(const QString& object);

    Kind kind() const { return m_kind; }
    Query query() const { return m_query; }
    bool isNull() const { return m_object.isEmpty(); }

    // The object as written, and its parts ("PATIENT_DATA..sp_X": database "PATIENT_DATA",
    // owner "", name "sp_X").
    const QString& object() const { return m_object; }
    const QString& database() const { return m_database; }
    const QString& owner() const { return m_owner; }
    const QString& name() const { return m_name; }

    const QList<Argument>& arguments() const { return m_arguments; }
    QStringList values() const;

    // The statement as one line of text, exactly as the program has always written it
    // (apostrophes inside a text doubled). For tests, logs and kinmora-admin.
    QString toText() const;

    bool operator==(const Statement&) const = default;

    // Splits "db.owner.name" / "db..name" / "owner.name" / "name"; false when not an object name.
    static bool splitObjectName(const QString& object, QString* database, QString* owner, QString* name);
    static QString quoted(const QString& value);
    // The value with its control characters (C0, DEL, C1, the bidirectional marks and overrides)
    // taken out; a tab or line break becomes a blank. Every text argument goes through it.
    static QString withoutControlCharacters(const QString& value);

private:
    Kind m_kind = Kind::Call;
    Query m_query = Query::None;
    QString m_object;
    QString m_database;
    QString m_owner;
    QString m_name;
    QList<Argument> m_arguments;
};

} // namespace kinmora
