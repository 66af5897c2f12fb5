#pragma once

#include "reports/engine/PageContent.h"
#include "reports/engine/Report.h"
#include "reports/engine/ReportDefinition.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <functional>
#include <vector>

class QPainter;
class QPagedPaintDevice;
class QPageLayout;

namespace kinmora::report {

class Report;

// A group value and the page it starts on, for the viewer's group tree.
struct GroupNode
{
    QString value;
    int page = 0; // 0-based
    QList<GroupNode> children;
};

// Lays a report's rows out into pages. Sections have fixed heights, so the page breaks of every
// record are found by arithmetic when the layout is made (100,000 rows take milliseconds); the
// drawing of a page (and the format hooks of its sections) happens only when the page is asked for.
class ReportLayout : public PagesOfReport
{
public:
    explicit ReportLayout(Report& report);
    ~ReportLayout() override;

    // While records are still being read the pages end with the last record read so far (no
    // closing group footers, no report footer) and page totals read "N+".
    int pageCount() const { return int(m_pages.size()); }
    bool isComplete() const;
    // Finds the page breaks again (more records arrived, or reading stopped).
    void refresh() override { paginate(); }
    // Page size in twips (orientation applied).
    QSize pageSizeTwips() const { return m_pageSize; }
    // The time printed by print date/time fields: the moment the data was read.
    QDateTime printTime() const { return m_printTime; }

    // Lays out one page (0-based), running the format hooks of the sections on it.
    PageContent page(int index);
    // The first and last record a page shows or totals (0-based; -1, -1 for none).
    std::pair<int, int> recordRange(int index) const;

    // Paints one page scaled into a device of the given resolution (dots per inch).
    void paintPage(QPainter& painter, int index, double dpiX, double dpiY);

    QList<GroupNode> groupTree() const;
    // The first page at or after `from` whose text holds `text` (any case); -1 when none.
    int findText(const QString& text, int from = 0);

    // A field item's text for one record (row -1: none), formatted as the item says.
    QString fieldText(const ReportItem& item, int row) const;

    // One section instance: the section, the record it shows (-1: none) and, for a group footer,
    // the first record of its group.
    struct Band
    {
        int section = 0;
        int row = -1;
        int groupFirst = 0;
    };
    struct PageStart
    {
        int firstBand = 0;
        int endBand = 0;
    };
    // The bands in order, kept as runs: the detail bands of consecutive records are one run, so a
    // report of five million records keeps a few bytes for each group, not for each record.
    class BandList
    {
    public:
        void push_back(const Band& band);
        size_t size() const { return m_size; }
        bool empty() const { return m_size == 0; }
        Band operator[](size_t index) const;

    private:
        struct Run
        {
            int start; // index of its first band
            int count;
            Band first;
        };
        std::vector<Run> m_runs;
        size_t m_size = 0;
    };

private:
    void paginate();
    void placeBand(PageContent& page, const Band& band, int top, int pageIndex);
    QString specialText(const ReportItem& item, const Band& band, int pageIndex) const;
    QString summaryText(const ReportItem& item, const Band& band) const;

    Report& m_report;
    QSize m_pageSize;
    QRect m_body; // printable area, twips
    QDateTime m_printTime;
    BandList m_bands;
    std::vector<PageStart> m_pages;
    QList<GroupNode> m_groups;
};

// A value as a field shows it: dates by a Qt date format ("MM/dd/yyyy"), numbers by "0.00" or
// "#,##0.00"; NULL is empty.
QString formatValue(const QVariant& value, const QString& format);
// The page size and orientation of a report, without margins (the report places its own).
QPageLayout pageLayout(const ReportDefinition& definition);

// Prints every page (or those from..to, 1-based, 0 = all) of a report onto a paged device (a
// printer or a QPdfWriter). `progress` is told each page and may return false to stop.
// Returns the number of pages printed.
// These read any records still to come first (throwing DbError reporterr::Incomplete when reading
// was stopped). A report not read yet is read as an outline and drawn page by page (see
// Report::readOutline), so its memory does not grow with its length.
int renderReport(Report& report, QPagedPaintDevice& device, int from = 0, int to = 0,
    const std::function<bool(int page, int count)>& progress = {});

// The whole report as a PDF file, written to a temporary file beside it that replaces the file
// only when the report is complete. Throws DbError reporterr::Output when the file cannot be
// written. Returns false, leaving the file as it was, when `progress` stopped it.
bool exportPdf(Report& report, const QString& path, const std::function<bool(int page, int count)>& progress = {});
// The report's records as CSV (the fields of its detail section, in their order across the page,
// with a heading line), for a spreadsheet. Throws DbError reporterr::Output.
void exportCsv(Report& report, const QString& path);

} // namespace kinmora::report
