// The service history viewer: the search through the master patient search as a picker, the Enter
// rules of its two boxes, the name line, both grids and the total, and searches that change nothing.
#include "HistoryFixture.h"

#include "app/WindowWiring.h"
#include "history/ServiceHistoryGrids.h"
#include "history/frmConfinementInfo.h"
#include "ui/MessageBox.h"
#include "ui/RecordsetModel.h"
#include "ui/Twips.h"
#include "ui/WindowOpeners.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace kinmora;

class TestConfinementInfo : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        hospital = std::make_unique<test::HistoryHospital>();
        savedOpeners = windowOpeners();
        requests.clear();
        nextChoice.clear();
        // The master patient search as the viewer sees it: it empties SelectedHospNum when it
        // opens and leaves the clerk's choice in it.
        windowOpeners().masterSearch = [this](QWidget*, const MasterSearchRequest& request) {
            requests.append(request);
            modRuvendo::SelectedHospNum = nextChoice;
        };
        window = std::make_unique<frmConfinementInfo>();
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    void cleanup()
    {
        window.reset();
        windowOpeners() = savedOpeners;
        hospital.reset();
    }

    void layout()
    {
        QCOMPARE(window->windowTitle(), QStringLiteral("In and Out-Patient Services"));
        QCOMPARE(window->size(), QSize(twipsToPixels(11040), twipsToPixels(7365)));
        QVERIFY(!window->txtPatient(0)->isReadOnly());
        QVERIFY(window->txtPatient(1)->isReadOnly());
        QCOMPARE(window->cmdMainSearch()->text(), QStringLiteral("S&earch"));
        QCOMPARE(window->cmdCancel()->text(), QStringLiteral("&Cancel"));
        QVERIFY(window->findChild<QTableView*>(QStringLiteral("gridConfinement")));
        QVERIFY(window->findChild<QTableView*>(QStringLiteral("gridOutPatient")));
        QCOMPARE(window->history()->txtTotalAmt()->text(), QStringLiteral("0.00"));
        QCOMPARE(window->history()->gridConfinement()->parentWidget()->objectName(), QStringLiteral("Frame6(0)"));
    }

    // Typed keys in the number box: the field rule, then Enter searches when the box holds something.
    void enterInTheBoxes_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("searches");
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("hospNumber");
        QTest::newRow("number") << 0 << "100001" << true << ""
                                << "100001";
        QTest::newRow("letters upper-cased") << 0 << "dela" << true << "DELA"
                                             << "";
        QTest::newRow("apostrophe dropped") << 0 << "o'brien" << true << "OBRIEN"
                                            << "";
        QTest::newRow("blanks around") << 0 << "  masri " << true << "MASRI"
                                       << "";
        QTest::newRow("empty") << 0 << "" << false << ""
                               << "";
        QTest::newRow("blanks only") << 0 << "   " << false << ""
                                     << "";
    }
    void enterInTheBoxes()
    {
        QFETCH(int, box);
        QFETCH(QString, typed);
        QFETCH(bool, searches);
        QFETCH(QString, lastName);
        QFETCH(QString, hospNumber);
        window->txtPatient(box)->setFocus();
        QTRY_VERIFY(window->txtPatient(box)->hasFocus());
        QTest::keyClicks(window->txtPatient(box), typed);
        QTest::keyClick(window->txtPatient(box), Qt::Key_Return);
        QCOMPARE(requests.size(), searches ? 1 : 0);
        // Enter moves the focus on in every case.
        QTRY_VERIFY(!window->txtPatient(box)->hasFocus());
        if (searches) {
            const MasterSearchRequest& r = requests.first();
            QCOMPARE(r.lastName, lastName);
            QCOMPARE(r.hospNumber, hospNumber);
            QCOMPARE(r.firstName, QString());
            QCOMPARE(r.middleName, QString());
            QCOMPARE(r.returnColumn, 3);
            QVERIFY(r.picker);
            QVERIFY(!r.cardNumberRule);
        }
    }

    // Enter in the name box while it shows a name searches again from the number box.
    void enterInTheNameBoxSearchesAgain()
    {
        window->txtPatient(0)->setText(QStringLiteral("100001"));
        nextChoice = QStringLiteral("100001");
        window->cmdMainSearch_Click();
        QCOMPARE(window->txtPatient(1)->text(), QStringLiteral("DELA CRUZ, JUAN SANTOS"));
        window->txtPatient(1)->setFocus();
        QTRY_VERIFY(window->txtPatient(1)->hasFocus());
        QTest::keyClick(window->txtPatient(1), Qt::Key_Return);
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.last().hospNumber, QStringLiteral("100001"));
    }

    // A patient with history, then one without: name line, both grids and the total are replaced.
    void patientWithHistoryThenWithout()
    {
        window->txtPatient(0)->setText(QStringLiteral("dela"));
        nextChoice = QStringLiteral("100001");
        hospital->recording->texts.clear();
        window->cmdMainSearch_Click();
        QCOMPARE(hospital->recording->texts,
            (QStringList { "PATIENT_DATA..sp_Card_SearchInformation '100001'",
                "PATIENT_DATA..sp_Card_Confinements '100001'", "PATIENT_DATA..sp_Card_OutPatientServices '100001'" }));
        QCOMPARE(window->txtPatient(0)->text(), QStringLiteral("100001"));
        QCOMPARE(window->history()->confinementModel()->rowCount(), 2);
        QCOMPARE(window->history()->outPatientModel()->rowCount(), 3);
        QCOMPARE(window->history()->txtTotalAmt()->text(), QStringLiteral("1,234.50"));

        nextChoice = QStringLiteral("100002");
        window->cmdMainSearch_Click();
        QCOMPARE(window->txtPatient(0)->text(), QStringLiteral("100002"));
        // An empty middle name leaves the line ending in a blank.
        QCOMPARE(window->txtPatient(1)->text(), QStringLiteral("MASRI, OMAR "));
        QCOMPARE(window->history()->confinementModel()->rowCount(), 0);
        QCOMPARE(window->history()->outPatientModel()->rowCount(), 0);
        QCOMPARE(window->history()->txtTotalAmt()->text(), QStringLiteral("0.00"));
    }

    // No choice, or a number the master file does not know: nothing changes, and the number box
    // shows the patient on screen again.
    void searchesThatChangeNothing()
    {
        window->txtPatient(0)->setText(QStringLiteral("100001"));
        nextChoice = QStringLiteral("100001");
        window->cmdMainSearch_Click();

        for (const QString& choice : { QString(), QStringLiteral("999999") }) {
            window->txtPatient(0)->setText(QStringLiteral("REYES"));
            nextChoice = choice;
            window->cmdMainSearch_Click();
            QCOMPARE(window->txtPatient(0)->text(), QStringLiteral("100001"));
            QCOMPARE(window->txtPatient(1)->text(), QStringLiteral("DELA CRUZ, JUAN SANTOS"));
            QCOMPARE(window->history()->outPatientModel()->rowCount(), 3);
            QCOMPARE(window->history()->txtTotalAmt()->text(), QStringLiteral("1,234.50"));
            QVERIFY(window->cmdMainSearch()->isEnabled());
        }
        QCOMPARE(requests.size(), 3);
        QVERIFY(MessageBox::history().isEmpty());
    }

    void cancelClosesAndTheOpenerIsWired()
    {
        window->cmdCancel()->click();
        QVERIFY(!window->isVisible());
        WindowOpeners openers;
        wireWindows(openers);
        QVERIFY(bool(openers.confinementInfo));
    }

private:
    std::unique_ptr<test::HistoryHospital> hospital;
    std::unique_ptr<frmConfinementInfo> window;
    WindowOpeners savedOpeners;
    QList<MasterSearchRequest> requests;
    QString nextChoice;
};

QTEST_MAIN(TestConfinementInfo)
#include "tst_confinementinfo.moc"
