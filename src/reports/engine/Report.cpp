/*
 * Turns a report definition into live tables, parameter fields and pictures, then reads the
 * records through connections that the resolver gives for each table's logon. Every setter that
 * can change the data calls invalidate, which drops the records, cursors, outline, spill and
 * layout, so the next readData starts clean. readData either reads the first table whole, or reads
 * its first rows and keeps a cursor that fetchMore, readRest and stopReading drain; the other
 * tables are read whole and kept by lower-cased alias. readOutline instead keeps only a count and
 * the runs of group values, spilling full records to disk. keepRecords later brings back a window
 * of full records from the spill, or by running the first statement again, and endKeeping releases
 * them.
 */
#include "reports/engine/Report.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "reports/engine/RecordSpill.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace kinmora::report {

namespace {

// "X.dbo.Proc(name)": the procedure's name, or empty for a table.
QString procedureName(const QString& location)
{
    // Group 1 takes everything up to the dot before "Proc(" and group 2 the name with its spaces
    // trimmed: "X.dbo.Proc( Sales )" gives "X.dbo." and "Sales".
    static const QRegularExpression re(
        QStringLiteral("^(.*\\.)Proc\\(\\s*([^()]+?)\\s*\\)$"), QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(location);
    return m.hasMatch() ? m.captured(2) : QString();
}

// "X.dbo.Proc(Sales)" becomes "X.dbo.Sales", the object the call names; a table location comes
// back as it is.
QString objectOf(const QString& location)
{
    static const QRegularExpression re(
        QStringLiteral("^(.*\\.)Proc\\(\\s*([^()]+?)\\s*\\)$"), QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(location);
    return m.hasMatch() ? m.captured(1) + m.captured(2) : location;
}

// A table's alias is the last dot-separated part: "X.dbo.Orders" gives "Orders", and a location
// without a dot gives itself.
QString defaultAlias(const QString& location)
{
    const QString proc = procedureName(location);
    if (!proc.isEmpty())
        return proc;
    return location.section(QLatin1Char('.'), -1);
}

} // namespace

// Only the part before the first dot is replaced: "Old.dbo.Orders" with "New" gives
// "New.dbo.Orders".
QString relocate(const QString& location, const QString& database)
{
    const int dot = location.indexOf(QLatin1Char('.'));
    if (dot < 0)
        throw DbError(reporterr::BadLocation,
            QStringLiteral("The table location \"%1\" names no database: it holds no \".\".").arg(location));
    return database + location.mid(dot);
}

// --- DatabaseTable ---

void DatabaseTable::setLocation(const QString& location)
{
    m_definition.location = location;
    // The records read before no longer match the new location, so they are dropped.
    m_report->invalidate();
}

void DatabaseTable::SetLogOnInfo(
    const QString& server, const QString& database, const QString& user, const QString& password)
{
    // m_loggedOn marks a logon given in code, as opposed to the one build copies from the
    // definition.
    m_logOn = LogOnInfo { server, database, user, password };
    m_loggedOn = true;
    m_report->invalidate();
}

bool DatabaseTable::isProcedure() const
{
    return !procedureName(m_definition.location).isEmpty();
}

// A procedure is called with every parameter value as text, in the order given; a table is read
// whole by its location.
Statement DatabaseTable::statement(const QStringList& parameterValues) const
{
    const QString& location = m_definition.location;
    if (!location.contains(QLatin1Char('.')))
        throw DbError(reporterr::BadLocation,
            QStringLiteral("The table location \"%1\" names no database: it holds no \".\".").arg(location));
    if (isProcedure()) {
        Statement s = Statement::call(objectOf(location));
        for (const QString& v : parameterValues)
            s.text(v);
        return s;
    }
    return Statement::table(location);
}

// --- ParameterField ---

void ParameterField::ClearCurrentValueAndRange()
{
    m_values.clear();
    m_report->invalidate();
}

void ParameterField::AddCurrentValue(const QString& value)
{
    m_values.append(value);
    m_report->invalidate();
}

// --- PictureObject ---

void PictureObject::loadPicture(const QString& path)
{
    QImage image;
    // On a failed load the picture held before is left as it was.
    if (!image.load(path))
        throw DbError(reporterr::FileNotFound, QStringLiteral("The picture file %1 cannot be read.").arg(path));
    m_picture = image;
}

// --- Report ---

Report::~Report() = default;

std::shared_ptr<Report> Report::openFile(const QString& path)
{
    QFile file(path);
    // The isFile check turns away a missing path or a folder before any open is tried.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw DbError(reporterr::FileNotFound,
            QStringLiteral("The report file %1 cannot be opened: it does not exist or cannot be read.").arg(path));
    // The whole file is read into memory and the file closed at once: the report works on its copy.
    const QByteArray json = file.readAll();
    file.close();
    // The path goes in as the origin for the definition's messages and is kept as the report's
    // file path only once parsing succeeded.
    auto report = fromJson(json, path);
    report->m_filePath = path;
    return report;
}

std::shared_ptr<Report> Report::fromDefinition(const ReportDefinition& definition)
{
    std::shared_ptr<Report> report(new Report());
    report->build(definition);
    return report;
}

std::shared_ptr<Report> Report::fromJson(const QByteArray& json, const QString& origin)
{
    return fromDefinition(ReportDefinition::fromJson(json, origin));
}

void Report::build(const ReportDefinition& definition)
{
    m_definition = definition;
    // Each definition is copied, so a default alias is set on the table object while m_definition
    // keeps the empty alias.
    for (TableDefinition t : m_definition.tables) {
        if (t.alias.isEmpty())
            t.alias = defaultAlias(t.location);
        DatabaseTable* table = new DatabaseTable(this, t);
        // The stored logon of the definition, until SetLogOnInfo replaces it.
        table->m_logOn = LogOnInfo { t.server, t.database, t.user, QString() };
        m_tables.emplace_back(table);
    }
    for (const ParameterDefinition& p : m_definition.parameters)
        m_parameters.emplace_back(new ParameterField(this, p));
    for (const ReportSection& s : m_definition.sections) {
        for (const ReportItem& it : s.items) {
            if (it.kind != ItemKind::Picture)
                continue;
            auto* picture = new PictureObject(it.name);
            // Bytes that are not a readable image give a null QImage here rather than an error.
            picture->m_picture = QImage::fromData(it.picture);
            m_pictures.emplace_back(picture);
        }
    }
}

void Report::setTextProperty(const QString& name, const QString& value)
{
    m_definition.textProperties.insert(name, value);
    // A text property changes only the drawing, so the records stay and only the layout is
    // rebuilt.
    m_layout.reset();
}

DatabaseTable& Report::table(int index0)
{
    // Indexes are zero-based; the message counts from one, so index 2 is reported as "number 3".
    if (index0 < 0 || index0 >= tableCount())
        throw DbError(reporterr::NoSuchItem, QStringLiteral("The report has no table number %1.").arg(index0 + 1));
    return *m_tables[size_t(index0)];
}

ParameterField& Report::parameterField(int index0)
{
    if (index0 < 0 || index0 >= parameterFieldCount())
        throw DbError(
            reporterr::NoSuchItem, QStringLiteral("The report has no parameter field number %1.").arg(index0 + 1));
    return *m_parameters[size_t(index0)];
}

ParameterField* Report::parameterField(const QString& name)
{
    for (auto& p : m_parameters) {
        // The names are compared ignoring case, and the first match wins when two fields share a
        // name.
        if (p->name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    }
    return nullptr;
}

QList<ParameterField*> Report::parameterFields()
{
    QList<ParameterField*> list;
    for (auto& p : m_parameters)
        list.append(p.get());
    return list;
}

PictureObject* Report::pictureObject(const QString& name)
{
    for (auto& p : m_pictures) {
        if (p->name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    }
    return nullptr;
}

PictureObject* Report::pictureObjectAt(int ordinal)
{
    // Unlike table and parameterField, an index out of range gives null here instead of throwing.
    return ordinal >= 0 && size_t(ordinal) < m_pictures.size() ? m_pictures[size_t(ordinal)].get() : nullptr;
}

QStringList Report::pictureNames() const
{
    QStringList names;
    for (const auto& p : m_pictures)
        names.append(p->name());
    return names;
}

void Report::setSectionFormat(const QString& sectionName, SectionFormatHook hook)
{
    // The section must exist, but the hook is stored under the lower-cased name so that
    // runSectionFormat finds it whatever case it is asked with; an empty hook removes the one
    // there.
    const bool known = std::any_of(m_definition.sections.begin(), m_definition.sections.end(),
        [&](const ReportSection& s) { return s.name.compare(sectionName, Qt::CaseInsensitive) == 0; });
    if (!known)
        throw DbError(reporterr::NoSuchItem, QStringLiteral("The report has no section %1.").arg(sectionName));
    if (hook)
        m_hooks.insert(sectionName.toLower(), std::move(hook));
    else
        m_hooks.remove(sectionName.toLower());
}

void Report::runSectionFormat(const QString& sectionName)
{
    const auto it = m_hooks.constFind(sectionName.toLower());
    // A section without a hook, or with an empty one, is passed over silently.
    if (it != m_hooks.constEnd() && *it)
        (*it)(*this);
}

void Report::setConnectionResolver(ConnectionResolver resolver)
{
    m_resolver = std::move(resolver);
    // Another resolver may reach other databases, so the records read so far are dropped.
    invalidate();
}

void Report::invalidate()
{
    // The order matters little, but everything tied to one reading goes together: readers, spill,
    // outline, kept window, stopped flag, records, other tables and layout.
    m_keeping.reset();
    m_spill.reset();
    m_outlineWidth = -1;
    m_outlineCount = 0;
    m_outlineRuns.clear();
    m_kept.clear();
    m_keptFirst = m_keptEnd = 0;
    m_cursor.reset();
    m_stopped = false;
    m_hasData = false;
    m_records = Recordset();
    m_otherTables.clear();
    m_layout.reset();
}

void Report::readData(const ParameterPrompt& prompt)
{
    // -1 asks for every record of the first table at once.
    readData(prompt, -1);
}

void Report::readData(const ParameterPrompt& prompt, int firstRows)
{
    // Clearing first means that a read which throws leaves no records from an earlier reading
    // behind.
    invalidate();
    QList<ParameterField*> missing;
    for (auto& p : m_parameters) {
        if (!p->hasCurrentValue())
            missing.append(p.get());
    }
    if (!missing.isEmpty()) {
        if (!prompt) {
            QStringList names;
            for (auto* p : missing)
                names.append(p->name());
            throw DbError(reporterr::MissingParameter,
                QStringLiteral("The report %1 needs a value for the parameter field(s) %2.")
                    .arg(m_definition.name, names.join(QStringLiteral(", "))));
        }
        // The prompt may fill only some of the fields, so each missing one is checked again after
        // it returns true.
        if (!prompt(*this, missing))
            throw DbError(
                reporterr::Cancelled, QStringLiteral("No values were given for the report's parameter fields."));
        for (auto* p : missing) {
            if (!p->hasCurrentValue())
                throw DbError(reporterr::MissingParameter,
                    QStringLiteral("The report %1 needs a value for the parameter field %2.")
                        .arg(m_definition.name, p->name()));
        }
    }
    // A procedure gets every parameter value, in the report's order.
    QStringList procedureValues;
    for (auto& p : m_parameters)
        procedureValues.append(p->value());

    Recordset first;
    std::unique_ptr<RowCursor> cursor;
    QMap<QString, Recordset> others;
    // Reading in steps is only allowed when no visible section needs the whole set before the
    // first page.
    const bool progressive = firstRows >= 0 && !needsAllRowsFirst();
    for (size_t i = 0; i < m_tables.size(); ++i) {
        DatabaseTable& t = *m_tables[i];
        const Statement statement = t.statement(procedureValues);
        // No resolver, or a resolver that returns null, is reported as a failed logon for that
        // table.
        Connection* connection = m_resolver ? m_resolver(t.logOnInfo()) : nullptr;
        if (!connection)
            throw DbError(reporterr::LogonFailed,
                QStringLiteral("Login failed for user '%1' on database '%2' (report table %3).")
                    .arg(t.logOnInfo().user, t.logOnInfo().database, t.alias()));
        // The first table's statement and connection are remembered so that keepRecords can run
        // the statement again when no spill exists.
        if (i == 0) {
            m_firstStatement = statement;
            m_firstConnection = connection;
        }
        if (i == 0 && progressive) {
            cursor = connection->openCursor(statement);
            QList<QVariantList> rows;
            // At least one row is fetched, so firstRows 0 still reads one; when the first chunk
            // holds everything, the cursor is dropped and fetchMore returns 0.
            const bool more = cursor->fetch(std::max(1, firstRows), rows);
            const QStringList columns = cursor->columns();
            if (!more)
                cursor.reset();
            // A statement without a result gives a closed result set, as open() does.
            if (!columns.isEmpty() || !rows.isEmpty())
                first = Recordset(columns, std::move(rows));
            continue;
        }
        // Every table other than the first, and the first when not read in steps, is read whole
        // here.
        Recordset rows = connection->open(statement);
        if (i == 0)
            first = std::move(rows);
        else
            others.insert(t.alias().toLower(), std::move(rows));
    }
    // The results are stored only after every table was read, so a throw part way leaves the
    // report with no data.
    m_records = std::move(first);
    m_cursor = std::move(cursor);
    m_otherTables = std::move(others);
    m_hasData = true;
}

// True when a visible section other than the report footer shows the record count, or a summary
// that is not a group summary in a group footer: such a value is only right once every record is
// in.
bool Report::needsAllRowsFirst() const
{
    for (const ReportSection& s : m_definition.sections) {
        if (s.kind == SectionKind::ReportFooter || s.suppress)
            continue;
        for (const ReportItem& it : s.items) {
            if ((it.kind == ItemKind::Special && it.special == SpecialField::RecordCount)
                || (it.kind == ItemKind::Summary && !(it.summaryOverGroup && s.kind == SectionKind::GroupFooter)))
                return true;
        }
    }
    return false;
}

int Report::fetchMore(int maxRows)
{
    return fetchChunk(maxRows, true);
}

// Returns how many records the fetch added; with relayout false the layout is still refreshed once
// the cursor is finished.
int Report::fetchChunk(int maxRows, bool relayout)
{
    if (!m_cursor)
        return 0;
    QList<QVariantList> rows = m_records.rows();
    const QStringList columns = m_records.columns();
    const qsizetype before = rows.size();
    // The records are handed back while the new ones are added, so the list is not copied.
    m_records = Recordset();
    bool more = false;
    try {
        more = m_cursor->fetch(maxRows, rows);
    } catch (...) {
        // A failed fetch keeps the records read so far, marks the reading as stopped and refreshes
        // the layout before passing the error on.
        m_records = Recordset(columns, std::move(rows));
        m_cursor.reset();
        m_stopped = true;
        if (m_layout)
            m_layout->refresh();
        throw;
    }
    m_records = Recordset(columns, std::move(rows));
    if (!more)
        m_cursor.reset();
    if (m_layout && (relayout || !m_cursor))
        m_layout->refresh();
    return int(m_records.rows().size() - before);
}

// Returns false when progress asks to stop; the cursor is kept, so a later call goes on from the
// same record. A reading cut short by stopReading or a failed fetch throws instead.
bool Report::readRest(const std::function<bool(int records)>& progress, int chunk)
{
    if (m_stopped)
        throw DbError(reporterr::Incomplete,
            QStringLiteral("Reading the records of the report %1 was stopped after %2 records: it is incomplete.")
                .arg(m_definition.name)
                .arg(m_records.rows().size()));
    while (m_cursor) {
        if (progress && !progress(int(m_records.rows().size()))) {
            if (m_layout)
                m_layout->refresh();
            return false;
        }
        // The pages are found once, at the end.
        fetchChunk(chunk, false);
    }
    return m_hasData;
}

// After this, readRest throws Incomplete instead of returning what was read.
void Report::stopReading()
{
    if (!m_cursor)
        return;
    m_cursor.reset();
    m_stopped = true;
    if (m_layout)
        m_layout->refresh();
}

namespace {

// The number of records fetched at a time while building the outline.
constexpr int kOutlineChunk = 5000;

// A record as the outline keeps it: the values up to the last group column, in a list of its own
// (cutting a list short would keep its memory).
QVariantList outlineOf(const QVariantList& row, int width)
{
    return width <= 0 ? QVariantList() : row.mid(0, width);
}

} // namespace

// In outline mode the count comes from the outline, since the record set holds no rows; a closed
// record set counts 0.
int Report::recordCount() const
{
    if (isOutline())
        return m_outlineCount;
    return m_records.isOpen() ? m_records.recordCount() : 0;
}

// In outline mode a row comes from the kept window when it lies inside it; otherwise only group
// columns are known, from the run the row falls in. With runs starting at 0 and 3, row 2 finds the
// run at 3 by upper_bound and steps back to the run at 0.
QVariant Report::recordValue(int row, int column) const
{
    if (!isOutline())
        return m_records.value(row, column);
    if (row < 0 || row >= m_outlineCount || column < 0)
        return {};
    // The size check covers a window whose end passed what it actually holds.
    if (row >= m_keptFirst && row < m_keptEnd && row - m_keptFirst < m_kept.size())
        return m_kept[row - m_keptFirst].value(column);
    if (column >= m_outlineWidth || m_outlineRuns.empty())
        return {};
    const auto run = std::upper_bound(m_outlineRuns.begin(), m_outlineRuns.end(), row,
        [](int r, const std::pair<int, QVariantList>& x) { return r < x.first; });
    return run == m_outlineRuns.begin() ? QVariant() : std::prev(run)->second.value(column);
}

// Returns false, having read nothing, when the report needs values the outline cannot give; the
// caller then reads the report another way.
bool Report::readOutline(const ParameterPrompt& prompt, const QString& folder)
{
    if (needsAllRowsFirst())
        return false;
    // A count is known from the outline; a sum or distinct count of the whole report is not.
    for (const ReportSection& s : m_definition.sections) {
        for (const ReportItem& it : s.items) {
            if (it.kind == ItemKind::Summary && it.summary != SummaryFunction::Count
                && !(it.summaryOverGroup && s.kind == SectionKind::GroupFooter))
                return false;
        }
    }
    // The first chunk is read as in readData, and the rest from the cursor below.
    readData(prompt, kOutlineChunk);
    // Width is one past the rightmost group field or label: a field in column 2 and a label in
    // column 5 give width 6.
    int width = 0;
    for (const GroupDefinition& g : m_definition.groups) {
        width = std::max(width, m_records.columnIndex(g.field) + 1);
        if (!g.label.isEmpty())
            width = std::max(width, m_records.columnIndex(g.label) + 1);
    }
    const QStringList columns = m_records.columns();
    // Whether there was a record set is remembered, so that an empty one with the same columns is
    // put back in its place.
    const bool open = m_records.isOpen();
    std::vector<std::pair<int, QVariantList>> runs;
    int count = 0;
    // The records are kept on disk for the drawing; when that fails they are read again instead.
    auto spill = std::make_unique<RecordSpill>();
    // Without a spill file the records are read again from the database when keepRecords needs
    // them.
    if (!spill->open(folder))
        spill.reset();
    // Records with the same group values as the one before them add nothing but to the count.
    const auto add = [&](const QVariantList& row) {
        QVariantList values = outlineOf(row, width);
        // Values A, A, B give the runs (0, [A]) and (2, [B]) and a count of 3.
        if (runs.empty() || runs.back().second != values)
            runs.emplace_back(count, std::move(values));
        ++count;
        // A failed write drops the spill, and the drawing falls back to running the statement
        // again.
        if (spill && !spill->append(row))
            spill.reset();
    };
    for (const QVariantList& row : m_records.rows())
        add(row);
    // The full rows are released once they are in the outline.
    m_records = Recordset();
    try {
        while (m_cursor) {
            QList<QVariantList> chunk;
            const bool more = m_cursor->fetch(kOutlineChunk, chunk);
            for (const QVariantList& row : chunk)
                add(row);
            if (!more)
                m_cursor.reset();
        }
    } catch (...) {
        // A failed fetch leaves neither a half outline nor a half spill behind.
        invalidate();
        throw;
    }
    if (spill && !spill->finish())
        spill.reset();
    if (open)
        m_records = Recordset(columns, {});
    m_spill = std::move(spill);
    m_outlineWidth = width;
    m_outlineCount = count;
    m_outlineRuns = std::move(runs);
    m_kept.clear();
    m_keptFirst = m_keptEnd = 0;
    // The rows now come from the outline, so the layout is built anew.
    m_layout.reset();
    return true;
}

// Readers only go forward, so a window that moves back before the kept rows or past the end is not
// re-read here: the records from first to last are added by reading on. The records the reader
// reads must match the first reading in number.
void Report::keepRecords(int first, int last)
{
    if (!isOutline())
        return;
    const int count = m_outlineCount;
    // A last beyond the records is brought back to the last record.
    last = std::min(last, count - 1);
    // Back to outline before `first`.
    if (first > m_keptFirst) {
        // Rows before `first` are dropped from the kept window: with 0 to 100 kept and first 40,
        // 40 go; with first 150 all 100 go and the window is cleared.
        const qsizetype drop
            = std::min<qsizetype>(m_kept.size(), std::max(0, std::min(first, m_keptEnd) - m_keptFirst));
        m_kept.remove(0, drop);
        m_keptFirst = first;
        if (m_keptEnd < m_keptFirst)
            m_kept.clear();
    }
    try {
        // A reader opens once per keeping and starts from record 0, so the window's end goes back
        // to 0.
        if (last >= m_keptEnd && !m_keeping && (m_spill || m_firstConnection)) {
            m_keeping = m_spill ? m_spill->read(m_records.columns()) : m_firstConnection->openCursor(m_firstStatement);
            m_keptEnd = 0;
            m_kept.clear();
        }
        bool more = true;
        while (last >= m_keptEnd && more) {
            QList<QVariantList> chunk;
            // At least 64 records are asked for, so a window that moves on a few records at a time
            // does not fetch one by one.
            more = m_keeping->fetch(std::max(64, last + 1 - m_keptEnd), chunk);
            for (QVariantList& row : chunk) {
                // More records than the outline counted means the data changed between the two
                // readings.
                if (m_keptEnd >= count)
                    throw DbError(reporterr::Incomplete,
                        QStringLiteral("The records of the report %1 changed while it was being written: write it "
                                       "again.")
                            .arg(m_definition.name));
                // Records read again before `first` (a print that starts further on) stay outline.
                if (m_keptEnd >= m_keptFirst)
                    m_kept.append(std::move(row));
                ++m_keptEnd;
            }
        }
        // Fewer records than the first reading, or more once the last is in.
        bool changed = last >= m_keptEnd;
        // Once every counted record is in, one more fetch shows whether the source now has extra
        // records.
        if (!changed && m_keptEnd == count && more) {
            QList<QVariantList> extra;
            more = m_keeping->fetch(1, extra);
            changed = !extra.isEmpty();
        }
        if (changed)
            throw DbError(reporterr::Incomplete,
                QStringLiteral("The records of the report %1 changed while it was being written: write it again.")
                    .arg(m_definition.name));
    } catch (...) {
        // On any failure the reader and the spill are dropped, so a later call runs the first
        // statement again if it still has a connection.
        m_keeping.reset();
        endKeeping();
        throw;
    }
}

void Report::endKeeping()
{
    m_keeping.reset();
    m_spill.reset();
    m_kept.clear();
    m_keptFirst = m_keptEnd = 0;
}

// The first table's alias gives the main record set, which in outline mode holds columns but no
// rows; an unknown alias gives null.
const Recordset* Report::tableRows(const QString& alias) const
{
    if (!m_tables.empty() && m_tables.front()->alias().compare(alias, Qt::CaseInsensitive) == 0)
        return &m_records;
    const auto it = m_otherTables.constFind(alias.toLower());
    return it == m_otherTables.constEnd() ? nullptr : &*it;
}

} // namespace kinmora::report
