/*
 * Turns a loaded report's records into pages and draws them. One pass over the records builds the
 * band list: section instances tied to a record row and to the first row of their group. The bands
 * are broken into pages by section height, and a group tree records the page on which each group
 * starts. page() then builds a page on demand as drawing operations: page headers, the page's
 * bands, then page footers, with field, special and summary text taken from the report. Printing,
 * PDF and CSV export first make the report read all of its rows; an outline report keeps only the
 * records of the page being drawn. Item positions are in twips, and page size and margins are
 * converted from mm once, in paginate().
 */
#include "reports/engine/ReportLayout.h"

#include "data/Clock.h"
#include "data/CsvFile.h"
#include "data/DbError.h"
#include "data/OutputGuard.h"
#include "reports/engine/PdfDocument.h"
#include "reports/engine/Report.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHash>
#include <QLocale>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSet>
#include <QStringConverter>
#include <QTextStream>
#include <algorithm>
#include <optional>

namespace kinmora::report {

namespace {

// 1440 twips per inch divided by 25.4 mm per inch, about 56.69 twips per mm.
constexpr double kTwipsPerMm = 1440.0 / 25.4;

int mmToTwips(double mm)
{
    // Adds 0.5 and truncates, which rounds to nearest for non-negative sizes: 12.7 mm is 719.5
    // twips and becomes 720.
    return int(mm * kTwipsPerMm + 0.5);
}

QString formatNumber(double v, const QString& format)
{
    // The decimal count is the number of characters after the first dot: "#,##0.00" has its dot at
    // 5 and size 8, so 2 decimals; "0" gives 0.
    const int dot = format.indexOf(QLatin1Char('.'));
    const int decimals = dot < 0 ? 0 : int(format.size() - dot - 1);
    // Any comma asks for thousands separators. They come from the English locale, not the system
    // one, so 1234.5 with "#,##0.00" is always "1,234.50".
    if (format.contains(QLatin1Char(','))) {
        QLocale c(QLocale::English);
        return c.toString(v, 'f', decimals);
    }
    return QString::number(v, 'f', decimals);
}

// Date texts are read without the time zone (as written: no conversion, and no look-up of the
// zone for each of thousands of rows).
QDateTime asDateTime(const QVariant& v)
{
    // Values already typed as date/time are used as they are; a bare date becomes midnight UTC.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0), Qt::UTC);
    // Any other value is read as text, and fewer than 10 characters cannot hold yyyy-MM-dd.
    const QString s = v.toString().trimmed();
    if (s.size() < 10)
        return {};
    // yyyy-MM-dd, read by hand: Qt's date parser is slow for half a million birth dates.
    int parts[3] = { 0, 0, 0 };
    // Positions 4 and 7 must be dashes, each moving on to the next part; every other position must
    // be a digit, accumulated into year, month and day.
    for (int i = 0, part = 0; i < 10; ++i) {
        const QChar c = s[i];
        if (i == 4 || i == 7) {
            if (c != QLatin1Char('-'))
                return {};
            ++part;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            parts[part] = parts[part] * 10 + (c.unicode() - '0');
        } else {
            return {};
        }
    }
    // Digits that make no real date, such as month 13, leave d invalid, and the value is treated
    // as not a date.
    const QDate d(parts[0], parts[1], parts[2]);
    if (!d.isValid())
        return {};
    QTime t(0, 0);
    // Text after the date is read as a time from index 11, first as HH:mm:ss, then as HH:mm. A
    // time matching neither rejects the whole value instead of dropping the time.
    if (s.size() > 10) {
        t = QTime::fromString(s.mid(11, 8), QStringLiteral("HH:mm:ss"));
        if (!t.isValid())
            t = QTime::fromString(s.mid(11, 5), QStringLiteral("HH:mm"));
        if (!t.isValid())
            return {};
    }
    return QDateTime(d, t, Qt::UTC);
}

// Only lowercase 'm' counts as a time part (minutes); uppercase 'M' is the month and leaves a
// format date-only.
bool hasTimeParts(const QString& format)
{
    for (QChar c : format) {
        if (c == QLatin1Char('h') || c == QLatin1Char('H') || c == QLatin1Char('m') || c == QLatin1Char('s')
            || c == QLatin1Char('A') || c == QLatin1Char('a') || c == QLatin1Char('z'))
            return true;
    }
    return false;
}

// A format made only of 0, #, comma and dot is a number format; an empty format is not.
bool isNumberFormat(const QString& format)
{
    for (QChar c : format) {
        if (c != QLatin1Char('0') && c != QLatin1Char('#') && c != QLatin1Char(',') && c != QLatin1Char('.'))
            return false;
    }
    return !format.isEmpty();
}

} // namespace

// Null gives empty text. Without a format, doubles get two decimals and other types Qt's own
// conversion. A number format applies only when the value converts to double; any other format is
// treated as a date format. A value that does not convert either way is returned as its plain
// text.
QString formatValue(const QVariant& value, const QString& format)
{
    if (value.isNull())
        return {};
    if (format.isEmpty()) {
        if (value.typeId() == QMetaType::Double)
            return QString::number(value.toDouble(), 'f', 2);
        return value.toString();
    }
    if (isNumberFormat(format)) {
        bool ok = false;
        const double d = value.toDouble(&ok);
        return ok ? formatNumber(d, format) : value.toString();
    }
    const QDateTime dt = asDateTime(value);
    if (!dt.isValid())
        return value.toString();
    // Formats with no time part are applied to the date alone.
    return hasTimeParts(format) ? dt.toString(format) : dt.date().toString(format);
}

namespace {

// A group field missing from the records has column -1, so its value is empty on every row and the
// group never changes after row 0.
QString groupValue(const Report& report, int row, int column)
{
    if (column < 0)
        return {};
    return report.recordValue(row, column).toString();
}

// Fields used by the layout must exist in the records (a misspelt field is the file's fault).
void checkLayoutFields(const ReportDefinition& d, const Recordset& rows)
{
    for (const ReportSection& s : d.sections) {
        for (const ReportItem& it : s.items) {
            // Only plain names are checked. Dotted names (another table, "Report.") and "?"
            // parameters are resolved in fieldText, and a recordset with no columns skips the
            // check entirely.
            if ((it.kind == ItemKind::Field || it.kind == ItemKind::Summary) && !it.text.isEmpty()
                && !it.text.contains(QLatin1Char('.')) && !it.text.startsWith(QLatin1Char('?'))
                && rows.columnCount() > 0 && rows.columnIndex(it.text) < 0)
                throw DbError(err::InvalidColumn,
                    QStringLiteral("Invalid column name '%1' (report %2, section %3).").arg(it.text, d.name, s.name));
        }
    }
}

// The sections of each kind that print (not suppressed), in their order; group sections by level.
struct SectionsByKind
{
    // Group header and footer lists hold one entry per level of d.groups. Only the total height of
    // page headers and footers is kept, because page() places those sections itself.
    explicit SectionsByKind(const ReportDefinition& d)
        : d(d)
    {
        const int levels = int(d.groups.size());
        reportHeader = of(SectionKind::ReportHeader);
        details = of(SectionKind::Details);
        reportFooter = of(SectionKind::ReportFooter);
        groupHeaders.resize(static_cast<size_t>(levels));
        groupFooters.resize(static_cast<size_t>(levels));
        for (int l = 0; l < levels; ++l) {
            groupHeaders[size_t(l)] = of(SectionKind::GroupHeader, l);
            groupFooters[size_t(l)] = of(SectionKind::GroupFooter, l);
        }
        for (int i : of(SectionKind::PageHeader))
            pageHeaderHeight += d.sections[i].height;
        for (int i : of(SectionKind::PageFooter))
            pageFooterHeight += d.sections[i].height;
    }

    // Level -1 ignores groupLevel. A group section whose groupLevel is outside 0..levels-1 lands
    // in no per-level list and never prints.
    std::vector<int> of(SectionKind kind, int level = -1) const
    {
        std::vector<int> list;
        for (int i = 0; i < d.sections.size(); ++i) {
            const ReportSection& s = d.sections[i];
            if (s.kind == kind && (level < 0 || s.groupLevel == level) && !s.suppress)
                list.push_back(i);
        }
        return list;
    }

    // A reference: the definition must outlive this object.
    const ReportDefinition& d;
    std::vector<int> reportHeader, details, reportFooter;
    std::vector<std::vector<int>> groupHeaders, groupFooters;
    int pageHeaderHeight = 0, pageFooterHeight = 0;
};

// Where a group's header run starts among the bands, and its level.
struct GroupStart
{
    // Taken as bands.size() before the level's headers are pushed. A level with no header sections
    // therefore points at the next band pushed.
    int band;
    int level;
};

// The bands of the records read so far, in print order: report header, then for each record the
// footers of the groups it ends, the headers of the groups it starts and its details; the last
// groups' footers and the report footer only once every record is read.
ReportLayout::BandList layOutBands(const Report& report, const SectionsByKind& sections, const QList<int>& groupColumns,
    std::vector<GroupStart>& groupStarts)
{
    using Band = ReportLayout::Band;
    const int levels = int(groupColumns.size());
    ReportLayout::BandList bands;
    const int count = report.recordCount();
    // groupFirst holds, per level, the row where the open group began; footers carry it so group
    // summaries know their range.
    std::vector<int> groupFirst(size_t(levels), 0);
    QStringList current;
    for (int l = 0; l < levels; ++l)
        current.append(QString());

    for (int i : sections.reportHeader)
        bands.push_back(Band { i, count > 0 ? 0 : -1, 0 });
    for (int r = 0; r < count; ++r) {
        // changed ends as the outermost level whose value differs from the previous row, or as
        // levels when none does; row 0 counts as a change at level 0. With groups Region, City and
        // rows (A,x), (A,y), (B,y): row 1 gives 1, row 2 gives 0.
        int changed = levels;
        for (int l = 0; l < levels; ++l) {
            const QString v = groupValue(report, r, groupColumns[l]);
            if (r == 0 || v != current[l]) {
                changed = l;
                break;
            }
        }
        if (r > 0) {
            // Closed groups get their footers innermost first, from the deepest level up to
            // changed. Each footer carries the previous row as its last row and the group's first
            // row.
            for (int l = levels - 1; l >= changed; --l) {
                for (int i : sections.groupFooters[size_t(l)])
                    bands.push_back(Band { i, r - 1, groupFirst[size_t(l)] });
            }
        }
        // Every level from changed inward then opens a new group at r: its first row is reset, its
        // start is recorded and its headers are pushed.
        for (int l = changed; l < levels; ++l) {
            current[l] = groupValue(report, r, groupColumns[l]);
            groupFirst[size_t(l)] = r;
            groupStarts.push_back(GroupStart { int(bands.size()), l });
            for (int i : sections.groupHeaders[size_t(l)])
                bands.push_back(Band { i, r, r });
        }
        for (int i : sections.details)
            bands.push_back(Band { i, r, r });
    }
    // The last groups and the report end only when every record is read.
    const bool complete = report.isComplete();
    // While records are still being read, the open groups get no footers yet and the report footer
    // is left out.
    if (count > 0 && complete) {
        for (int l = levels - 1; l >= 0; --l) {
            for (int i : sections.groupFooters[size_t(l)])
                bands.push_back(Band { i, count - 1, groupFirst[size_t(l)] });
        }
    }
    if (complete) {
        for (int i : sections.reportFooter)
            bands.push_back(Band { i, count > 0 ? count - 1 : -1, 0 });
    }
    return bands;
}

// Page breaks: a band that does not fit in what is left of the body starts a new page.
std::vector<ReportLayout::PageStart> breakPages(
    const ReportDefinition& d, const ReportLayout::BandList& bands, int bodyHeight)
{
    using PageStart = ReportLayout::PageStart;
    // The page under construction starts at band 0; used counts the body twips it already fills.
    std::vector<PageStart> pages;
    PageStart page { 0, 0 };
    int used = 0;
    for (size_t b = 0; b < bands.size(); ++b) {
        const ReportSection& s = d.sections[bands[b].section];
        // A group header is not left alone at the foot of a page: it moves on with the headers
        // below it and the group's first record.
        int needed = s.height;
        // A group header needs room for itself, the headers right after it and the first band that
        // is not a header. Header 300 + header 200 + details 240 = 740, so with 600 twips left the
        // header moves to the next page.
        if (s.kind == SectionKind::GroupHeader) {
            for (size_t n = b + 1; n < bands.size(); ++n) {
                const ReportSection& next = d.sections[bands[n].section];
                needed += next.height;
                if (next.kind != SectionKind::GroupHeader)
                    break;
            }
        }
        // A page breaks only when it already holds something. A band taller than the whole body
        // still goes on a fresh page, and capping needed at bodyHeight makes such a chain break as
        // soon as anything is above it.
        if (used > 0 && used + std::min(needed, bodyHeight) > bodyHeight) {
            page.endBand = int(b);
            pages.push_back(page);
            page = PageStart { int(b), int(b) };
            used = 0;
        }
        used += s.height;
        // newPageAfter ends the page right after this band, except after the last band, so no
        // empty page trails the report.
        if (s.newPageAfter && b + 1 < bands.size()) {
            page.endBand = int(b + 1);
            pages.push_back(page);
            page = PageStart { int(b + 1), int(b + 1) };
            used = 0;
        }
    }
    // The last page is always pushed, so even a report with no bands has one (empty) page.
    page.endBand = int(bands.size());
    pages.push_back(page);
    return pages;
}

// The group tree: each group value (with its label, when the group has one) and the page it
// starts on.
QList<GroupNode> groupTreeOf(const Report& report, const ReportLayout::BandList& bands,
    const std::vector<ReportLayout::PageStart>& pages, const std::vector<GroupStart>& groupStarts,
    const QList<int>& groupColumns)
{
    const ReportDefinition& d = report.definition();
    const Recordset& rows = report.records();
    // The page a band is on: the last page that starts at or before it.
    const auto pageOfBand = [&pages](int band) {
        const auto after = std::upper_bound(
            pages.begin(), pages.end(), band, [](int b, const ReportLayout::PageStart& p) { return b < p.firstBand; });
        return after == pages.begin() ? 0 : int(after - pages.begin()) - 1;
    };
    QList<GroupNode> groups;
    for (const auto& [bandIndex, level] : groupStarts) {
        // A start index past the end of the bands is clamped to the last band.
        const int row = bands[size_t(bandIndex) < bands.size() ? size_t(bandIndex) : bands.size() - 1].row;
        const GroupDefinition& g = d.groups[level];
        QString value = groupValue(report, row, groupColumns[level]);
        if (!g.label.isEmpty()) {
            const QString label = groupValue(report, row, rows.columnIndex(g.label));
            // A group on 12 labelled "North" shows "North (12)"; an empty label leaves only the
            // value.
            value = label.isEmpty() ? value : QStringLiteral("%1 (%2)").arg(label, value);
        }
        GroupNode node { value, pageOfBand(bandIndex), {} };
        QList<GroupNode>* list = &groups;
        // Starts come in print order, so the last node at each outer level is the enclosing group.
        // When an outer level has no node yet, the node is added at the depth reached.
        for (int l = 0; l < level && !list->isEmpty(); ++l)
            list = &list->last().children;
        list->append(node);
    }
    return groups;
}

} // namespace

// Stores bands as runs. A band joins the previous run when it has the same section and its row and
// groupFirst each follow the run by one. One details section over N rows with no groups is a
// single run. Bands with row -1 never join a run.
void ReportLayout::BandList::push_back(const Band& band)
{
    if (!m_runs.empty()) {
        Run& last = m_runs.back();
        if (band.section == last.first.section && band.row >= 0 && band.row == last.first.row + last.count
            && band.groupFirst == last.first.groupFirst + last.count) {
            ++last.count;
            ++m_size;
            return;
        }
    }
    m_runs.push_back(Run { int(m_size), 1, band });
    ++m_size;
}

// Takes the last run that starts at or before index and rebuilds the band from its offset in the
// run. index must be below the list size; the first run starts at 0, so a predecessor always
// exists.
ReportLayout::Band ReportLayout::BandList::operator[](size_t index) const
{
    const auto after = std::upper_bound(
        m_runs.begin(), m_runs.end(), index, [](size_t i, const Run& run) { return i < size_t(run.start); });
    const Run& run = *std::prev(after);
    const int k = int(index - size_t(run.start));
    return Band { run.first.section, run.first.row + k, run.first.groupFirst + k };
}

ReportLayout::ReportLayout(Report& report)
    : m_report(report)
{
    // The print time is taken once, so every page shows the same date and time.
    m_printTime = Clock::now();
    paginate();
}

ReportLayout::~ReportLayout() = default;

// Reads the data on first use, with prompt for parameters, and builds the layout only once; later
// calls return the same layout.
ReportLayout& Report::layout(const ParameterPrompt& prompt)
{
    if (!m_hasData)
        readData(prompt);
    if (!m_layout)
        m_layout = std::make_unique<ReportLayout>(*this);
    return static_cast<ReportLayout&>(*m_layout);
}

bool ReportLayout::isComplete() const
{
    return m_report.isComplete();
}

void ReportLayout::paginate()
{
    const ReportDefinition& d = m_report.definition();
    QSizeF size = d.page.sizeMm;
    // Landscape swaps width and height only when the size is upright, so a size already given wide
    // stays as it is.
    if (d.page.landscape && size.width() < size.height())
        size.transpose();
    m_pageSize = QSize(mmToTwips(size.width()), mmToTwips(size.height()));
    m_body = QRect(QPoint(mmToTwips(d.page.marginLeftMm), mmToTwips(d.page.marginTopMm)),
        QPoint(m_pageSize.width() - mmToTwips(d.page.marginRightMm),
            m_pageSize.height() - mmToTwips(d.page.marginBottomMm)));

    const Recordset& rows = m_report.records();
    checkLayoutFields(d, rows);
    QList<int> groupColumns;
    for (const GroupDefinition& g : d.groups)
        groupColumns.append(rows.columnIndex(g.field));
    const SectionsByKind sections(d);

    std::vector<GroupStart> groupStarts;
    BandList bands = layOutBands(m_report, sections, groupColumns, groupStarts);
    // The space for bands excludes page headers and footers and is kept at least 1 twip.
    const int bodyHeight = std::max(1, m_body.height() - sections.pageHeaderHeight - sections.pageFooterHeight);
    m_pages = breakPages(d, bands, bodyHeight);
    m_bands = std::move(bands);
    // Runs after the move because it reads m_bands.
    m_groups = groupTreeOf(m_report, m_bands, m_pages, groupStarts, groupColumns);
}

QList<GroupNode> ReportLayout::groupTree() const
{
    return m_groups;
}

// Names resolve in order: "Report." (any case) gives a text property; "?name" gives a parameter's
// formatted value, empty when there is none; "alias.field" gives a value from that table; anything
// else reads the report's records at row.
QString ReportLayout::fieldText(const ReportItem& item, int row) const
{
    const QString& name = item.text;
    if (name.startsWith(QLatin1String("Report."), Qt::CaseInsensitive))
        return m_report.textProperty(name.mid(7));
    if (name.startsWith(QLatin1Char('?'))) {
        ParameterField* p = m_report.parameterField(name.mid(1));
        return p ? formatValue(p->value(), item.format) : QString();
    }
    const int dot = name.indexOf(QLatin1Char('.'));
    const Recordset* rows = &m_report.records();
    QString field = name;
    int r = row;
    if (dot > 0) {
        rows = m_report.tableRows(name.left(dot));
        field = name.mid(dot + 1);
        // An alias naming the report's own records keeps the band's row.
        if (rows && rows != &m_report.records())
            r = 0; // another table: its first row
    }
    if (rows == &m_report.records()) {
        // The report's own records, read as the report keeps them (an outline too).
        const int column = rows->columnIndex(field);
        // A missing column or a row out of range, including -1 for bands without a row, gives
        // empty text.
        if (column < 0 || r < 0 || r >= m_report.recordCount())
            return {};
        return formatValue(m_report.recordValue(r, column), item.format);
    }
    // An unknown alias (null rows) or an empty table gives empty text.
    if (!rows || r < 0 || r >= rows->recordCount())
        return {};
    const int column = rows->columnIndex(field);
    return column < 0 ? QString() : formatValue(rows->value(r, column), item.format);
}

QString ReportLayout::summaryText(const ReportItem& item, const Band& band) const
{
    const Recordset& rows = m_report.records();
    const int count = m_report.recordCount();
    // With summaryOverGroup the range is the band's group, groupFirst through row; otherwise it is
    // every record. A group footer at row 9 whose group began at row 5 counts 5.
    const int first = item.summaryOverGroup ? band.groupFirst : 0;
    const int last = item.summaryOverGroup ? band.row : count - 1;
    // No records, or a reversed range, shows zero in the item's format or "#,##0".
    if (count == 0 || last < first)
        return formatValue(0, item.format.isEmpty() ? QStringLiteral("#,##0") : item.format);
    const int column = item.text.isEmpty() ? -1 : rows.columnIndex(item.text);
    switch (item.summary) {
    case SummaryFunction::Count:
        return formatValue(last - first + 1, item.format.isEmpty() ? QStringLiteral("#,##0") : item.format);
    case SummaryFunction::DistinctCount: {
        QSet<QString> seen;
        // Values are compared as text. An unknown column puts every row under one empty key, so
        // the count is 1.
        for (int r = first; r <= last; ++r)
            seen.insert(column < 0 ? QString() : m_report.recordValue(r, column).toString());
        return formatValue(int(seen.size()), item.format.isEmpty() ? QStringLiteral("#,##0") : item.format);
    }
    case SummaryFunction::Sum: {
        double sum = 0;
        // An unknown column leaves the sum at 0, and values that do not convert count as 0.
        for (int r = first; r <= last && column >= 0; ++r)
            sum += m_report.recordValue(r, column).toDouble();
        return formatValue(sum, item.format.isEmpty() ? QStringLiteral("#,##0.00") : item.format);
    }
    }
    return {};
}

QString ReportLayout::specialText(const ReportItem& item, const Band& band, int pageIndex) const
{
    QString value;
    switch (item.special) {
    case SpecialField::PageNumber:
        value = QString::number(pageIndex + 1);
        break;
    case SpecialField::TotalPageCount:
        // A "+" marks the page count as provisional while records are still being read.
        value = QString::number(pageCount()) + (isComplete() ? QString() : QStringLiteral("+"));
        break;
    case SpecialField::PageNofM:
        value = QStringLiteral("Page %1 of %2%3")
                    .arg(pageIndex + 1)
                    .arg(pageCount())
                    .arg(isComplete() ? QString() : QStringLiteral("+"));
        break;
    case SpecialField::PrintDate:
        value = m_printTime.date().toString(item.format.isEmpty() ? QStringLiteral("MM/dd/yyyy") : item.format);
        break;
    case SpecialField::PrintTime:
        value = m_printTime.time().toString(item.format.isEmpty() ? QStringLiteral("h:mm AP") : item.format);
        break;
    case SpecialField::PrintDateTime:
        value = m_printTime.toString(item.format.isEmpty() ? QStringLiteral("MM/dd/yyyy h:mm AP") : item.format);
        break;
    case SpecialField::RecordCount:
        value = QLocale(QLocale::English).toString(m_report.recordCount());
        break;
    case SpecialField::RecordNumber:
        value = band.row < 0 ? QString() : QString::number(band.row + 1);
        break;
    // Reads the field of the section's group level at the band's row, using this item's format.
    // Bands without a row, or sections whose level has no group, show only the prefix.
    case SpecialField::GroupValue: {
        const ReportSection& s = m_report.definition().sections[band.section];
        const auto& groups = m_report.definition().groups;
        if (band.row >= 0 && s.groupLevel < groups.size()) {
            ReportItem field = item;
            field.text = groups[s.groupLevel].field;
            value = fieldText(field, band.row);
        }
        break;
    }
    }
    // The item's text is a prefix put before the value.
    return item.text + value;
}

void ReportLayout::placeBand(PageContent& page, const Band& band, int top, int pageIndex)
{
    const ReportDefinition& d = m_report.definition();
    const ReportSection& s = d.sections[band.section];
    // Called before any of the section's items is read into an operation.
    m_report.runSectionFormat(s.name);
    int pictureOrdinal = 0;
    // Pictures are numbered across all sections in definition order, so the same item maps to the
    // same picture object on every page.
    for (int i = 0; i < band.section; ++i) {
        for (const ReportItem& it : d.sections[i].items)
            pictureOrdinal += it.kind == ItemKind::Picture ? 1 : 0;
    }
    for (const ReportItem& it : s.items) {
        PageOp op;
        // Items are placed relative to the body's left edge and the band's top.
        op.rect = QRect(m_body.left() + it.left, top + it.top, it.width, it.height);
        op.font = it.font;
        op.alignment = it.alignment;
        op.color = it.color;
        op.fill = it.fill;
        op.lineWidth = it.lineWidth;
        op.minPointSize = it.minPointSize;
        op.maxLines = it.maxLines;
        switch (it.kind) {
        case ItemKind::Text:
            op.text = it.text;
            break;
        case ItemKind::Field:
            op.text = fieldText(it, band.row);
            break;
        case ItemKind::Special:
            op.text = specialText(it, band, pageIndex);
            break;
        case ItemKind::Summary:
            op.text = summaryText(it, band);
            break;
        case ItemKind::Line:
            op.kind = PageOp::Kind::Line;
            break;
        case ItemKind::Box:
            op.kind = PageOp::Kind::Box;
            break;
        case ItemKind::Picture: {
            op.kind = PageOp::Kind::Picture;
            if (PictureObject* p = m_report.pictureObjectAt(pictureOrdinal))
                op.picture = p->picture();
            ++pictureOrdinal;
            break;
        }
        }
        page.ops.append(op);
    }
}

PageContent ReportLayout::page(int index)
{
    // Pages are 0-based here; the message names the 1-based page.
    if (index < 0 || index >= pageCount())
        throw DbError(reporterr::NoSuchItem, QStringLiteral("The report has no page %1.").arg(index + 1));
    const ReportDefinition& d = m_report.definition();
    PageContent content;
    content.number = index + 1;
    const PageStart& ps = m_pages[size_t(index)];
    // Page headers read the row of the page's first band, or -1 for an empty page.
    const int firstRow = ps.firstBand < ps.endBand ? m_bands[size_t(ps.firstBand)].row : -1;
    int y = m_body.top();
    for (int i = 0; i < d.sections.size(); ++i) {
        if (d.sections[i].kind == SectionKind::PageHeader && !d.sections[i].suppress) {
            placeBand(content, Band { i, firstRow, 0 }, y, index);
            y += d.sections[i].height;
        }
    }
    // Page footers read the row of the page's last band; on an empty page that is firstRow.
    int lastRow = firstRow;
    for (int b = ps.firstBand; b < ps.endBand; ++b) {
        const Band& band = m_bands[size_t(b)];
        placeBand(content, band, y, index);
        y += d.sections[band.section].height;
        lastRow = band.row;
    }
    int footerHeight = 0;
    for (const ReportSection& s : d.sections)
        footerHeight += s.kind == SectionKind::PageFooter && !s.suppress ? s.height : 0;
    // Footers stack from footerHeight above the body's bottom, so the last one ends at the bottom.
    y = m_body.bottom() - footerHeight;
    for (int i = 0; i < d.sections.size(); ++i) {
        if (d.sections[i].kind == SectionKind::PageFooter && !d.sections[i].suppress) {
            placeBand(content, Band { i, lastRow, 0 }, y, index);
            y += d.sections[i].height;
        }
    }
    return content;
}

// Returns the lowest and highest rows the page's bands read, or {-1, -1} when none do. A group
// footer reaches back to its group's first row, since its summaries read those rows.
std::pair<int, int> ReportLayout::recordRange(int index) const
{
    if (index < 0 || index >= pageCount())
        return { -1, -1 };
    const PageStart& ps = m_pages[size_t(index)];
    int first = -1, last = -1;
    for (int b = ps.firstBand; b < ps.endBand; ++b) {
        const Band& band = m_bands[size_t(b)];
        if (band.row < 0)
            continue;
        const int from = m_report.definition().sections[band.section].kind == SectionKind::GroupFooter
            ? std::min(band.groupFirst, band.row)
            : band.row;
        first = first < 0 ? from : std::min(first, from);
        last = std::max(last, band.row);
    }
    return { first, last };
}

// Builds every page from `from` on and matches case-insensitively. Returns -1 for empty text or no
// match.
int ReportLayout::findText(const QString& text, int from)
{
    if (text.isEmpty())
        return -1;
    for (int i = std::max(0, from); i < pageCount(); ++i) {
        if (page(i).text().contains(text, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

void ReportLayout::paintPage(QPainter& painter, int index, double dpiX, double dpiY)
{
    const PageContent content = page(index);
    painter.save();
    // Maps twips to device units: at 600 dpi the factor is 600/1440, about 0.417. save/restore
    // keep this scale from reaching the next page.
    painter.scale(dpiX / 1440.0, dpiY / 1440.0);
    painter.fillRect(QRect(QPoint(0, 0), m_pageSize), Qt::white);
    report::paint(painter, content);
    painter.restore();
}

QPageLayout pageLayout(const ReportDefinition& d)
{
    // Landscape is applied as in paginate(), so the page has the same shape as the layout.
    QSizeF size = d.page.sizeMm;
    if (d.page.landscape && size.width() < size.height())
        size.transpose();
    // A page size is always given upright; a wide page is an upright one turned.
    const bool wide = size.width() > size.height();
    // A card of 85.60 x 53.98 mm is wide, so it goes out as 53.98 x 85.60 upright with Landscape.
    // Margins are zero because the body rectangle already holds them.
    const QSizeF upright = wide ? size.transposed() : size;
    return QPageLayout(QPageSize(upright, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
        wide ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

namespace {

// The pages a report is drawn from and to (1-based), its rest read, and whether it is drawn from
// an outline.
struct PageRange
{
    int first = 1;
    // 0 with first 1 means no page in range.
    int last = 0;
    bool outline = false;
};

// `folder` is where the records are kept while the pages are drawn (empty: the temporary folder).
PageRange preparePages(Report& report, int from, int to, const QString& folder = {})
{
    // A report not read yet goes page by page; one read already (on screen) prints what it shows.
    PageRange range;
    // The report is an outline when it already is one, or when nothing is read yet and readOutline
    // succeeds into `folder`.
    range.outline = report.isOutline() || (!report.hasData() && report.readOutline({}, folder));
    report.layout();
    report.readRest();
    // The count is read after readRest, once every row is in.
    const int count = report.layout().pageCount();
    // A start past the end is clamped to the last page; 0 or less means the whole report.
    range.first = from > 0 ? std::min(from, count) : 1;
    range.last = to > 0 ? std::min(to, count) : count;
    return range;
}

// Draws the pages of a range one by one, keeping the records of the page being drawn when the
// report is an outline. `draw` gets a page's 0-based index and the number drawn before it, and
// returns false to stop, as `progress` does. Returns the number of pages drawn.
int drawPages(Report& report, const PageRange& range, const std::function<bool(int page, int count)>& progress,
    const std::function<bool(int index, int drawn)>& draw)
{
    ReportLayout& layout = report.layout();
    int drawn = 0;
    try {
        for (int p = range.first; p <= range.last; ++p) {
            // progress gets the 1-based page and the last page of the range.
            if (progress && !progress(p, range.last))
                break;
            if (range.outline) {
                const auto [from, to] = layout.recordRange(p - 1);
                // Rows of the page are kept before it is drawn so its values are at hand; a page
                // without rows keeps nothing new.
                if (to >= 0)
                    report.keepRecords(from, to);
            }
            if (!draw(p - 1, drawn))
                break;
            ++drawn;
        }
    } catch (...) {
        // endKeeping runs whether drawing ends normally or throws.
        report.endKeeping();
        throw;
    }
    report.endKeeping();
    return drawn;
}

DbError cannotWrite(const QString& path, const QSaveFile& file)
{
    return DbError(
        reporterr::Output, QStringLiteral("The file %1 cannot be written: %2.").arg(path, file.errorString()));
}

} // namespace

int renderReport(Report& report, QPagedPaintDevice& device, int from, int to,
    const std::function<bool(int page, int count)>& progress)
{
    const PageRange range = preparePages(report, from, to);
    ReportLayout& layout = report.layout();
    device.setPageLayout(pageLayout(report.definition()));
    QPainter painter;
    if (!painter.begin(&device))
        throw DbError(
            reporterr::Output, QStringLiteral("The report cannot be printed: the output could not be opened."));
    int printed = 0;
    try {
        printed = drawPages(report, range, progress, [&](int index, int drawn) {
            // The device starts on a page, so only later pages need newPage.
            if (drawn > 0)
                device.newPage();
            layout.paintPage(painter, index, device.logicalDpiX(), device.logicalDpiY());
            return true;
        });
    } catch (...) {
        // The painter is ended before the error is passed on.
        painter.end();
        throw;
    }
    painter.end();
    return printed;
}

namespace {

// Writes a file through `write` beside `path` and puts it in place only when every page is in:
// a failed or stopped export leaves any earlier file as it was and no half-written one. `write`
// returns the pages written, or -1 when it refused the report (nothing is left then either).
std::optional<bool> saveWhole(Report& report, const QString& path, const std::function<int(QSaveFile&)>& write)
{
    QSaveFile file(path);
    // The file is made owner-only before anything is written.
    if (!file.open(QIODevice::WriteOnly) || !makeOwnerOnly(file))
        throw cannotWrite(path, file);
    // Fewer pages than the layout holds means drawing was stopped: the result is false and the
    // target file is left untouched.
    const int written = write(file);
    if (written < 0) {
        file.cancelWriting();
        return std::nullopt;
    }
    if (written < report.layout().pageCount()) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        throw cannotWrite(path, file);
    return true;
}

} // namespace

bool exportPdf(Report& report, const QString& path, const std::function<bool(int page, int count)>& progress)
{
    checkOutputPath(path);
    // First tries the own PDF writer. When it refuses a page, nothing is kept, and the report is
    // written again through QPdfWriter.
    const std::optional<bool> ours = saveWhole(report, path, [&](QSaveFile& file) {
        PdfDocument pdf(file, report.definition().name, QStringLiteral("Kinmora"));
        // The records wait beside the file, where its own temporary file is.
        const PageRange range = preparePages(report, 0, 0, QFileInfo(path).absolutePath());
        ReportLayout& layout = report.layout();
        bool refused = false;
        const int written = drawPages(report, range, progress, [&](int index, int) {
            // The page size goes to the PDF writer in twips, with the page content.
            refused = !pdf.addPage(layout.pageSizeTwips(), layout.page(index));
            return !refused;
        });
        if (refused)
            return -1;
        // The PDF is finished only when every page is in; otherwise saveWhole discards it.
        if (written == layout.pageCount() && !pdf.finish())
            throw cannotWrite(path, file);
        return written;
    });
    if (ours)
        return *ours;
    // A text needs Qt's text layout (a character the report's font lacks, say): Qt's PDF engine
    // draws the report instead.
    return *saveWhole(report, path, [&](QSaveFile& file) {
        QPdfWriter writer(&file);
        writer.setResolution(1200);
        writer.setCreator(QStringLiteral("Kinmora"));
        writer.setTitle(report.definition().name);
        return renderReport(report, writer, 0, 0, progress);
    });
}

void exportCsv(Report& report, const QString& path)
{
    // An outline (left by a PDF written page by page) holds no values: the records are read again.
    if (report.isOutline())
        report.readData();
    // Builds the layout and then reads every remaining row before any line is written.
    report.layout();
    report.readRest();
    ReportLayout& layout = report.layout();
    const ReportDefinition& d = report.definition();
    // The detail fields in their order across the page.
    QList<ReportItem> fields;
    // Columns are the Field items of the printing details sections; the stable sort orders them
    // left to right and keeps definition order for equal positions.
    for (const ReportSection& s : d.sections) {
        if (s.kind != SectionKind::Details || s.suppress)
            continue;
        for (const ReportItem& it : s.items) {
            if (it.kind == ItemKind::Field)
                fields.append(it);
        }
    }
    std::stable_sort(
        fields.begin(), fields.end(), [](const ReportItem& a, const ReportItem& b) { return a.left < b.left; });
    const Recordset& rows = report.records();
    // With no such fields, every record column is written in recordset order.
    if (fields.isEmpty()) {
        for (const QString& c : rows.columns()) {
            ReportItem it;
            it.kind = ItemKind::Field;
            it.text = c;
            fields.append(it);
        }
    }
    CsvFile file(path);
    QStringList heading;
    for (const ReportItem& it : fields)
        heading.append(it.name.isEmpty() ? it.text : it.name);
    file.writeRow(heading);
    // A closed recordset writes the heading only.
    const int count = rows.isOpen() ? rows.recordCount() : 0;
    for (int r = 0; r < count; ++r) {
        QStringList line;
        for (const ReportItem& it : fields)
            line.append(layout.fieldText(it, r));
        file.writeRow(line);
    }
    file.commit();
}

} // namespace kinmora::report
