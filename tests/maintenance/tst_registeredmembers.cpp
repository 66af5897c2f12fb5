// Registered Members: the category list, View for each category, the refusal without one, the
// message on a server without the list's procedure, and the double-click that opens the
// member's application for update.
#include "MaintenanceFixture.h"

#include "maintenance/frmRegisteredMembers.h"
#include "ui/RecordsetModel.h"
#include "ui/WindowOpeners.h"

#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#define QTEST_QPA_MOUSE_HANDLING
#include <QtTest>

using namespace kinmora;
using namespace kinmora::test;

namespace {

// A hospital server set up before the list existed: it has every procedure but that one.
class OlderServer : public RecordingConnection
{
public:
    using RecordingConnection::open;
    using RecordingConnection::RecordingConnection;
    // Only a statement named sp_Card_RegisteredMembers fails, with NoSuchProcedure; every other
    // statement goes on to the recording connection. The using declarations keep the other open
    // overloads visible beside this override.
    Recordset open(const Statement& s) override
    {
        if (s.name() == QLatin1String("sp_Card_RegisteredMembers"))
            throw DbError(err::NoSuchProcedure, QStringLiteral("Could not find stored procedure '%1'.").arg(s.name()));
        return RecordingConnection::open(s);
    }
};

} // namespace

class TestRegisteredMembers : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The hospital is built before the window, and the window must be active before each test
        // starts.
        hospital = std::make_unique<MemberHospital>();
        window = std::make_unique<frmRegisteredMembers>();
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    void cleanup()
    {
        window.reset();
        hospital.reset();
    }

    void opensOnPleaseSelect()
    {
        QCOMPARE(window->windowTitle(), QStringLiteral("Registered Members"));
        QComboBox* combo = window->cboViewCategory();
        QCOMPARE(combo->count(), 4);
        QCOMPARE(combo->itemText(0), QStringLiteral("- Please Select -"));
        QCOMPARE(combo->itemText(1), QStringLiteral("All members"));
        QCOMPARE(combo->itemText(2), QStringLiteral("Primary Members"));
        QCOMPARE(combo->itemText(3), QStringLiteral("Extension Members"));
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(window->cmdView()->text(), QStringLiteral("&View"));
        QCOMPARE(window->cmdCancel()->text(), QStringLiteral("&Cancel"));
        QCOMPARE(window->membersModel()->rowCount(), 0);
        // Before any View the list is empty but already carries the layout's captions, so column 7
        // reads Primary Member.
        QCOMPARE(window->membersModel()->headerData(7, Qt::Horizontal).toString(), QStringLiteral("Primary Member"));
    }

    void viewListsTheCategory_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QStringList>("hospNums");
        // Combo index 1, 2 and 3 become the category letters A, P and E, quoted. The expected
        // numbers follow the row order the procedure returns.
        QTest::newRow("all") << 1 << "PATIENT_DATA..sp_Card_RegisteredMembers 'A'"
                             << QStringList { "100001", "100002", "100004", "100003" };
        QTest::newRow("primary") << 2 << "PATIENT_DATA..sp_Card_RegisteredMembers 'P'"
                                 << QStringList { "100001", "100003" };
        QTest::newRow("extension") << 3 << "PATIENT_DATA..sp_Card_RegisteredMembers 'E'"
                                   << QStringList { "100002", "100004" };
    }
    void viewListsTheCategory()
    {
        QFETCH(int, category);
        QFETCH(QString, statement);
        QFETCH(QStringList, hospNums);
        window->cboViewCategory()->setCurrentIndex(category);
        window->cmdView()->click();
        QCOMPARE(hospital->recording->texts, QStringList { statement });
        RecordsetModel* model = window->membersModel();
        QStringList listed;
        // Column 3 holds the hospital number.
        for (int r = 0; r < model->rowCount(); ++r)
            listed << model->text(r, 3);
        QCOMPARE(listed, hospNums);
        // A successful View shows no message box.
        QVERIFY(MessageBox::history().isEmpty());
        QCOMPARE(window->gridQualifiedMember()->columnWidth(7), 220); // 3300 twips
    }

    void rowsNameMembershipStatusAndPrimary()
    {
        // With All members, rows come in the order 100001, 100002, 100004, 100003, so row 1 is
        // MARIA and row 3 is OMAR.
        window->cboViewCategory()->setCurrentIndex(1);
        window->cmdView()->click();
        RecordsetModel* model = window->membersModel();
        // DELA CRUZ, MARIA: an extension member under JUAN.
        QCOMPARE(model->text(1, 1), QStringLiteral("MARIA"));
        QCOMPARE(model->text(1, 4), QStringLiteral("Extension"));
        QCOMPARE(model->text(1, 5), QStringLiteral("Active"));
        QCOMPARE(model->text(1, 6), QStringLiteral("01/15/2026"));
        QCOMPARE(model->text(1, 7), QStringLiteral("DELA CRUZ, JUAN SANTOS"));
        // MASRI: an inactive primary member.
        QCOMPARE(model->text(3, 4), QStringLiteral("Primary"));
        QCOMPARE(model->text(3, 5), QStringLiteral("Inactive"));
        // A primary member has no primary member of his own, so column 7 is empty.
        QCOMPARE(model->text(3, 7), QString());
    }

    // Choosing the placeholder after a real view refuses with a message, empties the two listed
    // rows and sends no statement.
    void pleaseSelectListsNothing()
    {
        window->cboViewCategory()->setCurrentIndex(2);
        window->cmdView()->click();
        QCOMPARE(window->membersModel()->rowCount(), 2);
        window->cboViewCategory()->setCurrentIndex(0);
        hospital->recording->texts.clear();
        window->cmdView()->click();
        QCOMPARE(shownTexts(), QStringList { "Please select a category." });
        QCOMPARE(window->membersModel()->rowCount(), 0);
        QVERIFY(hospital->recording->texts.isEmpty());
    }

    void serverWithoutTheProcedureSaysSoAndGoesOn()
    {
        // The user's connection is swapped for the older server only for this test. The message
        // names the missing procedure and its script, and the window stays open with an empty
        // list.
        OlderServer older(*hospital->db);
        hospital->user->connection = &older;
        window->cboViewCategory()->setCurrentIndex(1);
        window->cmdView()->click();
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history().first().text,
            QStringLiteral("The hospital database has no sp_Card_RegisteredMembers. Kinmora's server scripts add it: "
                           "see db/sqlserver/install.sql"));
        QCOMPARE(window->membersModel()->rowCount(), 0);
        QVERIFY(window->isVisible());

        // Other errors are not this window's to handle.
        class Broken : public OlderServer
        {
        public:
            using OlderServer::OlderServer;
            using OlderServer::open;
            // Broken fails every statement with a different error. Calling cmdView_Click directly
            // lets the exception reach QVERIFY_THROWS_EXCEPTION instead of passing through a
            // button click.
            Recordset open(const Statement&) override
            {
                throw DbError(err::InvalidColumn, QStringLiteral("Invalid column name 'Category'."));
            }
        } broken(*hospital->db);
        hospital->user->connection = &broken;
        QVERIFY_THROWS_EXCEPTION(DbError, window->cmdView_Click());
    }

    void doubleClickOpensTheApplicationForUpdate()
    {
        QStringList opened;
        // The Application opener is replaced by a lambda that records mode, hospital number and
        // member type at the moment of the call, and checks that the list window is the parent.
        windowOpeners().application = [&](QWidget* parent) {
            QCOMPARE(parent, window.get());
            opened << modRuvendo::ApplicationMode + QLatin1Char('/') + modRuvendo::SelectedHospNum + QLatin1Char('/')
                    + modRuvendo::MemberType;
        };
        window->cboViewCategory()->setCurrentIndex(3);
        window->cmdView()->click();
        QTableView* grid = window->gridQualifiedMember();
        // The extension rows are 100002 and then 100004, so a double-click on row 1 opens 100004
        // for update ("U").
        const QPoint cell = grid->visualRect(window->membersModel()->index(1, 0)).center();
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
        QCOMPARE(opened, QStringList { "U/100004/E" });
        // Enter in the list does the same.
        QTest::keyClick(grid, Qt::Key_Up);
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(opened, QStringList({ "U/100004/E", "U/100002/E" }));
        QVERIFY(window->isVisible());
    }

    void cancelCloses()
    {
        // Cancel hides the window.
        window->cmdCancel()->click();
        QVERIFY(!window->isVisible());
    }

private:
    std::unique_ptr<MemberHospital> hospital;
    // Declared after hospital, but cleanup resets the window first.
    std::unique_ptr<frmRegisteredMembers> window;
};

QTEST_MAIN(TestRegisteredMembers)
#include "tst_registeredmembers.moc"
