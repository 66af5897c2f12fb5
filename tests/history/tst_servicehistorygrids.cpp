// The service history grid pair: layouts, loading a patient with history and then one without,
// the hidden total column, and a patient with thousands of rows.
#include "HistoryFixture.h"

#include "history/ServiceHistoryGrids.h"
#include "ui/RecordsetModel.h"
#include "ui/Twips.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QTableView>
#include <QWidget>
#include <QtTest>

using namespace kinmora;

namespace {

// Reads the caption of every column of the grid's model, hidden ones included, so a whole layout
// can be compared at once. This is why the outpatient list starts with an empty caption for its
// hidden total column.
QStringList headerTexts(QTableView* grid)
{
    QStringList texts;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        texts << grid->model()->headerData(c, Qt::Horizontal).toString();
    return texts;
}

// These are the three rectangles given to every ServiceHistoryGrids built here, so the Viewer pair
// on the page and the Application pair in readingsOfTheTotal share one layout.
ServiceHistoryGrids::Placement viewerPlacement()
{
    return { { 210, 420, 10290, 2475 }, { 210, 3300, 10290, 2475 }, { 8730, 5820, 1785, 315 } };
}

} // namespace

class TestServiceHistoryGrids : public QObject
{
    Q_OBJECT

private slots:
    // Each test gets a fresh hospital and a fresh page. The grids are created with the page as
    // their parent and are shown, so they are laid out as they are on screen before any width is
    // measured.
    void init()
    {
        hospital = std::make_unique<test::HistoryHospital>();
        page = std::make_unique<QWidget>();
        page->setFont(QFont(QStringLiteral("Arial"), 8)); // as the windows that hold the grids
        grids = new ServiceHistoryGrids(page.get(), viewerPlacement(), ServiceHistoryGrids::TotalReading::Viewer);
        page->resize(800, 500);
        page->show();
    }
    // The page is reset first, taking its child grids with it, before the hospital they were
    // loaded from goes away.
    void cleanup()
    {
        page.reset();
        hospital.reset();
    }

    void controlsAndEmptyLayouts()
    {
        // The controls are found by object name under the page, so these names are part of what
        // the grids promise to the windows that hold them.
        QCOMPARE(page->findChild<QTableView*>(QStringLiteral("gridConfinement")), grids->gridConfinement());
        QCOMPARE(page->findChild<QTableView*>(QStringLiteral("gridOutPatient")), grids->gridOutPatient());
        QCOMPARE(page->findChild<QLineEdit*>(QStringLiteral("txtTotalAmt")), grids->txtTotalAmt());
        QVERIFY(grids->txtTotalAmt()->isReadOnly());
        QVERIFY(grids->txtTotalAmt()->alignment() & Qt::AlignRight);
        QCOMPARE(grids->txtTotalAmt()->text(), QStringLiteral("0.00"));

        QCOMPARE(headerTexts(grids->gridConfinement()),
            (QStringList { "Admission #", "Date", "Complaint/Illnesses", "Attending Doctor/s" }));
        QCOMPARE(
            headerTexts(grids->gridOutPatient()), (QStringList { "", "Admission #", "Date", "Exam / Item", "Amount" }));
        QCOMPARE(grids->gridConfinement()->model()->rowCount(), 0);
        QVERIFY(grids->gridOutPatient()->isColumnHidden(0));
        // Column widths come from twips. Confinement column 2 is 4170 twips passed through
        // twipsToPixels, so the check holds at any screen resolution.
        QCOMPARE(grids->gridConfinement()->columnWidth(2), twipsToPixels(4170));
    }

    // The training data's longest admission number and amount are shown whole; amounts are
    // right-aligned as numbers are.
    void longestNumbersFitAndAmountsAlignRight()
    {
        const QFontMetrics cells = grids->gridOutPatient()->fontMetrics();
        // This is the focus-frame margin on both sides plus 2 pixels, a lower bound on what a cell
        // needs beyond its text. The strict > means the longest value is not cut.
        const int margin = 2 * grids->gridOutPatient()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 2;
        QVERIFY(grids->gridConfinement()->columnWidth(0)
            > cells.horizontalAdvance(QStringLiteral("IPD-00012345")) + margin);
        QVERIFY(
            grids->gridOutPatient()->columnWidth(1) > cells.horizontalAdvance(QStringLiteral("OPD-00012345")) + margin);
        QVERIFY(
            grids->gridOutPatient()->columnWidth(4) > cells.horizontalAdvance(QStringLiteral("1000000.00")) + margin);
        // Loading patient 100001 gives row 0 for the alignment checks. The Amount column reports
        // AlignRight, while the item column returns no alignment at all and leaves the view's
        // default in place.
        grids->OutPatientServicesGrid(QStringLiteral("100001"));
        const int alignment = grids->outPatientModel()->index(0, 4).data(Qt::TextAlignmentRole).toInt();
        QVERIFY(alignment & Qt::AlignRight);
        QCOMPARE(grids->outPatientModel()->index(0, 3).data(Qt::TextAlignmentRole), QVariant());
    }

    // A patient with history, then one without: the grids empty and the total goes back to "0.00".
    void patientWithServicesThenWithout()
    {
        grids->ConfinementGrid(QStringLiteral("100001"));
        grids->OutPatientServicesGrid(QStringLiteral("100001"));
        // One statement is recorded per grid, in call order, with the hospital number quoted.
        QCOMPARE(hospital->recording->texts,
            (QStringList {
                "PATIENT_DATA..sp_Card_Confinements '100001'", "PATIENT_DATA..sp_Card_OutPatientServices '100001'" }));
        RecordsetModel* conf = grids->confinementModel();
        QCOMPARE(conf->rowCount(), 2);
        QCOMPARE(conf->text(0, 0), QStringLiteral("A-0002"));
        QCOMPARE(conf->text(0, 1), QStringLiteral("07/19/2025"));
        QCOMPARE(conf->text(0, 3), QStringLiteral("DR. LIM; DR. ONG"));
        RecordsetModel* out = grids->outPatientModel();
        QCOMPARE(out->rowCount(), 3);
        QCOMPARE(out->text(0, 3), QStringLiteral("CONSULTATION"));
        QCOMPARE(out->text(0, 4), QStringLiteral("84.00"));
        // The total comes back with thousands separators and two decimals, as "1234.50" reads in
        // the total-cell cases.
        QCOMPARE(grids->txtTotalAmt()->text(), QStringLiteral("1,234.50"));
        // The captions of the layout stay after the rows are bound; the total column stays hidden.
        QCOMPARE(
            headerTexts(grids->gridOutPatient()), (QStringList { "", "Admission #", "Date", "Exam / Item", "Amount" }));
        QVERIFY(grids->gridOutPatient()->isColumnHidden(0));
        QCOMPARE(grids->gridOutPatient()->columnWidth(3), twipsToPixels(6420));

        // Patient 100002 has no history. The model pointers conf and out taken earlier still count
        // 0 rows, so a reload refills the same models rather than replacing them.
        grids->ConfinementGrid(QStringLiteral("100002"));
        grids->OutPatientServicesGrid(QStringLiteral("100002"));
        QCOMPARE(conf->rowCount(), 0);
        QCOMPARE(out->rowCount(), 0);
        QCOMPARE(grids->txtTotalAmt()->text(), QStringLiteral("0.00"));
        QCOMPARE(headerTexts(grids->gridConfinement()),
            (QStringList { "Admission #", "Date", "Complaint/Illnesses", "Attending Doctor/s" }));
        QVERIFY(grids->gridOutPatient()->isColumnHidden(0));
    }

    // Both readings of a total the database really returns; the application's reading of a text that
    // is not a number.
    void readingsOfTheTotal()
    {
        QWidget other;
        // This second pair uses the Application reading on its own parent widget, so the two
        // readings can be compared against one database.
        ServiceHistoryGrids app(&other, viewerPlacement(), ServiceHistoryGrids::TotalReading::Application);
        // The amount 999999.995 rounds up, so both readings show 1,000,000.00, and the widest
        // total still fits.
        hospital->db->exec(QStringLiteral("INSERT INTO tbOutPatientCharges (HospNum, AdmissionNum, ChargeDate, Item, "
                                          "Amount) VALUES ('100003', 'OP-90', '2025-03-01', 'MRI', 999999.995)"));
        app.OutPatientServicesGrid(QStringLiteral("100003"));
        grids->OutPatientServicesGrid(QStringLiteral("100003"));
        QCOMPARE(app.txtTotalAmt()->text(), QStringLiteral("1,000,000.00"));
        QCOMPARE(grids->txtTotalAmt()->text(), QStringLiteral("1,000,000.00"));
        // On a text that is not a number, the Application reading falls back to "0.00", while the
        // Viewer reading passes the text through unchanged.
        QCOMPARE(app.readTotal(QStringLiteral("N/A")), QStringLiteral("0.00"));
        QCOMPARE(grids->readTotal(QStringLiteral("N/A")), QStringLiteral("N/A"));
    }

    // Hundreds of confinements and thousands of outpatient rows fill the grids at once.
    void manyRowsAtOnce()
    {
        // The day i days after 1 January 2000, in each database's words.
        const QString day = hospital->db->server() ? QStringLiteral("to_char(date '2000-01-01' + %1, 'YYYY-MM-DD')")
                                                   : QStringLiteral("date('2000-01-01', '+' || (%1) || ' days')");
        // The recursive CTE counts i from 1 to 500, giving admissions B-1 to B-500 for patient
        // 100003. The day template is filled with "i", so each admission gets its own date.
        hospital->db->exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                           "INSERT INTO tbAdmissions (AdmissionNum, HospNum, AdmissionDate, Complaint, Doctors) "
                           "SELECT 'B-' || i, '100003', %1, 'CHECK-UP', 'DR. CRUZ' FROM n")
                .arg(day.arg(QStringLiteral("i"))));
        // There are 5000 charges of 10 each, so the expected total is 50,000.00. The dates use i %
        // 3000, so many charges share a date.
        hospital->db->exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                           "INSERT INTO tbOutPatientCharges (HospNum, AdmissionNum, ChargeDate, Item, Amount) "
                           "SELECT '100003', 'OP-' || i, %1, 'ITEM ' || i, 10 FROM n")
                .arg(day.arg(QStringLiteral("i % 3000"))));
        grids->ConfinementGrid(QStringLiteral("100003"));
        grids->OutPatientServicesGrid(QStringLiteral("100003"));
        // Pending events run first. The counts must then be the full 500 and 5000, not a partial
        // first batch.
        QCoreApplication::processEvents();
        QCOMPARE(grids->confinementModel()->rowCount(), 500);
        QCOMPARE(grids->outPatientModel()->rowCount(), 5000);
        QCOMPARE(grids->txtTotalAmt()->text(), QStringLiteral("50,000.00"));
    }

private:
    std::unique_ptr<test::HistoryHospital> hospital;
    std::unique_ptr<QWidget> page;
    // This pointer does not own the grids; the page, their parent, owns them and deletes them in
    // cleanup.
    ServiceHistoryGrids* grids = nullptr;
};

QTEST_MAIN(TestServiceHistoryGrids)
#include "tst_servicehistorygrids.moc"
