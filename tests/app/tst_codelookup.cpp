// The code look-up component: a typed code is taken at once, otherwise the clerk picks from a
// list filtered as he types; each list fills its own record.

#include "AppTestSupport.h"

#include "app/components/clsCodeLookup.h"
#include "app/components/frmCodeList.h"
#include "common/SmallHospital.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>

using namespace kinmora;

class TestCodeLookup : public QObject
{
    Q_OBJECT

    // The code lists of a hospital database (on the server in the server run).
    std::unique_ptr<test::SmallHospital> hospital;
    // Shared by every test, so each record keeps whatever the last successful look-up put in it;
    // escapeCancels relies on that.
    clsCodeLookup lookup;

    // Runs on the list window once it is up.
    void onList(std::function<void(frmCodeList*)> interact)
    {
        // Posted with a zero delay so it runs once SearchListing is inside the modal list's event
        // loop; a list left open afterwards is rejected so SearchListing can return.
        QTimer::singleShot(0, [interact] {
            auto* list = qobject_cast<frmCodeList*>(QApplication::activeModalWidget());
            QVERIFY(list);
            interact(list);
            if (list->isVisible())
                list->reject();
        });
    }

private slots:
    void initTestCase()
    {
        hospital = std::make_unique<test::SmallHospital>();
        test::TestDatabase* db = hospital->db.get();
        // The code tables are emptied and refilled with known rows, so the row counts below are
        // exact: "100" matches 1000, 1001 and 1002.
        db->exec(QStringLiteral("DELETE FROM tbZipCodes"));
        db->exec(QStringLiteral("DELETE FROM tbReligions"));
        db->exec(QStringLiteral("DELETE FROM tbCompanies"));
        db->exec(QStringLiteral("DELETE FROM tbNationalities"));
        const QList<QVariantList> zips { { "1000", "Ermita", "Metro Manila" }, { "1001", "Binondo", "Metro Manila" },
            { "1002", "Intramuros", "Metro Manila" }, { "6000", "Cebu City", "Cebu" } };
        for (const QVariantList& z : zips)
            db->exec(QStringLiteral("INSERT INTO tbZipCodes (ZipCode, Town, Province) VALUES (?1, ?2, ?3)"), z);
        db->exec(QStringLiteral("INSERT INTO tbReligions VALUES ('RC', 'Roman Catholic'), ('IS', 'Islam')"));
        db->exec(QStringLiteral("INSERT INTO tbCompanies VALUES ('H-01', 'Tervala Health Plan'), "
                                "('C-77', 'Dunmore Shipping')"));
        db->exec(QStringLiteral("INSERT INTO tbNationalities VALUES ('FIL', 'Filipino'), ('JPN', 'Japanese')"));
        // Set up once here and used by every test in the class.
        lookup.setSearchMode(true);
        lookup.Initialize_Classes();
        lookup.setConnection(db);
    }

    void exactCodeIsTakenWithoutAList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("record");
        QTest::newRow("zip code") << "6000" << 0 << QStringList { "6000", "Cebu City", "Cebu" };
        // Case and surrounding blanks are ignored: " rc " is taken as RC.
        QTest::newRow("religion, any case, blanks") << " rc " << 2 << QStringList { "RC", "Roman Catholic" };
        QTest::newRow("company") << "C-77" << 3 << QStringList { "C-77", "Dunmore Shipping" };
        QTest::newRow("nationality") << "JPN" << 7 << QStringList { "JPN", "Japanese" };
    }
    void exactCodeIsTakenWithoutAList()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QStringList, record);
        bool listShown = false;
        // Stands in for the list window and only records whether it would have been shown; -1
        // means nothing chosen.
        lookup.setChooser([&](const CodeList&, const QString&, QWidget*) {
            listShown = true;
            return -1;
        });
        QVERIFY(lookup.SearchListing(text, kind));
        QVERIFY(!listShown);
        QStringList got;
        switch (kind) {
        case 0:
            got = QStringList { lookup.AddressRecord().ResultCode, lookup.AddressRecord().Town,
                lookup.AddressRecord().Province };
            break;
        case 2:
            got = QStringList { lookup.ReligionRecord().ResultCode, lookup.ReligionRecord().Religion };
            break;
        case 3:
            got = QStringList { lookup.CompanyRecord().AccountNumber, lookup.CompanyRecord().CompanyName };
            break;
        case 7:
            got = QStringList { lookup.NationalityRecord().ResultCode, lookup.NationalityRecord().Nationality };
            break;
        }
        QCOMPARE(got, record);
        // Puts the real list window back for the tests that follow.
        lookup.setChooser({});
    }

    // A partial text opens the list filtered by it; the clerk narrows it and presses Enter.
    void listFilteredAsTheClerkTypes()
    {
        onList([](frmCodeList* list) {
            auto* search = list->findChild<QLineEdit*>(QStringLiteral("txtSearch"));
            auto* grid = list->findChild<QTableView*>(QStringLiteral("gridCodes"));
            QCOMPARE(search->text(), QStringLiteral("100"));
            QCOMPARE(grid->model()->rowCount(), 3);
            // Typing 2 narrows "100" to "1002" and a single row; Backspace brings back all three.
            QTest::keyClicks(search, QStringLiteral("2"));
            QCOMPARE(search->text(), QStringLiteral("1002"));
            QCOMPARE(grid->model()->rowCount(), 1);
            QTest::keyClick(search, Qt::Key_Backspace);
            // From the first of the three rows, Down lands on 1001, Binondo, which Return takes
            // and the list closes.
            QTest::keyClick(search, Qt::Key_Down); // to the second of the three
            QTest::keyClick(search, Qt::Key_Return);
            QVERIFY(!list->isVisible());
        });
        QVERIFY(lookup.SearchListing(QStringLiteral("100"), ICodeLookup::Address));
        QCOMPARE(lookup.AddressRecord().ResultCode, QStringLiteral("1001"));
        QCOMPARE(lookup.AddressRecord().Town, QStringLiteral("Binondo"));
    }

    void descriptionsMatchTooAndEmptyTextListsAll()
    {
        onList([](frmCodeList* list) {
            auto* search = list->findChild<QLineEdit*>(QStringLiteral("txtSearch"));
            auto* grid = list->findChild<QTableView*>(QStringLiteral("gridCodes"));
            // An empty text lists both religions.
            QCOMPARE(grid->model()->rowCount(), 2);
            // "isl" matches no code but matches the description Islam, leaving one row.
            QTest::keyClicks(search, QStringLiteral("isl"));
            QCOMPARE(grid->model()->rowCount(), 1);
            const QPoint at = grid->visualRect(grid->model()->index(0, 1)).center();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
            // The double-click on the remaining row chooses IS.
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        });
        QVERIFY(lookup.SearchListing(QString(), ICodeLookup::Religion));
        QCOMPARE(lookup.ReligionRecord().ResultCode, QStringLiteral("IS"));
    }

    void escapeCancels()
    {
        const ReligionRecordT before = lookup.ReligionRecord();
        onList([](frmCodeList* list) {
            QTest::keyClick(list->findChild<QLineEdit*>(QStringLiteral("txtSearch")), Qt::Key_Escape);
            QVERIFY(!list->isVisible());
        });
        // "R" is not a whole code, so the list opens; Escape closes it, SearchListing returns
        // false and the record keeps its earlier code.
        QVERIFY(!lookup.SearchListing(QStringLiteral("R"), ICodeLookup::Religion));
        QCOMPARE(lookup.ReligionRecord().ResultCode, before.ResultCode);
    }

    void enterOnAnEmptyListChoosesNothing()
    {
        onList([](frmCodeList* list) {
            QCOMPARE(list->findChild<QTableView*>(QStringLiteral("gridCodes"))->model()->rowCount(), 0);
            QTest::keyClick(list->findChild<QLineEdit*>(QStringLiteral("txtSearch")), Qt::Key_Return);
            // Return with no rows chooses nothing and leaves the list open; onList then rejects it
            // and SearchListing returns false.
            QVERIFY(list->isVisible());
        });
        QVERIFY(!lookup.SearchListing(QStringLiteral("ZZZ"), ICodeLookup::Nationality));
    }

    void unknownKindAndNoConnectionAreErrors()
    {
        // Kind 5 is not one the lookup handles and raises DbError; a lookup with no connection
        // raises it too.
        QVERIFY_THROWS_EXCEPTION(DbError, lookup.SearchListing(QStringLiteral("X"), 5));
        clsCodeLookup unconnected;
        QVERIFY_THROWS_EXCEPTION(DbError, unconnected.SearchListing(QStringLiteral("X"), ICodeLookup::Religion));
    }
};

KINMORA_APP_TEST_MAIN(TestCodeLookup)
#include "tst_codelookup.moc"
