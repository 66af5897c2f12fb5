#pragma once

#include "data/DbError.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QMap>
#include <QSizeF>
#include <QString>

namespace kinmora::report {

// What a report file holds. Report files are JSON text (reports/*.rpt); see reports/README.md for
// the format. Positions and sizes of items are in twips (1/1440 inch), page sizes and margins in mm.

enum class SectionKind { ReportHeader, PageHeader, GroupHeader, Details, GroupFooter, PageFooter, ReportFooter };

enum class ItemKind {
    Text, // fixed text
    Field, // a data field ("LastName", "tbHospitalInfo.Address1"), a parameter ("?Heading")
           // or a text property ("Report.Title")
    Special, // page number, total pages, "Page N of M", print date/time, record count, group value
    Summary, // count or sum of a field over the group or the whole report
    Line,
    Box,
    Picture,
};

enum class SpecialField {
    PageNumber,
    TotalPageCount,
    PageNofM,
    PrintDate,
    PrintTime,
    PrintDateTime,
    RecordCount,
    GroupValue,
    RecordNumber,
};

enum class SummaryFunction { Count, Sum, DistinctCount };

struct ItemFont
{
    QString family = QStringLiteral("Arial");
    double pointSize = 9;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const ItemFont&) const = default;
};

struct ReportItem
{
    ItemKind kind = ItemKind::Text;
    QString name; // optional; picture objects are found by it
    int left = 0; // twips, from the left margin
    int top = 0; // twips, from the top of the section
    int width = 1440;
    int height = 240;
    QString text; // Text: the text; Field/Summary: the field; Special: prefix text
    SpecialField special = SpecialField::PageNumber;
    SummaryFunction summary = SummaryFunction::Count;
    bool summaryOverGroup = false; // Summary in a group footer: over that group only
    ItemFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QString format; // dates: Qt date format ("MM/dd/yyyy"); numbers: "0", "0.00", "#,##0.00"
    // A text too wide for its item: first its font shrinks, down to minPointSize (0: no shrinking),
    // then it wraps at blanks onto up to maxLines lines; what still does not fit ends in "...".
    double minPointSize = 0;
    int maxLines = 1;
    int lineWidth = 15; // Line/Box: pen width in twips
    QColor color = Qt::black;
    QColor fill; // Box: invalid = no fill
    QByteArray picture; // Picture: image bytes stored in the definition (base64 in the file)
    bool operator==(const ReportItem&) const = default;
};

struct ReportSection
{
    QString name; // "Section1"..., the key of the section's format hook
    SectionKind kind = SectionKind::Details;
    int height = 300; // twips
    int groupLevel = 0; // GroupHeader/GroupFooter: index into ReportDefinition::groups
    bool suppress = false;
    bool newPageAfter = false;
    QList<ReportItem> items;
    bool operator==(const ReportSection&) const = default;
};

struct TableDefinition
{
    QString alias; // the name fields use to reach it ("tbHospitalInfo.Address1")
    QString location; // "OtherDb.dbo.Proc(sp_Card_RptMembers)" or "OtherDb.dbo.tbHospitalInfo"
    QString server; // stored logon, replaced by SetLogOnInfo at run time
    QString database;
    QString user;
    bool operator==(const TableDefinition&) const = default;
};

enum class ParameterType { String, Number, Date, Boolean };

struct ParameterDefinition
{
    QString name; // "@HospNum", "Heading"
    ParameterType type = ParameterType::String;
    QString prompt; // the question shown when it has no value
    bool operator==(const ParameterDefinition&) const = default;
};

struct GroupDefinition
{
    QString field; // rows are grouped while this field keeps its value (the rows come sorted)
    QString label; // optional: the field the group tree shows (e.g. a name for a number)
    bool operator==(const GroupDefinition&) const = default;
};

struct PageSetup
{
    QSizeF sizeMm { 215.9, 279.4 }; // letter by default; any custom size (a card is 85.60 x 53.98)
    bool landscape = false;
    double marginLeftMm = 12.7;
    double marginTopMm = 12.7;
    double marginRightMm = 12.7;
    double marginBottomMm = 12.7;
    bool operator==(const PageSetup&) const = default;
};

struct ReportDefinition
{
    QString name;
    // Text properties: "Title", "Subject", "Author", "Comments", "Keywords". Items show them as
    // fields "Report.Title" etc.
    QMap<QString, QString> textProperties;
    PageSetup page;
    QList<TableDefinition> tables;
    QList<ParameterDefinition> parameters;
    QList<GroupDefinition> groups;
    QList<ReportSection> sections;
    bool operator==(const ReportDefinition&) const = default;

    // Throws DbError (reporterr::BadFile) with a clear message when the text is not a report definition.
    static ReportDefinition fromJson(const QByteArray& json, const QString& origin = {});
    QByteArray toJson() const;
};

// Error numbers of the report engine (named in err::).
namespace reporterr {
constexpr int FileNotFound = err::ReportFileNotFound;
constexpr int BadFile = err::ReportBadFile;
constexpr int BadLocation = err::ReportBadLocation;
constexpr int LogonFailed = err::LoginFailed; // no connection for the table's logon
constexpr int MissingParameter = err::ReportMissingParameter;
constexpr int Cancelled = err::ReportCancelled;
constexpr int NoSuchItem = err::ReportNoSuchItem;
constexpr int Output = err::ReportOutput;
constexpr int Incomplete = err::ReportIncomplete;
constexpr int Barcode = err::ReportBarcode; // a barcode that cannot be drawn for its text
} // namespace reporterr

} // namespace kinmora::report
