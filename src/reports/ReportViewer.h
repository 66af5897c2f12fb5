#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class QPrinter;
class QScrollArea;
class QLabel;
class QLineEdit;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QSplitter;
class QComboBox;
class QAction;
class QPushButton;

namespace kinmora::report {
class Report;
}

namespace kinmora {

// The report viewer control (CRViewer1 of the report windows and the card window): shows the pages
// of one report, with page navigation, zoom, print, export, text search and a group tree. It keeps
// its own reference to the report it shows, so other windows may replace CurrentReport freely.
class ReportViewer : public QWidget
{
    Q_OBJECT

public:
    explicit ReportViewer(QWidget* parent = nullptr);
    ~ReportViewer() override;

    // The report to show; nothing is read until ViewReport or PrintReport.
    void setReportSource(std::shared_ptr<report::Report> report);
    const std::shared_ptr<report::Report>& reportSource() const { return m_report; }

    // Reads the rows (asking for missing parameter values), lays the report out and shows page 1.
    // Errors of the engine (DbError) reach the caller. A long report shows its first page after its
    // first records; the rest are read a slice at a time from the event loop, with a progress line
    // and Cancel under the page.
    void ViewReport();
    // Still reading records in the background.
    bool isReading() const { return m_reading; }
    // The Cancel of the progress line: stops reading; the report shows what was read, marked
    // incomplete, and refuses to print or export until it is opened again.
    void CancelReading();
    // The records read at first and in each later slice (tests make them small).
    static void setReadSlices(int first, int next);
    static constexpr int DefaultFirstSlice = 2000; // well over the first page of any of the lists
    static constexpr int DefaultNextSlice = 5000; // about 20 ms of reading: the window stays responsive
    // Shows the print dialog and prints. True when pages went to the printer; false when the user
    // cancelled the dialog (or the progress box) before anything was printed. `beforePrinting` runs
    // once the dialog is accepted and before the first page goes out; when it throws, nothing is
    // printed and the error reaches the caller.
    bool PrintReport(const std::function<void()>& beforePrinting = {});
    // The file the last accepted print went to ("" for a printer), known when beforePrinting runs.
    const QString& lastOutputFile() const { return m_lastOutputFile; }

    // 1 = fit the page width, 2 = fit the whole page, 25..400 = per cent.
    void Zoom(int level);
    int zoomLevel() const { return m_zoom; }

    void ShowFirstPage();
    void ShowPreviousPage();
    void ShowNextPage();
    void ShowLastPage();
    void ShowNthPage(int page); // 1-based
    int currentPage() const { return m_page + 1; }
    int pageCount() const;

    // Finds the text (any case) match by match: every match on the page is marked, the current
    // one more strongly. A new text starts from the current page; the same text again goes to the
    // next match (or the previous one, backwards), across pages. False when there is none further:
    // the viewer then says "No more matches for ..." under its toolbar, and the next search in the
    // same direction starts again from the report's other end.
    bool SearchForText(const QString& text, bool backwards = false);
    // The find keys: Enter in the search box and F3 for the next match, Shift+F3 for the previous.
    void FindNext();
    void FindPrevious();
    // What the last search found: the matches marked on the current page, the current one (0-based,
    // -1: none) and what the viewer said.
    int matchesOnPage() const { return int(m_matches.size()); }
    int currentMatch() const { return m_match; }
    QString findStatus() const;

    // The name a printout or export is offered under ("Card 1000438", "Inactive Members
    // 2026-12-13"), in the user's documents folder. Defaults to the report's name.
    void setDocumentName(const QString& name) { m_documentName = name; }
    QString documentName() const;
    // Where the printout or export is offered: the documents folder with the document name and ".pdf".
    QString suggestedFile() const;

    // Exports without asking for a file (tests, scripts); nothing happens without a report. A long
    // PDF shows its progress and may be stopped (then no file is left). Engine errors (DbError)
    // reach the caller.
    void exportPdf(const QString& path);
    void exportCsv(const QString& path);
    // The Export button: asks for a file (through the file hook) and writes PDF or CSV by its ending.
    void ExportReport();

    // Display options.
    void setDisplayGroupTree(bool on);
    void setEnableGroupTree(bool on);
    bool displayGroupTree() const { return m_displayGroupTree; }
    bool enableGroupTree() const { return m_enableGroupTree; }
    void setDisplayToolbar(bool on);
    bool displayToolbar() const;
    void setDisplayBorder(bool on);
    void setEnableExportButton(bool on);
    void setEnablePrintButton(bool on);

    // The rendered page as the screen shows it (tests and screenshots).
    QImage currentPageImage() const;

    // Test seams. The print hook stands in for the system print dialog: it gets the printer and
    // returns true to print (after setting, e.g., PDF output) or false to cancel. The export's file
    // dialog goes through FileDialog.
    using PrintDialogHook = std::function<bool(QPrinter& printer)>;
    static void setPrintDialogHook(PrintDialogHook hook);

signals:
    void pageChanged(int page, int count);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The constructor's steps, top to bottom.
    QToolBar* buildToolbar();
    QSplitter* buildPageArea();
    QWidget* buildReadingBar();
    void connectControls();
    void addShortcuts();
    bool ready() const;
    // Draws the current page; keepScroll leaves the page where the clerk scrolled it (a redraw
    // while records arrive).
    void render(bool keepScroll = false);
    void updateControls();
    void fillGroupTree();
    // The matches of the last search on the current page (after the page changed).
    void findMatchesOnPage();
    void showNoMoreMatches(const QString& text);
    double scaleForZoom() const;
    std::function<bool(int, int)> progressFor(const QString& what, int first, int last);
    void readNextSlice(quint64 generation);
    void stopBackgroundReading();
    void showReadingStatus();
    // Reads the records still to come (with a progress box and Cancel) before something that needs
    // them all. False when the clerk cancelled or the report was stopped (a message says so).
    bool readAllFirst(const QString& what);

    std::shared_ptr<report::Report> m_report;
    int m_page = 0;
    int m_zoom = 1;
    bool m_viewed = false;
    bool m_reading = false;
    quint64 m_generation = 0; // a slice scheduled for an earlier reading is ignored
    QString m_lastSearch;
    QList<QRectF> m_matches; // of the current page, in twips
    int m_match = -1;
    bool m_searchExhausted = false; // the last search found nothing further: the next one that way wraps
    bool m_exhaustedBackwards = false;
    QString m_documentName;
    QLabel* m_findStatus = nullptr;
    double m_renderedDpi = 0;
    bool m_displayGroupTree = false;
    bool m_enableGroupTree = false;
    QImage m_image;

    QToolBar* m_toolbar = nullptr;
    QLineEdit* m_pageBox = nullptr;
    QLabel* m_pageCountLabel = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QLineEdit* m_searchBox = nullptr;
    QAction* m_firstAction = nullptr;
    QAction* m_previousAction = nullptr;
    QAction* m_nextAction = nullptr;
    QAction* m_lastAction = nullptr;
    QAction* m_findAction = nullptr;
    QAction* m_printAction = nullptr;
    QAction* m_exportAction = nullptr;
    QSplitter* m_splitter = nullptr;
    QTreeWidget* m_groupTree = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_pageLabel = nullptr;
    QWidget* m_readingBar = nullptr;
    QLabel* m_readingLabel = nullptr;
    QPushButton* m_cancelReading = nullptr;
    QString m_lastOutputFile;
};

} // namespace kinmora
