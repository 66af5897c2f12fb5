// The card window: the card report prepared for the patient, the card itself, printing and the
// stock-card record.
#include "SearchFixture.h"

#include "common/PostgresServer.h"

#include "data/DbError.h"
#include "data/Statement.h"
#include "reports/ReportViewer.h"
#include "reports/engine/Report.h"
#include "reports/engine/ReportLayout.h"
#include "search/CardIssue.h"
#include "search/frmCardViewer.h"
#include "ui/MessageBox.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>
#include <sqlite3.h>

using namespace kinmora;
using kinmora::test::Hospital;

namespace {

// Builds the exact stock-card statement one printed card should send. QString::arg with two
// arguments fills every %1 with hospNum and every %2 with idNum, so the ID number lands in both of
// its places. For ("100001", "ID-5521") the text begins "'CS','100001','ID-5521'" and later has
// "'ID','ID-5521'". An empty idNum turns both places into ''.
QString stockCardText(const QString& hospNum, const QString& idNum)
{
    // Only the patient fields vary. The date '2026-12-13' is the day the fixture's fixed clock
    // gives.
    return QStringLiteral("Inventory.dbo.Drug_AddStockCard 'CS','%1','%2','422','2026-12-13','ID','%2','1','0','0',"
                          "'E0417','PRN','','D','E0417','249','249','OPD','','','I','0','1','','0','','','','1','0',"
                          "'','',''")
        .arg(hospNum, idNum);
}

// Keeps only the stock-card calls, in the order they were sent, so two prints give two equal
// entries. Other statements, such as the fn_GetIDNum select, are dropped.
QStringList stockCardStatements(const QStringList& texts)
{
    QStringList found;
    for (const QString& t : texts)
        if (t.startsWith(QLatin1String("Inventory.dbo.Drug_AddStockCard")))
            found << t;
    return found;
}

// The text of a printed PDF as pdftotext (poppler-utils, brought by install-deps) reads it.
QString pdfText(const QString& path)
{
    // pdftotext runs with "-" as its output, so the text arrives on standard output instead of in
    // a file.
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), { path, QStringLiteral("-") });
    // A run that takes longer than 10 s, fails to start or exits non-zero yields an empty string.
    // The callers' contains() checks then fail instead of hanging.
    if (!pdftotext.waitForFinished(10000) || pdftotext.exitCode() != 0)
        return {};
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

} // namespace

// Tests the card window. Each test gets a fresh Hospital, sets modRuvendo::CardHospNum before
// building the frmCardViewer, and sends any print through the ReportViewer print-dialog hook to
// the file named in printsTo.
class TestCardIssue : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before any test. The en_US default is the one that
    // theLedgerDateIsTheSameDayOnEveryWorkstation restores after each of its rows.
    void initTestCase()
    {
        // A workstation whose short date puts the month first; the ledger's date must not follow it.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // barcodePictureBesideTheProgramIsShownInstead writes a replacement picture at this path
        // and removes it afterwards. The check below ensures every other test sees the drawn
        // barcode.
        barcodePath = QCoreApplication::applicationDirPath() + QStringLiteral("/barcode.bmp");
        QVERIFY2(!QFile::exists(barcodePath), "the build ships no barcode.bmp: cards carry a drawn barcode");
    }
    void init()
    {
        // A new hospital per test, and per data row, so ledger rows and recorded statements never
        // carry over. Its constructor signs on, fixes the clock and adds the four patients.
        hospital = std::make_unique<Hospital>();
        // An empty printsTo makes the hook cancel. A test that wants a printed file sets printsTo
        // before clicking Print.
        printsTo.clear();
        // The lambda reads printsTo when the dialog would open, not when the hook is installed. A
        // test can therefore point successive prints at different files.
        ReportViewer::setPrintDialogHook([this](QPrinter& printer) {
            if (printsTo.isEmpty())
                return false; // the clerk cancels the print dialog
            // PDF output lets the tests read the page size and the text of what was printed.
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printsTo);
            return true;
        });
    }
    void cleanup()
    {
        // The hook captures this test object. It is cleared after every test so no later print
        // reaches it.
        ReportViewer::setPrintDialogHook({});
        hospital.reset();
    }

    // The card is built for the patient named in modRuvendo::CardHospNum. That number is passed as
    // the report's @HospNum parameter.
    void loadsTheCardForThePatient()
    {
        modRuvendo::CardHospNum = QStringLiteral("100001");
        frmCardViewer window;
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("Brisolt"));
        QVERIFY(window.windowState() & Qt::WindowMaximized);
        QCOMPARE(window.cmdPrint()->text(), QStringLiteral("Print"));
        // The Print button spans the whole width of the window.
        QCOMPARE(window.cmdPrint()->width(), window.width());
        QCOMPARE(window.CRViewer1()->zoomLevel(), 150);
        QVERIFY(!window.CRViewer1()->displayGroupTree());

        // The report is reached through the class, not the window. It stays the same object, and
        // later tests read its layout and pictures this way.
        auto card = frmCardViewer::cardReport();
        QCOMPARE(card, frmCardViewer::cardReport()); // one instance, kept
        // The card's rows come from the sp_PatientCard procedure in Patient_Data, logged on with
        // the server, database and user checked below.
        QCOMPARE(card->Tables(1).Location(), QStringLiteral("Patient_Data.dbo.Proc(sp_PatientCard)"));
        const report::LogOnInfo& logon = card->Tables(1).logOnInfo();
        QCOMPARE(logon.server, QStringLiteral("(local)"));
        QCOMPARE(logon.database, QStringLiteral("Patient_Data"));
        QCOMPARE(logon.user, QStringLiteral("clerk"));
        QCOMPARE(card->parameterField(0).name(), QStringLiteral("@HospNum"));
        QCOMPARE(card->parameterField(0).currentValues(), QStringList { QStringLiteral("100001") });
        QCOMPARE(card->definition().sections.size(), 5);
        // The result columns are compared in this order, not as a set.
        QCOMPARE(card->records().columns(),
            (QStringList { QStringLiteral("ContactTelNum"), QStringLiteral("ContactName"), QStringLiteral("BirthDate"),
                QStringLiteral("TelNum"), QStringLiteral("address"), QStringLiteral("name") }));

        // The card: credit-card size, with the hospital, the member, the contact and the barcode.
        report::ReportLayout& layout = card->layout();
        QCOMPARE(layout.pageCount(), 1);
        // Patient 100001 has no card number in the fixture, so "100001" is what appears under the
        // barcode. The birth date reads month first (05/17/1980) under the en_US default.
        const QString text = layout.page(0).text();
        for (const char* expected : { "ST. BRIGID MEDICAL CENTER", "DELA CRUZ, JUAN SANTOS", "12 MABINI ST.",
                 "05/17/1980", "049-555-0101", "ROSA DELA CRUZ", "0917-555-0199", "100001" })
            QVERIFY2(text.contains(QLatin1String(expected)), expected);
        // No barcode.bmp exists, so the picture checked here is the drawn barcode.
        QVERIFY(!card->pictureObject(QLatin1String(frmCardViewer::BarcodePicture))->picture().isNull());
        // Printed to a file, the card is offered as the patient's card in the documents folder.
        QCOMPARE(window.CRViewer1()->suggestedFile(),
            QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                .filePath(QStringLiteral("Card 100001.pdf")));
    }

    // Two clicks must give two ledger rows and two identical statements. A repeated print is
    // recorded again, not merged with the first.
    void printRecordsEachPrintedCard()
    {
        modRuvendo::CardHospNum = QStringLiteral("100001");
        frmCardViewer window;
        window.show();
        printsTo = hospital->dir.filePath(QStringLiteral("card.pdf"));
        // Cleared after the window loads, so only statements caused by the two prints are
        // compared.
        hospital->recording->texts.clear();
        window.cmdPrint()->click();
        window.cmdPrint()->click();
        // ID-5521 is patient 100001's ID number in the fixture.
        const QStringList expected { stockCardText(QStringLiteral("100001"), QStringLiteral("ID-5521")) };
        QCOMPARE(stockCardStatements(hospital->recording->texts), expected + expected);
        // The ID number placed in the statement is read through fn_GetIDNum.
        QVERIFY(hospital->recording->texts.contains(
            QStringLiteral("select patient_data.dbo.fn_GetIDNum ('100001') as idnum")));
        // Both rows hold the same values, so the row whose fields text() returns does not change
        // the checks below.
        Recordset rows = hospital->db->query(QStringLiteral(
            "SELECT HospNum, IDNum, RefNum, EmployeeCode, TransDate FROM inventory.tbStockCard ORDER BY StockCardID"));
        QCOMPARE(rows.recordCount(), 2);
        QCOMPARE(rows.text(QStringLiteral("IDNum")), QStringLiteral("ID-5521"));
        QCOMPARE(rows.text(QStringLiteral("EmployeeCode")), QStringLiteral("E0417"));

        // The printed page is the card, at card size, with the patient's data on it.
        QFile pdf(printsTo);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        // Takes the first MediaBox in the file. Card size is 85.60 × 53.98 mm, which is
        // 85.60/25.4×72 ≈ 242.6 and 53.98/25.4×72 ≈ 153.0 points, rounded to 243 and 153.
        QRegularExpression mediaBox(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"));
        const QRegularExpressionMatch m = mediaBox.match(QString::fromLatin1(bytes));
        QVERIFY(m.hasMatch());
        QCOMPARE(qRound(m.captured(1).toDouble()), 243); // 85.60 mm in points
        QCOMPARE(qRound(m.captured(2).toDouble()), 153); // 53.98 mm
        // Without pdftotext, pdfText returns empty and the check below would fail with no hint.
        // This check names the missing tool instead.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
            "pdftotext (poppler-utils) reads the printed card's text");
        QVERIFY(pdfText(printsTo).contains(QLatin1String("DELA CRUZ, JUAN")));
    }

    // Four locales whose short dates differ: month first, day first, the C locale, and dotted.
    void theLedgerDateIsTheSameDayOnEveryWorkstation_data()
    {
        QTest::addColumn<QString>("locale");
        for (const char* name : { "en_US", "en_GB", "C", "de_DE" })
            QTest::newRow(name) << name;
    }

    // "12/13/26", "13/12/2026", "13 Dec 2026" and "13.12.26" were one day: the ledger gets
    // yyyy-mm-dd from every workstation.
    void theLedgerDateIsTheSameDayOnEveryWorkstation()
    {
        QFETCH(QString, locale);
        // init runs again for each row, so every row starts with an empty ledger.
        QLocale::setDefault(QLocale(locale));
        // The guard restores en_US even when a check below returns early. Without it, later tests
        // would run under this row's locale.
        auto restore = qScopeGuard([] { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); });
        modRuvendo::CardHospNum = QStringLiteral("100001");
        frmCardViewer window;
        window.show();
        printsTo = hospital->dir.filePath(QStringLiteral("card.pdf"));
        window.cmdPrint()->click();
        Recordset rows = hospital->db->query(QStringLiteral("SELECT TransDate FROM inventory.tbStockCard"));
        // Exactly one row, because each data row gets its own hospital.
        QCOMPARE(rows.recordCount(), 1);
        QCOMPARE(rows.text(QStringLiteral("TransDate")), QStringLiteral("2026-12-13"));
        // The statement binds it as a day, which the server's ODBC driver sends as a date.
        const Statement s
            = Statement::call(QStringLiteral("Inventory.dbo.Drug_AddStockCard")).date(QDate(2026, 12, 13));
        // A QDate passed to date() is held as a Date argument and written as yyyy-mm-dd in the
        // statement text, whatever the locale.
        QCOMPARE(s.arguments().first().kind, Argument::Kind::Date);
        QCOMPARE(s.toText(), QStringLiteral("Inventory.dbo.Drug_AddStockCard '2026-12-13'"));
    }

    // Patient 100002 has no ID number in the fixture, so both %2 places in the expected statement
    // are ''.
    void noIdNumberLeavesItsPlacesEmpty()
    {
        modRuvendo::CardHospNum = QStringLiteral("100002");
        frmCardViewer window;
        window.show();
        printsTo = hospital->dir.filePath(QStringLiteral("card.pdf"));
        window.cmdPrint()->click();
        QCOMPARE(stockCardStatements(hospital->recording->texts),
            QStringList { stockCardText(QStringLiteral("100002"), QString()) });
    }

    // printsTo is still empty from init, so the hook cancels the dialog.
    void cancelledPrintRecordsNothing()
    {
        modRuvendo::CardHospNum = QStringLiteral("100001");
        frmCardViewer window;
        window.show();
        hospital->recording->texts.clear();
        window.cmdPrint()->click();
        // Not even the ID-number select is sent, so a cancelled print touches the database in no
        // way.
        QVERIFY(hospital->recording->texts.isEmpty());
        QCOMPARE(hospital->db->query(QStringLiteral("SELECT COUNT(*) AS n FROM inventory.tbStockCard"))
                     .text(QStringLiteral("n")),
            QStringLiteral("0"));
    }

    // The card and its ledger row are one act: a database another writer holds prints nothing and
    // records nothing; a print that fails leaves no row; the viewer itself can neither print nor
    // export a card outside the ledger.
    void aCardIsPrintedOnlyWithItsLedgerRow()
    {
        modRuvendo::CardHospNum = QStringLiteral("100001");
        frmCardViewer window;
        window.show();
        // The viewer's own export and print actions are hidden, leaving cmdPrint as the only way
        // to print a card.
        QVERIFY(!window.findChild<QAction*>(QStringLiteral("actExport"))->isVisible());
        QVERIFY(!window.findChild<QAction*>(QStringLiteral("actPrint"))->isVisible());
        // Counts ledger rows as text, so "0" and "1" are compared below.
        auto ledgerRows = [this] {
            return hospital->db->query(QStringLiteral("SELECT COUNT(*) AS n FROM inventory.tbStockCard"))
                .text(QStringLiteral("n"));
        };

        // Another writer holds the Inventory file (on a server: the ledger table), longer than this
        // connection waits.
        hospital->db->setBusyTimeout(200);
        // One of these two holds the lock, depending on whether the tests run against the server
        // or the embedded files.
        sqlite3* other = nullptr;
        std::unique_ptr<test::TestDatabase> otherDesk;
        // On the server, a second connection takes an exclusive lock on the ledger table inside an
        // open transaction.
        if (test::TestDatabase::serverRun()) {
            otherDesk = std::make_unique<test::TestDatabase>(
                test::PostgresServer::shared()->connect(hospital->serverDatabase));
            otherDesk->beginTrans();
            otherDesk->exec(QStringLiteral("LOCK TABLE inventory.tbstockcard IN EXCLUSIVE MODE"));
        } else {
            // In the embedded case, the Inventory file is opened directly. BEGIN IMMEDIATE with an
            // insert holds its write lock; that row is rolled back below and is never counted.
            QCOMPARE(sqlite3_open(EmbeddedConnection::inventoryPath(hospital->path).toUtf8().constData(), &other),
                SQLITE_OK);
            QCOMPARE(
                sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO tbStockCard (TransType, Stored) VALUES ('X', 'now')",
                    nullptr, nullptr, nullptr),
                SQLITE_OK);
        }
        // A name of its own, so the existence check below proves this click printed nothing.
        printsTo = hospital->dir.filePath(QStringLiteral("busy.pdf"));
        // With a 200 ms busy timeout, the ledger write fails while the lock is held. Through a
        // click, the failure ends as a message, not an exception.
        window.cmdPrint()->click();
        // The lock is released only after the click, so the later steps can write the ledger.
        if (otherDesk) {
            otherDesk->rollbackTrans();
        } else {
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        }
        QVERIFY2(!QFile::exists(printsTo), "nothing is printed while the ledger cannot be written");
        QCOMPARE(ledgerRows(), QStringLiteral("0"));
        // Exactly one message, and it starts with "The card was not printed.".
        QCOMPARE(MessageBox::history().size(), 1);
        QVERIFY(MessageBox::history().first().text.startsWith(QStringLiteral("The card was not printed.")));
        // The window stays open after the failure, so the clerk can print again.
        QVERIFY(window.isVisible());

        // The printer cannot be written: the row is taken back.
        printsTo = hospital->dir.filePath(QStringLiteral("no such folder/card.pdf"));
        // Printing into a folder that does not exist fails after the row has been written. Calling
        // the slot directly lets the DbError reach the test, and the row count of 0 shows the row
        // was taken back.
        QVERIFY_THROWS_EXCEPTION(DbError, window.cmdPrint_Click());
        QCOMPARE(ledgerRows(), QStringLiteral("0"));

        // Free again: the card prints and its row stays.
        printsTo = hospital->dir.filePath(QStringLiteral("card.pdf"));
        // Lock gone and a writable path: the card file and its single row both remain.
        window.cmdPrint()->click();
        QVERIFY(QFile::exists(printsTo));
        QCOMPARE(ledgerRows(), QStringLiteral("1"));
    }

    // A hospital's own barcode.bmp beside the program is shown instead of the drawn barcode, from
    // the next card on; without it the card draws its barcode again.
    void barcodePictureBesideTheProgramIsShownInstead()
    {
        // Removes the picture even if a check fails, so later tests still see the drawn barcode.
        auto remove = qScopeGuard([this] { QFile::remove(barcodePath); });
        modRuvendo::CardHospNum = QStringLiteral("100001");
        // Each call builds a new window because the picture is taken when a card is prepared. Page
        // 0 is asked for before the picture is read.
        auto pictureShown = [] {
            frmCardViewer window;
            window.show();
            frmCardViewer::cardReport()->layout().page(0);
            return frmCardViewer::cardReport()->pictureObject(QLatin1String(frmCardViewer::BarcodePicture))->picture();
        };
        const QImage drawn = pictureShown();
        // 40 × 12 pixels, so the replacement is told apart from the drawn barcode by its size
        // alone.
        QImage replacement(40, 12, QImage::Format_RGB32);
        replacement.fill(Qt::red);
        QVERIFY(replacement.save(barcodePath, "BMP"));
        QCOMPARE(pictureShown().size(), QSize(40, 12));
        QFile::remove(barcodePath);
        // Once the file is gone, the card shows the drawn barcode again, equal to the first one,
        // not the last picture it loaded.
        QCOMPARE(pictureShown(), drawn);
    }

    // A desk scanner reads the card number from the card: the card rendered at 300 dpi, read by a
    // real barcode reader.
    void theBarcodeReadsAsTheCardNumber_data()
    {
        // Patient 100001 has no card number and falls back to its hospital number. Patient 100003
        // has C-77. Patients 100005 and 100006 are added by the test itself.
        QTest::addColumn<QString>("hospNum");
        QTest::addColumn<QString>("number");
        QTest::newRow("no card number: the hospital number") << "100001"
                                                             << "100001";
        QTest::newRow("a card number of its own") << "100003"
                                                  << "C-77";
        QTest::newRow("a long card number") << "100005"
                                            << "2026-00123456";
        QTest::newRow("an odd count of digits") << "100006"
                                                << "1000438";
    }
    void theBarcodeReadsAsTheCardNumber()
    {
        QFETCH(QString, hospNum);
        QFETCH(QString, number);
        // A missing zbarimg fails here with a message instead of as a reading mismatch.
        const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
        QVERIFY2(!zbarimg.isEmpty(), "zbarimg (zbar-tools) reads the barcodes");
        // Each data row has a fresh hospital, so adding these two patients again never duplicates
        // them.
        hospital->addPatient("100005", "REYES", "ANA", "", "1990-01-01", "2026-00123456", QVariant());
        hospital->addPatient("100006", "SANTOS", "LEA", "", "1991-02-02", "1000438", QVariant());
        modRuvendo::CardHospNum = hospNum;
        frmCardViewer window;
        window.show();
        report::ReportLayout& layout = frmCardViewer::cardReport()->layout();
        const QSize twips = layout.pageSizeTwips();
        // Twips are 1440 per inch, so twips×300/1440 gives pixels at 300 dpi. One inch of card
        // becomes 300 pixels.
        QImage page(twips * 300 / 1440, QImage::Format_RGB32);
        // A white background, so the bars are the only dark marks the reader sees.
        page.fill(Qt::white);
        {
            // The painter lives in its own block and ends before the image is saved.
            QPainter painter(&page);
            layout.paintPage(painter, 0, 300, 300);
        }
        const QString png = hospital->dir.filePath(QStringLiteral("card.png"));
        QVERIFY(page.save(png));
        QProcess reader;
        // --raw prints only the decoded data, without the symbology name. -q suppresses the
        // summary lines.
        reader.start(zbarimg, { QStringLiteral("--raw"), QStringLiteral("-q"), png });
        QVERIFY(reader.waitForFinished(20000));
        // trimmed() drops the newline zbarimg ends its output with.
        QCOMPARE(QString::fromUtf8(reader.readAllStandardOutput()).trimmed(), number);
        // And printed under the bars.
        QVERIFY(layout.page(0).text().split(QLatin1Char('\n')).contains(number));
    }

    // The longest names the fields allow are printed whole: the font shrinks, then the text wraps.
    void longNamesArePrintedWhole()
    {
        // Each of the six values is 30 characters long, and the loop below checks that.
        const QString last = QStringLiteral("DIMACULANGAN-VILLACORTA Y RUIZ");
        const QString first = QStringLiteral("MARIA CONCEPCION ESPERANZA LUZ");
        const QString middle = QStringLiteral("VILLANUEVA-SANTISTEBAN DE LEON");
        const QString street = QStringLiteral("UNIT 1204 TORRE DE SAN LORENZO");
        const QString barangay = QStringLiteral("BARANGAY SAN ISIDRO LABRADOR I");
        const QString contact = QStringLiteral("FRANCISCO EMMANUEL DIMACULANGA");
        for (const QString& s : { last, first, middle, street, barangay, contact })
            QCOMPARE(s.size(), 30);
        // Added with short names, then overwritten through bound parameters ?1 to ?6 with the long
        // values.
        hospital->addPatient("100007", "X", "Y", "Z", "1970-07-07", QVariant(), QVariant());
        hospital->db->exec(QStringLiteral("UPDATE tbMaster SET LastName = ?1, FirstName = ?2, MiddleName = ?3, "
                                          "HouseStreet = ?4, Barangay = ?5, ContactName = ?6, "
                                          "ContactTelNum = '0917-555-0123' WHERE HospNum = '100007'"),
            { last, first, middle, street, barangay, contact });
        modRuvendo::CardHospNum = QStringLiteral("100007");
        frmCardViewer window;
        window.show();
        printsTo = hospital->dir.filePath(QStringLiteral("long.pdf"));
        window.cmdPrint()->click();
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
            "pdftotext (poppler-utils) reads the printed card's text");
        // simplified() turns wrapped lines into single spaces, so a name split over two lines
        // still matches as a whole.
        const QString text = pdfText(printsTo).simplified();
        // The name reads "LAST, FIRST MIDDLE" and the address reads "street, barangay". Each must
        // appear whole.
        for (const QString& whole : { last + QStringLiteral(", ") + first + QLatin1Char(' ') + middle,
                 street + QStringLiteral(", ") + barangay, contact })
            QVERIFY2(text.contains(whole), qPrintable(whole + QStringLiteral(" in: ") + text));
        // Neither three dots nor the single ellipsis character (U+2026) may appear, so no field
        // was cut short.
        QVERIFY(!text.contains(QStringLiteral("...")));
        QVERIFY(!text.contains(QChar(0x2026)));
    }

private:
    std::unique_ptr<Hospital> hospital;
    // Where the print hook sends the next print. An empty value means the dialog is cancelled.
    QString printsTo;
    QString barcodePath;
};

// Creates the application and runs every private slot as a test.
QTEST_MAIN(TestCardIssue)
#include "tst_cardissue.moc"
