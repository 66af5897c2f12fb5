/*
 * Looks up a code in the zip code, religion, company or nationality list. shapeOf maps a kind to
 * its table and columns, and readList reads every row of that table. SearchListing takes a text
 * that matches exactly one code at once; otherwise, in search mode, a chooser or the list window
 * picks a row. take stores that row in the record of its kind, which the record getters return.
 */
#include "app/components/clsCodeLookup.h"

#include "app/components/frmCodeList.h"
#include "data/DbError.h"

#include <QApplication>

namespace kinmora {

namespace {

// The table to read, the window title, the columns read for each row with the code first, and the
// grid headers in the same order as the columns.
struct ListShape
{
    const char* table;
    const char* title;
    QStringList columns;
    QStringList headers;
};

// An unknown kind throws DbError instead of returning an empty shape, so readList fails before it
// touches the connection.
ListShape shapeOf(int kind)
{
    switch (kind) {
    case ICodeLookup::Address:
        return { "PATIENT_DATA..tbZipCodes", "Zip Codes",
            { QStringLiteral("ZipCode"), QStringLiteral("Town"), QStringLiteral("Province") },
            { QStringLiteral("Zip Code"), QStringLiteral("Town"), QStringLiteral("Province") } };
    case ICodeLookup::Religion:
        return { "PATIENT_DATA..tbReligions", "Religions",
            { QStringLiteral("ReligionCode"), QStringLiteral("Religion") },
            { QStringLiteral("Code"), QStringLiteral("Religion") } };
    case ICodeLookup::Company:
        return { "PATIENT_DATA..tbCompanies", "Companies and Health-Care Accounts",
            { QStringLiteral("AccountNumber"), QStringLiteral("CompanyName") },
            { QStringLiteral("Account No."), QStringLiteral("Company") } };
    case ICodeLookup::Nationality:
        return { "PATIENT_DATA..tbNationalities", "Nationalities",
            { QStringLiteral("NationalityCode"), QStringLiteral("Nationality") },
            { QStringLiteral("Code"), QStringLiteral("Nationality") } };
    default:
        throw DbError(err::InvalidArgument,
            QStringLiteral("Invalid procedure call or argument: there is no code list of kind %1.").arg(kind));
    }
}

} // namespace

void clsCodeLookup::Initialize_Classes()
{
    m_address = {};
    m_religion = {};
    m_company = {};
    m_nationality = {};
}

CodeList clsCodeLookup::readList(int kind) const
{
    // The shape is resolved first, so an invalid kind is reported ahead of a missing connection.
    const ListShape shape = shapeOf(kind);
    if (!m_connection)
        throw DbError(err::ConnectionUnusable,
            QStringLiteral("The connection cannot be used to perform this operation. It is either "
                           "closed or invalid in this context."));
    Recordset rs = m_connection->open(Statement::table(QLatin1String(shape.table)));
    CodeList list { QLatin1String(shape.title), shape.headers, {} };
    while (!rs.eof()) {
        QStringList row;
        for (const QString& column : shape.columns)
            row << rs.text(column);
        list.rows << row;
        rs.moveNext();
    }
    rs.close();
    return list;
}

QList<int> clsCodeLookup::exactCodes(const CodeList& list, const QString& text)
{
    QList<int> found;
    const QString code = text.trimmed();
    if (code.isEmpty())
        return found;
    // Every matching row is collected so the caller can tell one match from duplicates: with two
    // rows coded "A1" and the text " a1 ", both indices come back and neither is taken at once.
    for (int i = 0; i < list.rows.size(); ++i) {
        if (list.rows[i].value(0).trimmed().compare(code, Qt::CaseInsensitive) == 0)
            found << i;
    }
    return found;
}

bool clsCodeLookup::SearchListing(const QString& text, int kind)
{
    const CodeList list = readList(kind);
    const QList<int> exact = exactCodes(list, text);
    if (exact.size() == 1) {
        take(kind, list.rows[exact.first()]);
        return true;
    }
    // Without the search mode only a typed code counts.
    if (!m_searchMode)
        return false;
    // A chooser set by tests replaces the list window. The returned row is range-checked, so -1
    // from a cancel or an out-of-range index leaves the records unchanged.
    const int chosen = m_chooser ? m_chooser(list, text, QApplication::activeWindow())
                                 : frmCodeList::choose(list, text, QApplication::activeWindow());
    if (chosen < 0 || chosen >= list.rows.size())
        return false;
    take(kind, list.rows[chosen]);
    return true;
}

void clsCodeLookup::take(int kind, const QStringList& row)
{
    switch (kind) {
    // value() gives an empty string for a missing column, so a short row fills the record with
    // empty fields instead of failing.
    case Address:
        m_address = { row.value(0), row.value(1), row.value(2) };
        break;
    case Religion:
        m_religion = { row.value(0), row.value(1) };
        break;
    case Company:
        m_company = { row.value(0), row.value(1) };
        break;
    case Nationality:
        m_nationality = { row.value(0), row.value(1) };
        break;
    default:
        break;
    }
}

} // namespace kinmora
