/*
 * A report window widget that reads a report's records in slices, lays them out and shows one page
 * at a time as an image, with a toolbar for paging, zoom, print, export and find, a group tree and
 * a reading bar. ViewReport reads the first slice and lays out page 0 at once, then a zero-delay
 * timer calls readNextSlice again and again until the report is complete. A generation counter
 * makes any queued slice that is no longer wanted return without reading. Print, export and search
 * first call readAllFirst, which reads the rest under a progress dialog. render paints the current
 * page at the dots per inch that scaleForZoom picks and lays the search matches (in twips) over
 * it. ready() guards almost every action: the viewer must have viewed the report and the report
 * must still hold its rows.
 */
#include "reports/ReportViewer.h"

#include "data/DbError.h"
#include "data/OutputGuard.h"
#include "reports/ParameterPromptDialog.h"
#include "reports/engine/Report.h"
#include "reports/engine/ReportLayout.h"
#include "ui/BusyWait.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <limits>

namespace kinmora {

namespace {

// Shared by every viewer in the process: when set, PrintReport calls it with the prepared printer
// instead of showing a QPrintDialog, and its result stands for the dialog being accepted.
ReportViewer::PrintDialogHook& printHook()
{
    static ReportViewer::PrintDialogHook hook;
    return hook;
}

// Rows read by ViewReport before the window first shows; one value for all viewers, changed only
// through setReadSlices.
int& firstSlice()
{
    static int rows = ReportViewer::DefaultFirstSlice;
    return rows;
}

// Rows read by each later background slice and by each step of readAllFirst; shared like
// firstSlice.
int& nextSlice()
{
    static int rows = ReportViewer::DefaultNextSlice;
    return rows;
}

// Grouped with the English locale whatever the user's locale is, so 12345 is shown as "12,345".
QString records(int count)
{
    return QLocale(QLocale::English).toString(count);
}

// Zoom choices: level 1 and 2 fit the window, the others are per cent.
const QList<QPair<QString, int>>& zoomChoices()
{
    // The levels are kept as item data, and Zoom and scaleForZoom treat the codes 1 and 2 as
    // fitting the width or the whole page rather than as percentages.
    static const QList<QPair<QString, int>> choices {
        { QStringLiteral("Page Width"), 1 },
        { QStringLiteral("Whole Page"), 2 },
        { QStringLiteral("25%"), 25 },
        { QStringLiteral("50%"), 50 },
        { QStringLiteral("75%"), 75 },
        { QStringLiteral("100%"), 100 },
        { QStringLiteral("125%"), 125 },
        { QStringLiteral("150%"), 150 },
        { QStringLiteral("200%"), 200 },
        { QStringLiteral("400%"), 400 },
    };
    return choices;
}

QAction* toolAction(QToolBar* bar, const QString& text, const QString& name, const QString& tip)
{
    QAction* a = bar->addAction(text);
    a->setObjectName(name);
    a->setToolTip(tip);
    return a;
}

} // namespace

// The hook is static, so it applies to all viewers, including those already open.
void ReportViewer::setPrintDialogHook(PrintDialogHook hook)
{
    printHook() = std::move(hook);
}

// Sizes below 1 are raised to 1, so setReadSlices(0, -5) leaves both slices at one row.
void ReportViewer::setReadSlices(int first, int next)
{
    firstSlice() = std::max(1, first);
    nextSlice() = std::max(1, next);
}

// The build steps must run before connectControls, which connects the widgets they create;
// updateControls then disables the whole toolbar because no report has been viewed yet.
ReportViewer::ReportViewer(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildToolbar());
    layout->addWidget(buildPageArea(), 1);
    layout->addWidget(buildReadingBar());
    connectControls();
    addShortcuts();
    updateControls();
}

QToolBar* ReportViewer::buildToolbar()
{
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("toolbar"));
    m_firstAction = toolAction(m_toolbar, QStringLiteral("|<"), QStringLiteral("actFirstPage"), tr("First page"));
    m_previousAction
        = toolAction(m_toolbar, QStringLiteral("<"), QStringLiteral("actPreviousPage"), tr("Previous page"));
    m_pageBox = new QLineEdit(m_toolbar);
    m_pageBox->setObjectName(QStringLiteral("txtPage"));
    m_pageBox->setFixedWidth(60);
    m_pageBox->setAlignment(Qt::AlignRight);
    // Only whole numbers from 1 up can be typed; ShowNthPage clamps anything past the last page.
    m_pageBox->setValidator(new QIntValidator(1, 1 << 30, m_pageBox));
    m_toolbar->addWidget(m_pageBox);
    m_pageCountLabel = new QLabel(m_toolbar);
    m_pageCountLabel->setObjectName(QStringLiteral("lblPageCount"));
    m_toolbar->addWidget(m_pageCountLabel);
    m_nextAction = toolAction(m_toolbar, QStringLiteral(">"), QStringLiteral("actNextPage"), tr("Next page"));
    m_lastAction = toolAction(m_toolbar, QStringLiteral(">|"), QStringLiteral("actLastPage"), tr("Last page"));
    m_toolbar->addSeparator();
    m_zoomBox = new QComboBox(m_toolbar);
    m_zoomBox->setObjectName(QStringLiteral("cboZoom"));
    // Each entry's level is stored as item data, which the activated handler reads back for Zoom.
    for (const auto& [text, level] : zoomChoices())
        m_zoomBox->addItem(text, level);
    m_toolbar->addWidget(m_zoomBox);
    m_toolbar->addSeparator();
    m_printAction = toolAction(m_toolbar, tr("Print"), QStringLiteral("actPrint"), tr("Print the report"));
    m_exportAction
        = toolAction(m_toolbar, tr("Export"), QStringLiteral("actExport"), tr("Export the report to PDF or CSV"));
    m_toolbar->addSeparator();
    m_searchBox = new QLineEdit(m_toolbar);
    m_searchBox->setObjectName(QStringLiteral("txtSearch"));
    m_searchBox->setPlaceholderText(tr("Find text"));
    m_searchBox->setFixedWidth(160);
    m_toolbar->addWidget(m_searchBox);
    m_findAction = toolAction(m_toolbar, tr("Find"), QStringLiteral("actFind"), tr("Find the text in the report"));
    m_findStatus = new QLabel(m_toolbar);
    m_findStatus->setObjectName(QStringLiteral("lblFindStatus"));
    m_findStatus->setContentsMargins(8, 0, 8, 0);
    m_toolbar->addWidget(m_findStatus);
    return m_toolbar;
}

QSplitter* ReportViewer::buildPageArea()
{
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_groupTree = new QTreeWidget(m_splitter);
    m_groupTree->setObjectName(QStringLiteral("groupTree"));
    m_groupTree->setHeaderHidden(true);
    // The tree stays hidden until setDisplayGroupTree turns it on.
    m_groupTree->setVisible(false);
    m_scroll = new QScrollArea(m_splitter);
    m_scroll->setObjectName(QStringLiteral("pageArea"));
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_pageLabel = new QLabel;
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));
    m_pageLabel->setAlignment(Qt::AlignCenter);
    m_scroll->setWidget(m_pageLabel);
    // The label keeps the size of the page image, so a page larger than the area brings up scroll
    // bars instead of being squeezed.
    m_scroll->setWidgetResizable(false);
    // A fitted page follows the page area itself (the group tree and the window change it).
    m_scroll->viewport()->installEventFilter(this);
    // Only the page area (index 1) grows when the splitter is resized; the tree keeps its width.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({ 200, 800 });
    return m_splitter;
}

QWidget* ReportViewer::buildReadingBar()
{
    m_readingBar = new QWidget(this);
    m_readingBar->setObjectName(QStringLiteral("readingBar"));
    auto* readingLayout = new QHBoxLayout(m_readingBar);
    readingLayout->setContentsMargins(6, 2, 6, 2);
    m_readingLabel = new QLabel(m_readingBar);
    m_readingLabel->setObjectName(QStringLiteral("lblReading"));
    readingLayout->addWidget(m_readingLabel, 1);
    m_cancelReading = new QPushButton(tr("Cancel"), m_readingBar);
    m_cancelReading->setObjectName(QStringLiteral("cmdCancelReading"));
    readingLayout->addWidget(m_cancelReading);
    // Hidden until showReadingStatus finds a report that is still being read or was stopped.
    m_readingBar->setVisible(false);
    return m_readingBar;
}

void ReportViewer::connectControls()
{
    connect(m_cancelReading, &QPushButton::clicked, this, &ReportViewer::CancelReading);
    connect(m_firstAction, &QAction::triggered, this, &ReportViewer::ShowFirstPage);
    connect(m_previousAction, &QAction::triggered, this, &ReportViewer::ShowPreviousPage);
    connect(m_nextAction, &QAction::triggered, this, &ReportViewer::ShowNextPage);
    connect(m_lastAction, &QAction::triggered, this, &ReportViewer::ShowLastPage);
    // Empty text converts to 0, which ShowNthPage clamps to page 1.
    connect(m_pageBox, &QLineEdit::returnPressed, this, [this] { ShowNthPage(m_pageBox->text().toInt()); });
    // activated fires only on a user's choice, so Zoom setting the current index itself does not
    // call back here.
    connect(m_zoomBox, &QComboBox::activated, this, [this](int index) { Zoom(m_zoomBox->itemData(index).toInt()); });
    // The lambda calls PrintReport with no step before printing and drops its result.
    connect(m_printAction, &QAction::triggered, this, [this] { PrintReport(); });
    connect(m_exportAction, &QAction::triggered, this, &ReportViewer::ExportReport);
    connect(m_findAction, &QAction::triggered, this, &ReportViewer::FindNext);
    connect(m_searchBox, &QLineEdit::returnPressed, this, &ReportViewer::FindNext);
    // Typing a new search clears any "No more matches" message.
    connect(m_searchBox, &QLineEdit::textEdited, this, [this] { m_findStatus->clear(); });
    connect(m_groupTree, &QTreeWidget::itemActivated, this,
        [this](QTreeWidgetItem* item, int) { ShowNthPage(item->data(0, Qt::UserRole).toInt() + 1); });
    connect(m_groupTree, &QTreeWidget::itemClicked, this,
        [this](QTreeWidgetItem* item, int) { ShowNthPage(item->data(0, Qt::UserRole).toInt() + 1); });
}

// The keys of a document viewer: Ctrl+P prints, Ctrl+F finds, Ctrl+PgUp/PgDn/Home/End turn pages.
void ReportViewer::addShortcuts()
{
    const auto shortcut = [this](const QKeySequence& keys, auto slot) {
        // WidgetWithChildrenShortcut limits the keys to focus inside this viewer, so several
        // viewers in one window do not all react.
        auto* s = new QShortcut(keys, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence::Print, [this] {
        // The key obeys the same state as the button: a hidden or disabled Print button prints
        // nothing.
        if (m_printAction->isVisible() && m_printAction->isEnabled())
            PrintReport();
    });
    shortcut(QKeySequence::Find, [this] { m_searchBox->setFocus(Qt::ShortcutFocusReason); });
    shortcut(QKeySequence(Qt::Key_F3), [this] { FindNext(); });
    shortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { FindPrevious(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), [this] { ShowNextPage(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), [this] { ShowPreviousPage(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { ShowFirstPage(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_End), [this] { ShowLastPage(); });
}

ReportViewer::~ReportViewer()
{
    // A window closed while reading lets its records go (and the database's snapshot with them).
    stopBackgroundReading();
}

void ReportViewer::stopBackgroundReading()
{
    // Any queued readNextSlice carries the old generation and returns at once.
    ++m_generation;
    // stopReading is asked for only while background reading is in progress.
    if (m_reading && m_report)
        m_report->stopReading();
    m_reading = false;
}

// A new source is not shown: m_viewed goes false, so nothing is drawn until ViewReport reads its
// rows.
void ReportViewer::setReportSource(std::shared_ptr<report::Report> report)
{
    stopBackgroundReading();
    m_readingBar->setVisible(false);
    m_report = std::move(report);
    m_viewed = false;
    m_page = 0;
    m_matches.clear();
    m_match = -1;
    m_image = QImage();
    m_pageLabel->clear();
    m_groupTree->clear();
    updateControls();
}

void ReportViewer::ViewReport()
{
    stopBackgroundReading();
    m_readingBar->setVisible(false);
    m_viewed = false;
    m_page = 0;
    m_matches.clear();
    m_match = -1;
    // Without a report, the page area says so instead of throwing.
    if (!m_report) {
        m_pageLabel->setText(tr("There is no report to show."));
        updateControls();
        return;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // Reads the rows afresh (the values, location or logon may have changed since).
        m_report->readData(ParameterPromptDialog::prompt(this), firstSlice());
        // The first page is laid out here, so that its errors (a format hook, a missing picture)
        // reach the caller rather than the painting.
        m_report->layout().page(0);
    } catch (const DbError& e) {
        // The cursor is put back before any rethrow, so an error never leaves the wait cursor on.
        QGuiApplication::restoreOverrideCursor();
        // The database's answers that are no fault of the program (busy, a time-out, a missing
        // procedure or table) are told; the window stays, saying why it shows nothing.
        const bool answer = busy::isAnswer(e.number());
        // Only a cancel and the database's known answers are handled here; every other DbError
        // goes on to the caller with the viewer still unviewed.
        if (e.number() != report::reporterr::Cancelled && !answer)
            throw;
        // A cancel only shows its description in the page area, while a known answer is also told
        // in a message.
        if (answer)
            busy::tell(this, e);
        m_pageLabel->setText(answer ? busy::message(e) : e.description());
        m_pageLabel->adjustSize();
        updateControls();
        return;
    }
    QGuiApplication::restoreOverrideCursor();
    m_viewed = true;
    fillGroupTree();
    render();
    // The generation is captured now, so a later stop or a new ViewReport makes this chain of
    // slices end.
    if (!m_report->isComplete()) {
        m_reading = true;
        const quint64 generation = m_generation;
        // The zero-delay timer runs after the event loop has had its turn, which keeps the window
        // responsive between slices.
        QTimer::singleShot(0, this, [this, generation] { readNextSlice(generation); });
    }
    showReadingStatus();
    updateControls();
}

void ReportViewer::readNextSlice(quint64 generation)
{
    // A chain from an earlier generation, or one whose reading was stopped, ends here without
    // reading.
    if (generation != m_generation || !m_reading)
        return;
    if (!ready()) {
        // The report was changed elsewhere (values, location, logon): its records are gone.
        m_reading = false;
        showReadingStatus();
        updateControls();
        return;
    }
    // The page count before the slice tells whether the page on screen was the last one so far;
    // for example, with 5 pages before, page index 4 is drawn again and page index 2 is not.
    const int pagesBefore = pageCount();
    try {
        m_report->fetchMore(nextSlice());
    } catch (const DbError& e) {
        m_reading = false;
        showReadingStatus();
        updateControls();
        MessageBox::show(
            tr("The report's records could not all be read: %1").arg(e.description()), MessageBox::Icon::Critical);
        return;
    }
    if (m_report->isComplete()) {
        // The totals ("Page 1 of 40") and the report's end are known now.
        m_reading = false;
        fillGroupTree();
        // keepScroll keeps the reader's position while the totals and group tree change.
        render(true);
    } else {
        // The page on screen was the last one so far: more of it may have come.
        if (m_page >= pagesBefore - 1)
            render(true);
        // The same generation is passed on, so one stop ends the whole chain.
        QTimer::singleShot(0, this, [this, generation] { readNextSlice(generation); });
    }
    showReadingStatus();
    updateControls();
}

void ReportViewer::CancelReading()
{
    if (!m_reading)
        return;
    // stopBackgroundReading asks the report to stop, so showReadingStatus then reports a stopped,
    // incomplete report and hides Cancel.
    stopBackgroundReading();
    render(true);
    showReadingStatus();
    updateControls();
}

void ReportViewer::showReadingStatus()
{
    // The bar shows only for a viewed report that is neither complete nor lacking its rows.
    if (!m_report || !ready() || m_report->isComplete()) {
        m_readingBar->setVisible(false);
        return;
    }
    const int count = m_report->records().recordCount();
    if (m_report->isStopped()) {
        m_readingLabel->setText(
            tr("Stopped after %1 records: this report is incomplete. Open it again to see all of it.")
                .arg(records(count)));
        // A stopped report cannot be resumed, so its Cancel button is hidden.
        m_cancelReading->setVisible(false);
    } else {
        m_readingLabel->setText(tr("Reading records... %1").arg(records(count)));
        m_cancelReading->setVisible(true);
    }
    m_readingBar->setVisible(true);
}

// Returns true only when the report is complete; a stopped report is refused with a message naming
// what the caller wanted to do ("print" gives "printed", anything else "exported").
bool ReportViewer::readAllFirst(const QString& what)
{
    if (!ready())
        return false;
    if (m_report->isStopped()) {
        MessageBox::show(tr("Reading this report was stopped after %1 records, so it is incomplete and cannot be "
                            "%2. Open the report again to %3 all of it.")
                             .arg(records(m_report->records().recordCount()),
                                 what == QLatin1String("print") ? tr("printed") : tr("exported"), what),
            MessageBox::Icon::Exclamation);
        return false;
    }
    if (m_report->isComplete())
        return true;
    // The slices of the event loop pause while the rest is read here.
    ++m_generation;
    m_reading = false;
    // A range of 0 to 0 shows a busy bar without a percentage, and the dialog appears only if
    // reading takes over half a second.
    QProgressDialog progress(tr("Reading records..."), tr("Cancel"), 0, 0, this);
    progress.setWindowTitle(QStringLiteral("Kinmora"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    bool done = false;
    try {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // The callback returns false once Cancel is pressed; done is readRest's result, which the
        // code below treats as true only when every record was read.
        done = m_report->readRest(
            [&progress](int count) {
                progress.setLabelText(tr("Reading records... %1").arg(records(count)));
                // For a window-modal dialog setValue lets pending events run, so the Cancel button
                // is seen between steps.
                progress.setValue(0);
                return !progress.wasCanceled();
            },
            nextSlice());
        QGuiApplication::restoreOverrideCursor();
    } catch (const DbError& e) {
        QGuiApplication::restoreOverrideCursor();
        progress.close();
        showReadingStatus();
        updateControls();
        MessageBox::show(
            tr("The report's records could not all be read: %1").arg(e.description()), MessageBox::Icon::Critical);
        return false;
    }
    progress.close();
    // A cancel here schedules a fresh chain under the new generation, so the background reading
    // goes on.
    if (!done) {
        // Cancelled here: the reading goes on in the background as before, and nothing is printed.
        m_reading = true;
        const quint64 generation = m_generation;
        QTimer::singleShot(0, this, [this, generation] { readNextSlice(generation); });
    } else {
        fillGroupTree();
        render(true);
    }
    showReadingStatus();
    updateControls();
    return done;
}

// Returns true only if at least one page was printed. ViewReport may be called first and may
// throw, as may the output check, the file creation and beforePrinting.
bool ReportViewer::PrintReport(const std::function<void()>& beforePrinting)
{
    if (!m_report)
        return false;
    if (!ready()) {
        ViewReport();
        if (!ready())
            return false;
    }
    if (!readAllFirst(QStringLiteral("print")))
        return false;
    report::ReportLayout& layout = m_report->layout();
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageLayout(report::pageLayout(m_report->definition()));
    printer.setDocName(documentName());
    // The default range is the whole report, which the dialog offers as its limits too.
    printer.setFromTo(1, layout.pageCount());
    bool accepted = false;
    if (printHook()) {
        accepted = printHook()(printer);
    } else {
        // The dialog offers printing to a file under the document's name in the working folder
        // (when that lies in the home folder): the documents folder, for as long as it is open.
        const QString working = QDir::currentPath();
        // The working folder is changed only while the dialog runs; the scope guard puts it back
        // even if exec throws.
        QDir::setCurrent(QFileInfo(suggestedFile()).absolutePath());
        auto restore = qScopeGuard([&working] { QDir::setCurrent(working); });
        QPrintDialog dialog(&printer, this);
        dialog.setMinMax(1, layout.pageCount());
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (!accepted)
        return false;
    // Empty when printing to a printer rather than to a file.
    m_lastOutputFile = printer.outputFileName();
    // Printed to a file (a card as a PDF): the file is checked like any output before anything
    // happens, and made just before the printer opens it, so that it holds the patient's data for
    // its owner only.
    const QString file = m_lastOutputFile;
    if (!file.isEmpty())
        checkOutputPath(file);
    if (beforePrinting)
        beforePrinting();
    if (!file.isEmpty()) {
        QFile out(file);
        // The file is created or emptied and made owner-only before any page is written; if either
        // step fails a DbError carrying the file's error text is thrown.
        if (!out.open(QIODevice::WriteOnly) || !makeOwnerOnly(out))
            throw DbError(report::reporterr::Output,
                QStringLiteral("The file %1 cannot be written: %2.").arg(file, out.errorString()));
    }
    // A from and to of 0 stand for every page and go to renderReport as they are; first and last
    // serve only the progress dialog, so printing all of 40 pages gives 0, 0 and a progress from 1
    // to 40.
    int from = 0, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        // currentPage() is one-based, matching the printer's page numbers.
        from = to = currentPage();
    }
    const int first = from > 0 ? from : 1;
    const int last = to > 0 ? to : layout.pageCount();
    const int printed = report::renderReport(*m_report, printer, from, to, progressFor(tr("Printing"), first, last));
    return printed > 0;
}

// Runs of up to three pages get an empty function and no dialog: 1 to 3 gives 2, below 3, while 1
// to 4 gets a dialog with 4 steps.
std::function<bool(int, int)> ReportViewer::progressFor(const QString& what, int first, int last)
{
    // Long runs show how far they are and can be stopped; short ones show nothing.
    if (last - first < 3)
        return {};
    // The shared pointer keeps the dialog alive for as long as a copy of the returned function
    // exists.
    auto progress
        = std::make_shared<QProgressDialog>(what + QStringLiteral("..."), tr("Cancel"), 0, last - first + 1, this);
    progress->setWindowTitle(QStringLiteral("Kinmora"));
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(500);
    // Called with the page just done and the last page; it returns false to stop once Cancel is
    // pressed and closes the dialog after the last page.
    return [progress, what, first](int page, int count) {
        progress->setLabelText(tr("%1 page %2 of %3...").arg(what).arg(page).arg(count));
        progress->setValue(page - first);
        if (progress->wasCanceled()) {
            progress->close();
            return false;
        }
        if (page == count)
            progress->close();
        return true;
    };
}

void ReportViewer::Zoom(int level)
{
    // The fit codes 1 and 2 pass as they are; every other level is held between 10 and 800 per
    // cent, so 5 becomes 10 and 1000 becomes 800.
    m_zoom = level == 1 || level == 2 ? level : std::clamp(level, 10, 800);
    const int index = m_zoomBox->findData(m_zoom);
    if (index >= 0) {
        m_zoomBox->setCurrentIndex(index);
    } else {
        m_zoomBox->setEditable(false);
        m_zoomBox->addItem(QStringLiteral("%1%").arg(m_zoom), m_zoom);
        m_zoomBox->setCurrentIndex(m_zoomBox->count() - 1);
    }
    render();
}

void ReportViewer::ShowFirstPage()
{
    ShowNthPage(1);
}

void ReportViewer::ShowPreviousPage()
{
    // On page 1 this asks for page 0, which ShowNthPage clamps back to page 1.
    ShowNthPage(currentPage() - 1);
}

void ReportViewer::ShowNextPage()
{
    ShowNthPage(currentPage() + 1);
}

void ReportViewer::ShowLastPage()
{
    ShowNthPage(pageCount());
}

void ReportViewer::ShowNthPage(int page)
{
    if (!ready())
        return;
    const int before = m_page;
    // Turns the one-based page into m_page's zero-based index; with no pages max(1, 0) keeps the
    // index at 0.
    m_page = std::clamp(page, 1, std::max(1, pageCount())) - 1;
    // Another page: its own matches are marked, and the next search starts before its first.
    if (m_page != before)
        findMatchesOnPage();
    render();
    updateControls();
}

bool ReportViewer::ready() const
{
    // The rows this viewer read are still there: if someone changed the report since (its values,
    // location or logon), it shows nothing until viewed again rather than reading behind the clerk's back.
    return m_viewed && m_report && m_report->hasData();
}

int ReportViewer::pageCount() const
{
    // Nothing counts as a page until the viewer's own read is still there, so a changed report
    // shows 0 pages.
    return ready() ? m_report->layout().pageCount() : 0;
}

void ReportViewer::FindNext()
{
    SearchForText(m_searchBox->text());
}

void ReportViewer::FindPrevious()
{
    SearchForText(m_searchBox->text(), true);
}

QString ReportViewer::findStatus() const
{
    return m_findStatus->text();
}

// Finds the next (or previous) match and shows it. A repeated search, compared without case, goes
// on from m_match on the current page; new text starts from the current page's first match, or its
// last when going backwards. Returns false and shows "No more matches" when the report's end is
// reached.
bool ReportViewer::SearchForText(const QString& text, bool backwards)
{
    if (!ready() || text.trimmed().isEmpty())
        return false;
    // The whole report is searched (a stopped one: the part it read).
    if (!m_report->isStopped() && !readAllFirst(QStringLiteral("search")))
        return false;
    if (m_searchBox->text() != text)
        m_searchBox->setText(text);
    report::ReportLayout& layout = m_report->layout();
    const bool again = text.compare(m_lastSearch, Qt::CaseInsensitive) == 0;
    int page = m_page;
    // Any new search overwrites this start just below, so it only matters for a repeated one.
    int match = again ? m_match : (backwards ? int(m_matches.size()) : -1);
    if (!again) {
        m_lastSearch = text;
        m_searchExhausted = false;
        match = backwards ? std::numeric_limits<int>::max() : -1;
    } else if (m_searchExhausted && m_exhaustedBackwards == backwards) {
        // Nothing further that way last time: this search starts again from the report's other end.
        m_searchExhausted = false;
        page = backwards ? pageCount() - 1 : 0;
        match = backwards ? std::numeric_limits<int>::max() : -1;
    }
    // Walk the pages from the current one, match by match.
    for (; page >= 0 && page < pageCount(); page += backwards ? -1 : 1) {
        // The current page of a repeated search is searched from m_match without the skip; a
        // backwards search visits each page in turn.
        if (page != m_page || !again) {
            // Pages without the text are skipped by the layout's text search.
            if (!backwards) {
                // findText gives the page to jump to, and the loop ends when it returns a negative
                // value.
                const int next = layout.findText(text, page);
                if (next < 0)
                    break;
                page = next;
            }
        }
        const QList<QRectF> matches = report::matchRects(layout.page(page), text);
        // Forwards takes the match after the last one; backwards takes the one before it, so a
        // start of INT_MAX on a page with 5 matches gives index 4, the last.
        const int wanted = backwards ? std::min(match, int(matches.size())) - 1 : match + 1;
        if (wanted >= 0 && wanted < matches.size()) {
            m_matches = matches;
            m_match = wanted;
            m_searchExhausted = false;
            m_findStatus->clear();
            if (page != m_page) {
                m_page = page;
                updateControls();
            }
            render();
            // The current match in view.
            const double scale = m_renderedDpi / 1440.0;
            const QRectF current = m_matches[m_match];
            m_scroll->ensureVisible(int(current.center().x() * scale), int(current.center().y() * scale),
                int(current.width() * scale) + 40, int(current.height() * scale) + 40);
            return true;
        }
        // Each page after the first is searched from its own first match, or from its last going
        // backwards.
        match = backwards ? std::numeric_limits<int>::max() : -1;
    }
    // The direction that ran out is remembered, so only a search the same way wraps to the other
    // end.
    m_exhaustedBackwards = backwards;
    showNoMoreMatches(text);
    return false;
}

void ReportViewer::showNoMoreMatches(const QString& text)
{
    m_searchExhausted = true;
    m_findStatus->setText(tr("No more matches for \"%1\".").arg(text));
}

void ReportViewer::findMatchesOnPage()
{
    // A match index of -1 means the next forward search takes this page's first match.
    m_match = -1;
    m_matches.clear();
    if (!m_lastSearch.isEmpty() && ready() && pageCount() > 0)
        m_matches = report::matchRects(m_report->layout().page(m_page), m_lastSearch);
}

QString ReportViewer::documentName() const
{
    if (!m_documentName.isEmpty())
        return m_documentName;
    // An explicit document name wins, then the definition's name, then "Report".
    return m_report && !m_report->definition().name.isEmpty() ? m_report->definition().name : QStringLiteral("Report");
}

QString ReportViewer::suggestedFile() const
{
    // The documents folder is created if missing; when there is none or it cannot be made, the
    // home folder is used.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        folder = QDir::homePath();
    // A name holds no folder of its own.
    QString name = documentName();
    // Slashes of either kind become dashes, so "Sales/North" suggests "Sales-North.pdf" in the
    // chosen folder.
    name.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('\\'), QLatin1Char('-'));
    return QDir(folder).filePath(name + QStringLiteral(".pdf"));
}

void ReportViewer::exportPdf(const QString& path)
{
    if (!m_report)
        return;
    // A stopped report is exported with the records it read, without the refusal readAllFirst
    // would show.
    if (ready() && !m_report->isStopped() && !readAllFirst(QStringLiteral("export")))
        return;
    report::exportPdf(*m_report, path, progressFor(tr("Exporting"), 1, m_report->layout().pageCount()));
}

void ReportViewer::exportCsv(const QString& path)
{
    if (!m_report)
        return;
    if (ready() && !m_report->isStopped() && !readAllFirst(QStringLiteral("export")))
        return;
    report::exportCsv(*m_report, path);
}

void ReportViewer::ExportReport()
{
    // The toolbar's export goes through readAllFirst even for a stopped report, so a stopped
    // report is refused here with a message.
    if (!ready() || !readAllFirst(QStringLiteral("export")))
        return;
    const QString suggested = suggestedFile();
    const QString path = FileDialog::getSaveFileName(
        this, { tr("Export Report"), suggested, tr("PDF document (*.pdf);;Spreadsheet, comma-separated (*.csv)") });
    if (path.isEmpty())
        return;
    // Only a name ending in ".csv" (in any case) makes a CSV file; any other name gets a PDF.
    if (path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        exportCsv(path);
    else
        exportPdf(path);
}

void ReportViewer::setDisplayGroupTree(bool on)
{
    m_displayGroupTree = on;
    m_groupTree->setVisible(on);
}

void ReportViewer::setEnableGroupTree(bool on)
{
    m_enableGroupTree = on;
    m_groupTree->setEnabled(on);
}

void ReportViewer::setDisplayToolbar(bool on)
{
    m_toolbar->setVisible(on);
}

bool ReportViewer::displayToolbar() const
{
    // isHidden reflects the setting even while the viewer itself is not on screen, which isVisible
    // would not.
    return !m_toolbar->isHidden();
}

void ReportViewer::setDisplayBorder(bool on)
{
    m_scroll->setFrameShape(on ? QFrame::StyledPanel : QFrame::NoFrame);
}

void ReportViewer::setEnableExportButton(bool on)
{
    m_exportAction->setVisible(on);
}

void ReportViewer::setEnablePrintButton(bool on)
{
    m_printAction->setVisible(on);
}

QImage ReportViewer::currentPageImage() const
{
    // A null image until the first page has been drawn.
    return m_image;
}

void ReportViewer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
}

bool ReportViewer::eventFilter(QObject* watched, QEvent* event)
{
    // Only the fit levels depend on the area's size; the percentage zooms ignore resizes.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && (m_zoom == 1 || m_zoom == 2)) {
        // Fitting to the width may show or hide the scroll bar, which resizes the area again:
        // only a real change of the fitted size is drawn anew.
        const double dpi = scaleForZoom();
        // Half a dot per inch of change is needed, so a resize caused by the scroll bar appearing
        // or vanishing is not drawn over and over.
        if (std::abs(dpi - m_renderedDpi) > 0.5)
            render();
    }
    return QWidget::eventFilter(watched, event);
}

double ReportViewer::scaleForZoom() const
{
    // Dots per inch of the page image on the screen.
    const double screenDpi = logicalDpiX() > 0 ? logicalDpiX() : 96.0;
    if (!ready())
        return screenDpi;
    const QSize page = m_report->layout().pageSizeTwips();
    // Leave room for the vertical scroll bar even while it is hidden, so fitting does not flip it.
    QSize area = m_scroll->viewport()->size() - QSize(24, 24);
    if (!m_scroll->verticalScrollBar()->isVisible())
        area.rwidth() -= m_scroll->verticalScrollBar()->sizeHint().width();
    if (m_zoom == 1)
        return std::max(10.0, 1440.0 * area.width() / page.width());
    // The whole page takes the smaller of the width and height fits; both fit levels give no less
    // than 10 dpi.
    if (m_zoom == 2)
        return std::max(10.0, std::min(1440.0 * area.width() / page.width(), 1440.0 * area.height() / page.height()));
    // Percentages scale the screen density: at 96 dpi, 150 % gives 144.
    return screenDpi * m_zoom / 100.0;
}

void ReportViewer::render(bool keepScroll)
{
    if (!ready())
        return;
    report::ReportLayout& layout = m_report->layout();
    if (layout.pageCount() == 0)
        return;
    const double dpi = scaleForZoom();
    m_renderedDpi = dpi;
    const QSize twips = layout.pageSizeTwips();
    // Twips are turned into pixels at the chosen density (12240 twips at 96 dpi is 816 pixels); 1
    // pixel at least keeps a very small zoom from giving an empty image.
    const QSize pixels(std::max(1, int(twips.width() * dpi / 1440.0)), std::max(1, int(twips.height() * dpi / 1440.0)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        layout.paintPage(painter, m_page, dpi, dpi);
        if (!m_matches.isEmpty()) {
            // The matches shine through like a highlighter pen; the current one in a stronger colour.
            painter.scale(dpi / 1440.0, dpi / 1440.0);
            // Multiply darkens the text under the colour instead of hiding it.
            painter.setCompositionMode(QPainter::CompositionMode_Multiply);
            for (int i = 0; i < m_matches.size(); ++i)
                painter.fillRect(m_matches[i], i == m_match ? QColor(255, 150, 30) : QColor(255, 236, 80));
        }
    }
    m_image = image;
    m_pageLabel->setPixmap(QPixmap::fromImage(image));
    m_pageLabel->resize(image.size());
    // A plain render starts at the top of the page; the background slices pass keepScroll so the
    // reader's place stays.
    if (!keepScroll)
        m_scroll->verticalScrollBar()->setValue(0);
    emit pageChanged(currentPage(), pageCount());
}

void ReportViewer::updateControls()
{
    const int count = pageCount();
    m_pageBox->setText(count > 0 ? QString::number(currentPage()) : QString());
    // While records are still coming (or reading was stopped) the count is the pages so far: "12+".
    const QString more = count > 0 && !m_report->isComplete() ? QStringLiteral("+") : QString();
    m_pageCountLabel->setText(count > 0 ? tr(" of %1%2 ").arg(count).arg(more) : QString());
    const bool viewed = ready() && count > 0;
    // Every toolbar action is enabled or disabled together; buttons hidden by the setters stay
    // hidden.
    for (QAction* a : m_toolbar->actions())
        a->setEnabled(viewed);
    m_pageBox->setEnabled(viewed);
    m_searchBox->setEnabled(viewed);
}

void ReportViewer::fillGroupTree()
{
    m_groupTree->clear();
    if (!ready())
        return;
    // A named std::function lets the lambda call itself for the children of each node.
    const std::function<void(QTreeWidgetItem*, const QList<report::GroupNode>&)> add
        = [&](QTreeWidgetItem* parent, const QList<report::GroupNode>& nodes) {
              for (const report::GroupNode& node : nodes) {
                  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_groupTree);
                  item->setText(0, node.value.isEmpty() ? tr("(blank)") : node.value);
                  // The node's page is kept as it is and is read back as zero-based by the tree's
                  // click handlers.
                  item->setData(0, Qt::UserRole, node.page);
                  add(item, node.children);
              }
          };
    add(nullptr, m_report->layout().groupTree());
}

} // namespace kinmora
