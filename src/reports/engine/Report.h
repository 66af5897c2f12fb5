#pragma once

#include "data/Recordset.h"
#include "data/Statement.h"
#include "reports/engine/ReportDefinition.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace kinmora {
class Connection;
class RowCursor;
} // namespace kinmora

namespace kinmora::report {

class RecordSpill;
class Report;
class ReportLayout;

// What a report's laid-out pages hear from it: its rows changed (more arrived, or reading
// stopped), so the page breaks are found again. The layout lives above the report and is made by
// it on demand; the report knows it only through this.
class PagesOfReport
{
public:
    virtual ~PagesOfReport() = default;
    virtual void refresh() = 0;
};

// The logon a table was given with SetLogOnInfo. The password lives in memory only.
struct LogOnInfo
{
    QString server;
    QString database;
    QString user;
    QString password;
};

// Finds the connection that serves a table's logon; nullptr when the logon fails.
// The default resolver hands out the program's shared connection (modRuvendo::sqlconnection())
// when the logon is the signed-on user's on "Patient_Data"; tests hand in their own.
using ConnectionResolver = std::function<Connection*(const LogOnInfo& logon)>;

// One database table of a report (Tables.Item(n) of the old engine).
class DatabaseTable
{
public:
    const QString& alias() const { return m_definition.alias; }
    const QString& Location() const { return m_definition.location; }
    void setLocation(const QString& location);
    void SetLogOnInfo(const QString& server, const QString& database, const QString& user, const QString& password);
    const LogOnInfo& logOnInfo() const { return m_logOn; }
    bool loggedOn() const { return m_loggedOn; }

    // "Patient_Data.dbo.Proc(sp_X)" -> true, procedure "Patient_Data.dbo.sp_X".
    bool isProcedure() const;
    // The statement that reads this table's rows: Statement::call for a procedure (parameter
    // values as text arguments, in parameter order), Statement::table otherwise.
    // Throws DbError reporterr::BadLocation for a location without ".".
    Statement statement(const QStringList& parameterValues) const;

private:
    friend class Report;
    DatabaseTable(Report* report, TableDefinition definition)
        : m_report(report)
        , m_definition(std::move(definition))
    {
    }
    Report* m_report;
    TableDefinition m_definition;
    LogOnInfo m_logOn;
    bool m_loggedOn = false;
};

// One parameter field, with its current values (the first one is used).
class ParameterField
{
public:
    const QString& name() const { return m_definition.name; }
    ParameterType type() const { return m_definition.type; }
    const QString& prompt() const { return m_definition.prompt; }
    void ClearCurrentValueAndRange();
    void AddCurrentValue(const QString& value);
    const QStringList& currentValues() const { return m_values; }
    bool hasCurrentValue() const { return !m_values.isEmpty(); }
    QString value() const { return m_values.value(0); }

private:
    friend class Report;
    ParameterField(Report* report, ParameterDefinition definition)
        : m_report(report)
        , m_definition(std::move(definition))
    {
    }
    Report* m_report;
    ParameterDefinition m_definition;
    QStringList m_values;
};

// A picture item of the report, found by its name; the format hook of a section may replace
// what it shows (the card's barcode).
class PictureObject
{
public:
    const QString& name() const { return m_name; }
    void setPicture(const QImage& picture) { m_picture = picture; }
    // Reads an image file; throws DbError reporterr::FileNotFound when it cannot be read.
    void loadPicture(const QString& path);
    const QImage& picture() const { return m_picture; }

private:
    friend class Report;
    explicit PictureObject(QString name)
        : m_name(std::move(name))
    {
    }
    QString m_name;
    QImage m_picture;
};

// Called every time a section is laid out (on the screen, on each print, on each export), before
// its items are drawn.
using SectionFormatHook = std::function<void(Report& report)>;

// Asks the user for parameter fields that got no value. Returns false when the user declined.
// The UI layer installs a small dialog; where nobody is installed, a missing value is an error.
using ParameterPrompt = std::function<bool(Report& report, const QList<ParameterField*>& missing)>;

// An opened report: a working copy of a definition (the file is never written), its tables,
// parameter fields, pictures and section hooks, and the rows it read.
class Report : public std::enable_shared_from_this<Report>
{
public:
    // Opens a report file (the old engine's OpenReport with method 1: a working copy).
    // Throws DbError reporterr::FileNotFound / BadFile.
    static std::shared_ptr<Report> openFile(const QString& path);
    // A report from a definition carried in the program (the card, from a resource).
    static std::shared_ptr<Report> fromDefinition(const ReportDefinition& definition);
    static std::shared_ptr<Report> fromJson(const QByteArray& json, const QString& origin = {});
    ~Report();

    const ReportDefinition& definition() const { return m_definition; }
    const QString& filePath() const { return m_filePath; }

    // Text properties ("Title", "Subject", ...).
    QString textProperty(const QString& name) const { return m_definition.textProperties.value(name); }
    void setTextProperty(const QString& name, const QString& value);
    QString ReportTitle() const { return textProperty(QStringLiteral("Title")); }
    void setReportTitle(const QString& title) { setTextProperty(QStringLiteral("Title"), title); }

    // Database tables, in the report's order. Tables(1) is the first (the old engine counts from 1).
    int tableCount() const { return int(m_tables.size()); }
    DatabaseTable& table(int index0);
    DatabaseTable& Tables(int item1) { return table(item1 - 1); }

    // Parameter fields, in order, counted from 0.
    int parameterFieldCount() const { return int(m_parameters.size()); }
    ParameterField& parameterField(int index0);
    ParameterField* parameterField(const QString& name);
    QList<ParameterField*> parameterFields();

    // Picture objects by name; nullptr when there is none of that name.
    PictureObject* pictureObject(const QString& name);
    QStringList pictureNames() const;
    // The picture items in the order the sections list them (the layout draws them by position).
    PictureObject* pictureObjectAt(int ordinal);

    // Section format hooks by section name ("Section1"); an empty hook removes it.
    // Throws DbError reporterr::NoSuchItem for a section the report lacks.
    void setSectionFormat(const QString& sectionName, SectionFormatHook hook);
    void runSectionFormat(const QString& sectionName);

    // Where the rows come from (default: the program's shared connection, see ConnectionResolver).
    void setConnectionResolver(ConnectionResolver resolver);

    // Reads the rows: asks for missing parameter values (prompt may be empty: then a missing
    // value throws DbError reporterr::MissingParameter; a declined prompt throws reporterr::Cancelled),
    // then runs each table's statement. The rows stay until a location, logon or value changes.
    void readData(const ParameterPrompt& prompt = {});
    // The same, but of the first table (the report's records) only the first `firstRows` are read
    // now; the rest follow by fetchMore() or readRest(), and the pages grow as they come. A report
    // that shows totals before its end (a record count or whole-report summary outside the report
    // footer) reads all of them at once.
    void readData(const ParameterPrompt& prompt, int firstRows);
    // Reads up to maxRows more records; returns how many came (0 once complete or stopped).
    int fetchMore(int maxRows);
    // Reads every remaining record, `chunk` at a time; `progress(recordsSoFar)` may return false to
    // pause (the rest can still be read later). True when every record is read. Throws DbError
    // reporterr::Incomplete when reading was stopped.
    bool readRest(const std::function<bool(int records)>& progress = {}, int chunk = 5000);
    // Every record has been read.
    bool isComplete() const { return m_hasData && !m_cursor && !m_stopped; }
    // Stops reading for good: the report keeps the records it has and stays incomplete.
    void stopReading();
    bool isStopped() const { return m_stopped; }
    bool hasData() const { return m_hasData; }
    // The rows of the first table (the report's records) and of the other tables by alias. Of an
    // outline (readOutline) records() keeps the columns only: its records are read through
    // recordCount() and recordValue().
    const Recordset& records() const { return m_records; }
    int recordCount() const;
    // A value of one of the report's records; of an outline, the values of the records kept
    // (keepRecords) and the group values of the others (NULL for their other columns).
    QVariant recordValue(int row, int column) const;
    const Recordset* tableRows(const QString& alias) const;

    // Output page by page in the memory of a page or two (a PDF or a print of a report whose
    // records are not read yet): readOutline() reads every record once and keeps only their number
    // and their group values (once for each run of records that share them), enough for the page
    // breaks and page totals, so five million records cost no more than five thousand; the records
    // themselves go to a file in `folder` (the temporary folder when empty; see RecordSpill).
    // keepRecords() then reads them back, as the pages are drawn, and keeps the values of those
    // records only; without that file (no room for it, or a second drawing) it runs the statement
    // again. readOutline() returns false, reading nothing, when a total outside the group footers
    // needs every record at once (then readData() it is).
    bool readOutline(const ParameterPrompt& prompt = {}, const QString& folder = {});
    bool isOutline() const { return m_outlineWidth >= 0; }
    // Records first..last (0-based) with their values, those before `first` back to outline.
    // Throws DbError reporterr::Incomplete when the second reading does not give the same number
    // of records (the data changed between the two readings).
    void keepRecords(int first, int last);
    // Every record back to outline; the second reading ends, and the records kept in the temporary
    // folder go with it (a later drawing reads them from the database again).
    void endKeeping();

    // The laid-out pages (reads the data first when it has not been read). Made with the layout,
    // in ReportLayout.cpp.
    ReportLayout& layout(const ParameterPrompt& prompt = {});

    // Forgets the rows and pages (a location, logon or value changed).
    void invalidate();

private:
    Report() = default;
    void build(const ReportDefinition& definition);
    bool needsAllRowsFirst() const;
    int fetchChunk(int maxRows, bool relayout);

    ReportDefinition m_definition;
    QString m_filePath;
    std::vector<std::unique_ptr<DatabaseTable>> m_tables;
    std::vector<std::unique_ptr<ParameterField>> m_parameters;
    std::vector<std::unique_ptr<PictureObject>> m_pictures;
    QMap<QString, SectionFormatHook> m_hooks;
    ConnectionResolver m_resolver;
    bool m_hasData = false;
    Recordset m_records;
    std::unique_ptr<RowCursor> m_cursor; // the first table's records still to be read
    bool m_stopped = false;
    QMap<QString, Recordset> m_otherTables;
    std::unique_ptr<PagesOfReport> m_layout;
    // Where the first table's records come from, for the second reading of an outline.
    Statement m_firstStatement;
    Connection* m_firstConnection = nullptr;
    int m_outlineWidth = -1; // values kept of each record in outline (-1: not an outline)
    std::unique_ptr<RecordSpill> m_spill; // the records of the outline's reading, on disk
    std::unique_ptr<RowCursor> m_keeping; // the second reading
    int m_keptFirst = 0; // records before this are outline
    int m_keptEnd = 0; // records from here on are outline (not read again yet)
    int m_outlineCount = 0; // records of the outline
    // The outline's group values: each run's first record and the values its records share.
    std::vector<std::pair<int, QVariantList>> m_outlineRuns;
    QList<QVariantList> m_kept; // every value of the records m_keptFirst.. m_keptEnd - 1
};

// "OtherDb.dbo.tbMaster" -> "Patient_Data.dbo.tbMaster": the database before the first "." is
// replaced. Throws DbError reporterr::BadLocation when the location has no ".".
QString relocate(const QString& location, const QString& database);

} // namespace kinmora::report
