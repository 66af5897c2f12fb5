/*
 * Builds a statement naming one database object: a procedure call with typed arguments, one of a
 * few fixed queries, or a whole-table read. call checks and splits the object name. Every argument
 * builder passes through add, which cleans text, checks the range of numbers and fixes the first
 * separator. plain and table start from call and change the kind, values gives the argument texts
 * as stored, and toText renders SQL with texts and dates quoted.
 */
#include "data/Statement.h"

#include "data/DbError.h"

#include <QRegularExpression>

namespace kinmora {

namespace {

// The first character is a letter, _, # or @, and later ones may also be digits or $; an empty
// part fails.
bool isIdentifier(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_#@][A-Za-z0-9_#@$]*$"));
    return re.match(s).hasMatch();
}

// An optional sign, then digits only: "-12" passes, while "1.5", " 12" and "" fail.
bool isWholeNumber(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^[-+]?[0-9]+$"));
    return re.match(s).hasMatch();
}

} // namespace

// Accepts name, owner.name or database.owner.name, and only the three-part form may leave the
// owner empty: "PATIENT_DATA..tbMaster" gives database PATIENT_DATA, no owner and name tbMaster.
// Four or more parts, or any bad part, give false; the outputs are written only on success and
// only through pointers that are not null.
bool Statement::splitObjectName(const QString& object, QString* database, QString* owner, QString* name)
{
    const QStringList parts = object.split(QLatin1Char('.'));
    QString db, own, nm;
    if (parts.size() == 1) {
        nm = parts[0];
    } else if (parts.size() == 2) {
        own = parts[0];
        nm = parts[1];
        if (!isIdentifier(own))
            return false;
    } else if (parts.size() == 3) {
        db = parts[0];
        own = parts[1];
        nm = parts[2];
        if (!isIdentifier(db) || (!own.isEmpty() && !isIdentifier(own)))
            return false;
    } else {
        return false;
    }
    if (!isIdentifier(nm))
        return false;
    if (database)
        *database = db;
    if (owner)
        *owner = own;
    if (name)
        *name = nm;
    return true;
}

QString Statement::quoted(const QString& value)
{
    QString v = value;
    // Single quotes are doubled: O'Brien becomes 'O''Brien'.
    v.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

Statement Statement::call(const QString& object)
{
    Statement s;
    if (!splitObjectName(object, &s.m_database, &s.m_owner, &s.m_name))
        throw DbError(err::SyntaxError, QStringLiteral("Incorrect syntax near '%1'.").arg(object));
    s.m_object = object;
    s.m_kind = Kind::Call;
    return s;
}

// The first pass returns the text untouched when nothing needs removing; otherwise the second pass
// builds a copy. For example, "A", tab, "B", zero-width space, "C" gives "A BC".
QString Statement::withoutControlCharacters(const QString& value)
{
    // Zero-width characters (a zero-width space, a word joiner, a byte-order mark) go too: they
    // make a text look like another one; the line and paragraph separators become blanks as a
    // line break does. kinmora-admin stores every text through this too. The zero-width joiner and non-joiner stay,
    // since some scripts spell names with them.
    const auto isControl = [](char16_t c) {
        // Below 0x20 and 0x7F to 0x9F are the C0, DEL and C1 controls; the rest are bidirectional
        // marks, embeddings and isolates, and invisible format characters.
        return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F
            || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200B || c == 0x180E
            || (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF || c == 0x2028 || c == 0x2029;
    };
    const qsizetype n = value.size();
    // A surrogate without its partner is no character at all: it would be stored as a "?".
    const auto isLoneSurrogate = [&](qsizetype i) {
        const QChar c = value[i];
        if (c.isHighSurrogate())
            return i + 1 >= n || !value[i + 1].isLowSurrogate();
        if (c.isLowSurrogate())
            return i == 0 || !value[i - 1].isHighSurrogate();
        return false;
    };
    bool clean = true;
    for (qsizetype i = 0; i < n && clean; ++i)
        clean = !isControl(value[i].unicode()) && !isLoneSurrogate(i);
    if (clean)
        return value;
    QString out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = value[i];
        // Tab, line feed and carriage return lie below 0x20, so they must become blanks before the
        // control test would drop them.
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.unicode() == 0x2028
            || c.unicode() == 0x2029)
            out += QLatin1Char(' ');
        else if (!isControl(c.unicode()) && !isLoneSurrogate(i))
            out += c;
    }
    return out;
}

Statement& Statement::add(const Argument& argument)
{
    Argument a = argument;
    // Names and addresses are one line of printable text: a control character (an escape
    // sequence, a bidirectional override, a line break) never reaches the database.
    if (a.kind == Argument::Kind::Text)
        a.value = withoutControlCharacters(a.value);
    // A number is bound as a 64-bit whole number: one out of that range would otherwise reach
    // the database as 0.
    bool inRange = true;
    // Parsed only to set inRange, and the text stays as given; "9223372036854775808", one past the
    // 64-bit maximum, throws.
    if (a.kind == Argument::Kind::Number)
        a.value.toLongLong(&inRange);
    if (!inRange)
        throw DbError(err::ConversionFailed,
            QStringLiteral("Error converting data type numeric to bigint: '%1' is out of range.").arg(a.value));
    // The first argument always gets one blank whatever the caller passed; later ones keep their
    // own, such as ", ".
    if (m_arguments.isEmpty())
        a.separator = QStringLiteral(" ");
    m_arguments.append(a);
    return *this;
}

Statement& Statement::text(const QString& value, const QString& separator)
{
    return add({ Argument::Kind::Text, value, separator });
}

Statement& Statement::number(const QString& value, const QString& separator, bool allowEmpty)
{
    // An empty value without allowEmpty fails the whole-number test and throws; with it, an Empty
    // argument renders as its separator alone.
    if (value.isEmpty() && allowEmpty)
        return empty(separator);
    if (!isWholeNumber(value))
        throw DbError(err::ConversionFailed,
            QStringLiteral("Error converting data type varchar to numeric: '%1' is not a whole number.").arg(value));
    return add({ Argument::Kind::Number, value, separator });
}

Statement& Statement::number(qint64 value, const QString& separator)
{
    return add({ Argument::Kind::Number, QString::number(value), separator });
}

Statement& Statement::date(const QDate& value, const QString& separator)
{
    if (!value.isValid())
        throw DbError(err::DateConversion,
            QStringLiteral("Conversion failed when converting date and/or time from character string."));
    // Stored as ISO text (yyyy-MM-dd); an invalid date throws before anything is added.
    return add({ Argument::Kind::Date, value.toString(Qt::ISODate), separator });
}

Statement& Statement::empty(const QString& separator)
{
    return add({ Argument::Kind::Empty, QString(), separator });
}

Statement Statement::plain(Query query, const QString& object, const QStringList& values)
{
    // The values are added as text, so they are cleaned like any text; the kind is set after call,
    // which sets Call.
    Statement s = call(object);
    for (const QString& v : values)
        s.text(v);
    s.m_kind = Kind::Query;
    s.m_query = query;
    return s;
}

Statement Statement::hospitalInfo()
{
    return plain(Query::HospitalInfo, QStringLiteral("Patient_Data..tbHospitalInfo"), {});
}

Statement Statement::cardNumber(const QString& hospNum)
{
    return plain(Query::CardNumber, QStringLiteral("PATIENT_DATA..tbMaster"), { hospNum });
}

Statement Statement::giveCardNumber(const QString& hospNum)
{
    return plain(Query::GiveCardNumber, QStringLiteral("PATIENT_DATA..tbMaster"), { hospNum });
}

Statement Statement::idNumber(const QString& hospNum)
{
    return plain(Query::IdNumber, QStringLiteral("patient_data.dbo.fn_GetIDNum"), { hospNum });
}

Statement Statement::hospNumByNames(const QString& last, const QString& first, const QString& middle)
{
    return plain(Query::HospNumByNames, QStringLiteral("PATIENT_DATA..tbMaster"), { last, first, middle });
}

Statement Statement::table(const QString& object)
{
    Statement s = call(object);
    s.m_kind = Kind::Table;
    return s;
}

QStringList Statement::values() const
{
    QStringList out;
    for (const Argument& a : m_arguments)
        out << a.value;
    return out;
}

QString Statement::toText() const
{
    // An index past the arguments gives an empty text.
    auto arg = [this](int i) { return i < m_arguments.size() ? quoted(m_arguments[i].value) : QString(); };
    switch (m_kind) {
    case Kind::Table:
        return QStringLiteral("Select * From ") + m_object;
    case Kind::Query:
        switch (m_query) {
        case Query::HospitalInfo:
            return QStringLiteral("Select *, GetDate() as CurDate From ") + m_object;
        case Query::CardNumber:
            // cardNumber("H1") gives "Select ISNULL(CardNumber, '') AS CardNumber from
            // PATIENT_DATA..tbMaster where HospNum = 'H1'".
            return QStringLiteral("Select ISNULL(CardNumber, '') AS CardNumber from %1 where HospNum = %2")
                .arg(m_object, arg(0));
        case Query::GiveCardNumber:
            return QStringLiteral("UPDATE %1 SET CardNumber = HospNum WHERE HospNum = %2").arg(m_object, arg(0));
        case Query::IdNumber:
            return QStringLiteral("select %1 (%2) as idnum").arg(m_object, arg(0));
        case Query::HospNumByNames:
            return QStringLiteral("Select HospNum from %1 Where LastName = %2 And FirstName = %3 And MiddleName = %4")
                .arg(m_object, arg(0), arg(1), arg(2));
        case Query::None:
            break;
        }
        break;
    case Kind::Call:
        break;
    }
    // Call and Query::None take this form: call("sp_X").text("a", ", ").number(5, ", ") gives
    // "sp_X 'a', 5", since the first separator was forced to a blank.
    QString out = m_object;
    for (const Argument& a : m_arguments) {
        out += a.separator;
        switch (a.kind) {
        case Argument::Kind::Text:
        case Argument::Kind::Date:
            out += quoted(a.value);
            break;
        // Numbers go unquoted, having passed the whole-number and range checks; Empty adds only
        // its separator.
        case Argument::Kind::Number:
            out += a.value;
            break;
        case Argument::Kind::Empty:
            break;
        }
    }
    return out;
}

} // namespace kinmora
