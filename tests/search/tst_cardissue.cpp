// The card window: the card report prepared for the patient, the card itself, printing and the
// stock-card record.
#include "SearchFixture.h"

#include "reports/ReportViewer.h"
#include "reports/engine/Report.h"
#include "reports/engine/ReportLayout.h"
#include "search/CardIssue.h"
#include "search/frmCardViewer.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace kinmora;
using kinmora::test::Hospital;

namespace {

QString stockCardText(const QString& hospNum, const QString& idNum)
{
    return QStringLiteral("Inventory.dbo.Drug_AddStockCard 'CS','%1','%2','422','12/13/26','ID','%2','1','0','0',"
                          "'E0417','PRN','','D','E0417','249','249','OPD','','','I','0','1','','0','','','','1','0',"
                          "'','',''")
        .arg(hospNum, idNum);
}

QStringList stockCardStatements(const QStringList& texts)
{
    QStringList found;
    for (const QString& t : texts)
        if (t.startsWith(QLatin1String("Inventory.dbo.Drug_AddStockCard")))
            found << t;
    return found;
}

} // namespace

class TestCardIssue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Today's date goes to the ledger in the workstation's short date format.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        barcodePath = QCoreApplication::applicationDirPath() + QStringLiteral("/barcode.bmp");
        QVERIFY2(QFile::exists(barcodePath), "the build puts barcode.bmp beside the program");
    }
    void init()
    {
        hospital = std::make_unique<Hospital>();
        printsTo.clear();
        ReportViewer::setPrintDialogHook([this](QPrinter& printer) {
            if (printsTo.isEmpty())
                return false; // the clerk cancels the print dialog
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printsTo);
            return true;
        });
    }
    void cleanup()
    {
        ReportViewer::setPrintDialogHook({});
        hospital.reset();
    }

    void loadsTheCardForThePatient()
    {
        modRuvendo::CardHospNum = QStringLiteral("100001");
        frmCardViewer window;
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("Brisolt"));
        QVERIFY(window.windowState() & Qt::WindowMaximized);
        QCOMPARE(window.cmdPrint()->text(), QStringLiteral("Print"));
        QCOMPARE(window.cmdPrint()->width(), window.width());
        QCOMPARE(window.CRViewer1()->zoomLevel(), 150);
        QVERIFY(!window.CRViewer1()->displayGroupTree());

        auto card = frmCardViewer::cardReport();
        QCOMPARE(card, frmCardViewer::cardReport()); // one instance, kept
        QCOMPARE(card->Tables(1).Location(), QStringLiteral("Patient_Data.dbo.Proc(sp_PatientCard)"));
        const report::LogOnInfo& logon = card->Tables(1).logOnInfo();
        QCOMPARE(logon.server, QStringLiteral("(local)"));
        QCOMPARE(logon.database, QStringLiteral("Patient_Data"));
        QCOMPARE(logon.user, QStringLiteral("clerk"));
        QCOMPARE(card->parameterField(0).name(), QStringLiteral("@HospNum"));
        QCOMPARE(card->parameterField(0).currentValues(), QStringList { QStringLiteral("100001") });
        QCOMPARE(card->definition().sections.size(), 5);
        QCOMPARE(card->records().columns(),
            (QStringList { QStringLiteral("ContactTelNum"), QStringLiteral("ContactName"), QStringLiteral("BirthDate"),
                QStringLiteral("TelNum"), QStringLiteral("address"), QStringLiteral("name") }));

        // The card: credit-card size, with the hospital, the member, the contact and the barcode.
        report::ReportLayout& layout = card->layout();
        QCOMPARE(layout.pageCount(), 1);
        const QString text = layout.page(0).text();
        for (const char* expected : { "ST. BRIGID MEDICAL CENTER", "DELA CRUZ, JUAN SANTOS", "12 MABINI ST.",
                 "05/17/1980", "049-555-0101", "ROSA DELA CRUZ", "0917-555-0199", "100001" })
            QVERIFY2(text.contains(QLatin1String(expected)), expected);
        QVERIFY(!card->pictureObject(QLatin1String(frmCardViewer::BarcodePicture))->picture().isNull());
    }

    void printRecordsEachPrintedCard()
    {
        modRuvendo::CardHospNum = QStringLiteral("100001");
        frmCardViewer window;
        window.show();
        printsTo = hospital->dir.filePath(QStringLiteral("card.pdf"));
        hospital->recording->texts.clear();
        window.cmdPrint()->click();
        window.cmdPrint()->click();
        const QStringList expected { stockCardText(QStringLiteral("100001"), QStringLiteral("ID-5521")) };
        QCOMPARE(stockCardStatements(hospital->recording->texts), expected + expected);
        QVERIFY(hospital->recording->texts.contains(
            QStringLiteral("select patient_data.dbo.fn_GetIDNum ('100001') as idnum")));
        Recordset rows = hospital->db->query(QStringLiteral(
            "SELECT HospNum, IDNum, RefNum, EmployeeCode, TransDate FROM inventory.tbStockCard ORDER BY StockCardID"));
        QCOMPARE(rows.recordCount(), 2);
        QCOMPARE(rows.text(QStringLiteral("IDNum")), QStringLiteral("ID-5521"));
        QCOMPARE(rows.text(QStringLiteral("EmployeeCode")), QStringLiteral("E0417"));

        // The printed page is the card, at card size, with the patient's data on it.
        QFile pdf(printsTo);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        QRegularExpression mediaBox(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"));
        const QRegularExpressionMatch m = mediaBox.match(QString::fromLatin1(bytes));
        QVERIFY(m.hasMatch());
        QCOMPARE(qRound(m.captured(1).toDouble()), 243); // 85.60 mm in points
        QCOMPARE(qRound(m.captured(2).toDouble()), 153); // 53.98 mm
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("pdftotext"), { printsTo, QStringLiteral("-") });
        if (pdftotext.waitForFinished(10000) && pdftotext.exitCode() == 0)
            QVERIFY(QString::fromUtf8(pdftotext.readAllStandardOutput()).contains(QLatin1String("DELA CRUZ, JUAN")));
    }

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

    void cancelledPrintRecordsNothing()
    {
        modRuvendo::CardHospNum = QStringLiteral("100001");
        frmCardViewer window;
        window.show();
        hospital->recording->texts.clear();
        window.cmdPrint()->click();
        QVERIFY(hospital->recording->texts.isEmpty());
        QCOMPARE(hospital->db->query(QStringLiteral("SELECT COUNT(*) AS n FROM inventory.tbStockCard"))
                     .text(QStringLiteral("n")),
            QStringLiteral("0"));
    }

    void replacedBarcodeShowsOnTheNextCard()
    {
        QFile original(barcodePath);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray kept = original.readAll();
        original.close();
        auto restore = qScopeGuard([&] {
            QFile f(barcodePath);
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write(kept);
        });

        modRuvendo::CardHospNum = QStringLiteral("100001");
        auto pictureShown = [] {
            frmCardViewer window;
            window.show();
            frmCardViewer::cardReport()->layout().page(0);
            return frmCardViewer::cardReport()->pictureObject(QLatin1String(frmCardViewer::BarcodePicture))->picture();
        };
        const QImage before = pictureShown();
        QImage replacement(40, 12, QImage::Format_RGB32);
        replacement.fill(Qt::red);
        QVERIFY(replacement.save(barcodePath, "BMP"));
        const QImage after = pictureShown();
        QCOMPARE(after.size(), QSize(40, 12));
        QVERIFY(before.size() != after.size());
    }

private:
    std::unique_ptr<Hospital> hospital;
    QString printsTo;
    QString barcodePath;
};

QTEST_MAIN(TestCardIssue)
#include "tst_cardissue.moc"
