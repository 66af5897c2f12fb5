// Start-up: the order of Main's steps, the sign-on context it fills and each way it can fail.

#include "AppTestSupport.h"
#include "common/SharedState.h"

#include "app/Startup.h"
#include "app/components/RealComponents.h"
#include "data/Clock.h"
#include "data/EmbeddedOpener.h"
#include "data/hospital/HospitalSetup.h"
#include "data/modRuvendo.h"
#include "ui/MessageBox.h"

#include <QTemporaryDir>

using namespace kinmora;
using namespace kinmora::test;

// Drives modRuvendo::Main through ComponentFactories whose fakes all append to one shared log, so
// a test can compare the whole order of start-up steps as a list or check that a step never ran.
class TestStartup : public QObject
{
    Q_OBJECT

private:
    // Every factory and fake appends here; tests compare it in full or look for a missing entry to
    // see where Main stopped.
    QStringList log;
    std::shared_ptr<FakeCurrentUser> user;
    std::shared_ptr<FakePatientFinder> finder;
    std::shared_ptr<CodeLookupDouble> lookup;
    // Set by factories() before Main calls any factory; the currentUser lambda reads it when
    // called, so FakeCurrentUser gets the connection of the current test.
    Connection* connection = nullptr;
    bool windowShown = false;

    // Each factory logs its "create" entry before building the fake and keeps the user, look-up
    // and finder in members for checks after Main returns; the billing link is not kept.
    ComponentFactories factories(Connection* c)
    {
        connection = c;
        ComponentFactories f;
        f.currentUser = [this] {
            log << QStringLiteral("create clsCurrentUser");
            user = std::make_shared<FakeCurrentUser>(log, connection);
            return user;
        };
        f.codeLookup = [this] {
            log << QStringLiteral("create clsCodeLookup");
            lookup = std::make_shared<CodeLookupDouble>(&log);
            return lookup;
        };
        f.patientFinder = [this] {
            log << QStringLiteral("create clsPatientFinder");
            finder = std::make_shared<FakePatientFinder>(log);
            return finder;
        };
        f.billingLink = [this] {
            log << QStringLiteral("create clsBillingLink");
            return std::make_shared<FakeBillingLink>(log);
        };
        return f;
    }

    // The second argument is the show-window step; windowShown turns true only if Main gets that
    // far.
    StartupResult run(const ComponentFactories& f)
    {
        return modRuvendo::Main(f, [this] {
            log << QStringLiteral("show frmMain");
            windowShown = true;
        });
    }

    // The one box of a failed start-up: the text, no icon, OK, "Kinmora".
    void expectStartupBox(const QString& text)
    {
        // Exactly one box: a failed start-up must report once.
        QCOMPARE(MessageBox::history().size(), 1);
        const MessageBox::Shown& box = MessageBox::history().first();
        QCOMPARE(box.text, text);
        QCOMPARE(box.title, QStringLiteral("Kinmora"));
        QCOMPARE(box.icon, MessageBox::Icon::None);
        QCOMPARE(box.buttons, MessageBox::Buttons::Ok);
        // A failure box and an opened window never go together.
        QVERIFY(!windowShown);
    }

    // The file lives in the test's temporary directory, and each test declares the connection
    // after the directory, so the connection is destroyed first; the values set here are the ones
    // startsInOrderAndFillsTheContext expects in the globals.
    static std::unique_ptr<EmbeddedConnection> hospitalDatabase(const QTemporaryDir& dir)
    {
        auto db = EmbeddedOpener::createFile(dir.filePath(QStringLiteral("hospital.db")));
        HospitalSetup setup;
        setup.hospitalName = QStringLiteral("ST. ORRIN GENERAL HOSPITAL");
        setup.hospitalAddress = QStringLiteral("14 QUIRINO AVENUE");
        setup.applicationServer = QStringLiteral("APPHOST");
        setup.additionalRate = 12.5;
        initializeHospitalDatabase(*db, setup);
        return db;
    }

private slots:
    // The fixed clock makes the server date Main stores predictable, so it can be compared
    // exactly.
    void init()
    {
        test::resetSharedState();
        log.clear();
        windowShown = false;
        Clock::setFixed(QDateTime(QDate(2026, 3, 14), QTime(9, 30, 5)));
    }
    // Dropping the fakes and resetting shared state again keeps globals filled by one Main run out
    // of the next test.
    void cleanup()
    {
        test::resetSharedState();
        user.reset();
        finder.reset();
        lookup.reset();
    }

    void serverName_data()
    {
        QTest::addColumn<QString>("connectionString");
        QTest::addColumn<QString>("server");
        QTest::newRow("odbc") << "Driver={FreeTDS};Server=DBHOST;Database=PATIENT_DATA;"
                              << "DBHOST";
        // Lower-case "server=" still matches, so the search for the key ignores case.
        QTest::newRow("lower case word") << "Provider=SQLOLEDB.1;server=DBHOST;Initial Catalog=PATIENT_DATA"
                                         << "DBHOST";
        QTest::newRow("embedded") << "Driver=Kinmora Embedded;Server=(local);Database=/tmp/h.db;"
                                  << "(local)";
        // "BackupServer=B" also contains the key, but the search stops at the first match.
        QTest::newRow("first occurrence wins") << "Server=A;BackupServer=B;"
                                               << "A";
        // An empty value yields an empty name, not an error.
        QTest::newRow("empty entry") << "Server=;Database=X;"
                                     << "";
        // No "Server" at all: from the seventh character up to the next ";".
        QTest::newRow("no server word") << "Data Source=HOST;Database=X;"
                                        << "ource=HOST";
    }
    void serverName()
    {
        QFETCH(QString, connectionString);
        QFETCH(QString, server);
        QCOMPARE(modRuvendo::ServerNameFromConnectionString(connectionString), server);
    }

    // A value not followed by ";" makes ServerNameFromConnectionString throw; the empty and the
    // three-character strings fail the same way.
    void serverNameWithoutSemicolonFails_data()
    {
        QTest::addColumn<QString>("connectionString");
        QTest::newRow("server entry last") << "Provider=SQLOLEDB.1;Database=PATIENT_DATA;Server=DBHOST";
        QTest::newRow("empty") << "";
        QTest::newRow("short, no server") << "abc";
    }
    void serverNameWithoutSemicolonFails()
    {
        QFETCH(QString, connectionString);
        // QFAIL is reached only when no DbError is thrown.
        try {
            modRuvendo::ServerNameFromConnectionString(connectionString);
            QFAIL("no error raised");
        } catch (const DbError& e) {
            // Only the error number is checked, not its text.
            QCOMPARE(e.number(), err::InvalidArgument);
        }
    }

    void startsInOrderAndFillsTheContext()
    {
        QTemporaryDir dir;
        auto db = hospitalDatabase(dir);
        // Set to 30 before the run so the later check for 120 shows that Main overwrote the
        // timeout.
        db->setCommandTimeout(30);
        QCOMPARE(run(factories(db.get())), StartupResult::Running);

        // Read after the run because several expected entries embed the full connection string.
        const QString cs = db->connectionString();
        // All four components are created before any is configured, sign-on (ShowMain) comes
        // before hospital values reach the look-up, and the window is shown last.
        const QStringList expected {
            "create clsCurrentUser",
            "create clsCodeLookup",
            "create clsPatientFinder",
            "create clsBillingLink",
            "CurrentUser.ShowMain",
            "CodeLookup.MTS_Server=APPHOST",
            "CodeLookup.SearchMode=1",
            "CodeLookup.Initialize_Classes",
            "CodeLookup.Connection",
            "CodeLookup.CompanyName=ST. ORRIN GENERAL HOSPITAL",
            "CurrentUser.EmployeeCode",
            "PatientFinder.InitConnection(APPHOST, " + cs + ")",
            "PatientFinder.PatientClass",
            "PatientFinder.Admission",
            "BillingLink.InitConnection(" + cs + ")",
            "show frmMain",
        };
        QCOMPARE(log, expected);
        QVERIFY(MessageBox::history().isEmpty());

        QCOMPARE(db->commandTimeout(), 120);
        QCOMPARE(lookup->connection, db.get());
        // Derived from the embedded connection string, as in the "embedded" row of
        // serverName_data.
        QCOMPARE(modRuvendo::DatabaseServerName, QStringLiteral("(local)"));
        QCOMPARE(modRuvendo::HospitalName, QStringLiteral("ST. ORRIN GENERAL HOSPITAL"));
        QCOMPARE(modRuvendo::HospitalAddress, QStringLiteral("14 QUIRINO AVENUE"));
        // This is the GetDate() column of the hospital query, which returns the fixed clock set in
        // init.
        QCOMPARE(modRuvendo::ServerDate, QDateTime(QDate(2026, 3, 14), QTime(9, 30, 5)));
        QCOMPARE(modRuvendo::ApplicationServerName, QStringLiteral("APPHOST"));
        QCOMPARE(modRuvendo::AdditionalRate, 12.5);
        QCOMPARE(modRuvendo::EmployeeCode, QStringLiteral("E-0042"));
        QCOMPARE(modRuvendo::ConnectionString, cs);
        // The globals point at the finder's own members, not at copies.
        QCOMPARE(modRuvendo::PatientClass, &finder->patientClass);
        QCOMPARE(modRuvendo::Admission, &finder->admission);
        QCOMPARE(modRuvendo::CurrentUser, std::static_pointer_cast<ICurrentUser>(user));
    }

    // A bad hospital record: the start-up box shows the error and no window opens.
    void badHospitalRecordFails_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("column"); // named in the error text
        // The column is empty here, and contains("") is always true, so only the non-empty check
        // below tests this row.
        QTest::newRow("no row") << "DELETE FROM tbHospitalInfo"
                                << "";
        QTest::newRow("NULL AdditionalRate") << "UPDATE tbHospitalInfo SET AdditionalRate = NULL"
                                             << "AdditionalRate";
        QTest::newRow("AdditionalRate not a number") << "UPDATE tbHospitalInfo SET AdditionalRate = 'twelve'"
                                                     << "AdditionalRate";
        QTest::newRow("NULL Company") << "UPDATE tbHospitalInfo SET Company = NULL"
                                      << "Company";
        QTest::newRow("NULL MTSServerName") << "UPDATE tbHospitalInfo SET MTSServerName = NULL"
                                            << "MTSServerName";
    }
    void badHospitalRecordFails()
    {
        QFETCH(QString, change);
        QFETCH(QString, column);
        QTemporaryDir dir;
        auto db = hospitalDatabase(dir);
        // The bad change is applied after setup and before Main reads the record.
        db->exec(change);

        QCOMPARE(run(factories(db.get())), StartupResult::Failed);
        QCOMPARE(MessageBox::history().size(), 1);
        QVERIFY(!MessageBox::history().first().text.isEmpty());
        QVERIFY(MessageBox::history().first().text.contains(column));
        // Passing the box's own text makes this check only the title, icon, buttons and closed
        // window.
        expectStartupBox(MessageBox::history().first().text);
        // The failure comes before the components are configured.
        QVERIFY(!log.contains(QStringLiteral("CodeLookup.Initialize_Classes")));
    }

    // Values read before AdditionalRate stay in the globals after the failure; Main does not clear
    // them.
    void nullRateFailsAfterEarlierValuesWereRead()
    {
        QTemporaryDir dir;
        auto db = hospitalDatabase(dir);
        db->exec(QStringLiteral("UPDATE tbHospitalInfo SET AdditionalRate = NULL"));
        QCOMPARE(run(factories(db.get())), StartupResult::Failed);
        QCOMPARE(modRuvendo::HospitalName, QStringLiteral("ST. ORRIN GENERAL HOSPITAL"));
        QCOMPARE(modRuvendo::ApplicationServerName, QStringLiteral("APPHOST"));
    }

    void missingColumnFails()
    {
        FakeConnection c;
        // Every statement gets one row that lacks MTSServerName, so reading the record fails on
        // that column.
        c.answer = [](const Statement&) {
            return Recordset({ "Company", "Address1", "CurDate", "AdditionalRate" },
                { { "H", "A", QDateTime(QDate(2026, 1, 2), QTime(3, 4)), 1.0 } });
        };
        QCOMPARE(run(factories(&c)), StartupResult::Failed);
        // Only the hospital query was sent before the failure.
        QCOMPARE(c.sent, QStringList { "Select *, GetDate() as CurDate From Patient_Data..tbHospitalInfo" });
        QCOMPARE(MessageBox::history().size(), 1);
        QVERIFY(!windowShown);
    }

    void connectionStringWithoutSemicolonFails()
    {
        FakeConnection c;
        // The server entry comes last with no ";" after it, so the name cannot be cut out and Main
        // fails before any query.
        c.connection = QStringLiteral("Provider=SQLOLEDB.1;Database=PATIENT_DATA;Server=DBHOST");
        QCOMPARE(run(factories(&c)), StartupResult::Failed);
        QCOMPARE(MessageBox::history().size(), 1);
        QVERIFY(MessageBox::history().first().text.contains(QStringLiteral("Invalid procedure call or argument")));
        expectStartupBox(MessageBox::history().first().text);
        QVERIFY(c.sent.isEmpty()); // fails before the hospital record is read
    }

    void notSignedOn_data()
    {
        QTest::addColumn<QString>("pendingError");
        QTest::newRow("no error pending") << QString();
        QTest::newRow("login failed") << QStringLiteral("Login failed for user 'CLERK'.");
    }
    // The replacement factory logs no "create" entry; with connectOnShow off, sign-on leaves the
    // user unconnected and lastError becomes the box text, which is empty when no error is
    // pending.
    void notSignedOn()
    {
        QFETCH(QString, pendingError);
        FakeConnection c;
        ComponentFactories f = factories(&c);
        f.currentUser = [this, pendingError] {
            user = std::make_shared<FakeCurrentUser>(log, connection);
            user->connectOnShow = false;
            user->lastError = pendingError;
            return user;
        };
        QCOMPARE(run(f), StartupResult::NotSignedOn);
        expectStartupBox(pendingError);
        // Nothing is queried and no hospital value is filled without a sign-on.
        QVERIFY(c.sent.isEmpty());
        QVERIFY(modRuvendo::HospitalName.isEmpty());
    }

    // A finder that reports not ready ends start-up as FinderRefused with no box, before
    // PatientClass is read or the billing link is connected.
    void patientFinderRefusalEndsSilently()
    {
        QTemporaryDir dir;
        auto db = hospitalDatabase(dir);
        ComponentFactories f = factories(db.get());
        f.patientFinder = [this] {
            finder = std::make_shared<FakePatientFinder>(log);
            finder->ready = false;
            return finder;
        };
        QCOMPARE(run(f), StartupResult::FinderRefused);
        QVERIFY(MessageBox::history().isEmpty());
        QVERIFY(!windowShown);
        // The billing entry carries the connection string, so the joined log is searched for the
        // prefix.
        QVERIFY(!log.join('\n').contains(QStringLiteral("BillingLink.InitConnection")));
        QVERIFY(!log.contains(QStringLiteral("PatientFinder.PatientClass")));
    }

    // The program's own components behind a signed-on user: the look-up reads the shared
    // connection and PatientClass runs statement texts on it.
    void realComponentsServeTheProgram()
    {
        QTemporaryDir dir;
        auto db = hospitalDatabase(dir);
        ComponentFactories f = realComponents();
        f.currentUser = [this, &db] {
            user = std::make_shared<FakeCurrentUser>(log, db.get());
            return user;
        };
        QCOMPARE(run(f), StartupResult::Running);
        QVERIFY(modRuvendo::PatientClass && modRuvendo::Admission);

        Recordset rs = modRuvendo::PatientClass->ExecuteCommand(
            QStringLiteral("Select *, GetDate() as CurDate From Patient_Data..tbHospitalInfo"));
        QCOMPARE(rs.text(QStringLiteral("Company")), QStringLiteral("ST. ORRIN GENERAL HOSPITAL"));
        // A statement that changes the schema is refused with a DbError.
        QVERIFY_THROWS_EXCEPTION(
            DbError, modRuvendo::PatientClass->ExecuteCommand(QStringLiteral("DROP TABLE tbMaster")));

        // INSERT OR REPLACE gives the table a known row whether or not the code already exists.
        db->exec(QStringLiteral("INSERT OR REPLACE INTO tbReligions VALUES ('ZZ', 'Test Faith')"));
        // The lower-case "zz" finds the code stored as "ZZ".
        QVERIFY(modRuvendo::CodeLookup->SearchListing(QStringLiteral("zz"), ICodeLookup::Religion));
        QCOMPARE(modRuvendo::CodeLookup->ReligionRecord().Religion, QStringLiteral("Test Faith"));
    }

    // A factory that throws stops Main before sign-on, and the exception text becomes the box
    // text.
    void componentThatCannotBeCreatedFails()
    {
        FakeConnection c;
        ComponentFactories f = factories(&c);
        f.patientFinder = []() -> std::shared_ptr<IPatientFinder> {
            throw DbError(429, QStringLiteral("ActiveX component can't create object"));
        };
        QCOMPARE(run(f), StartupResult::Failed);
        expectStartupBox(QStringLiteral("ActiveX component can't create object"));
        QVERIFY(!log.contains(QStringLiteral("CurrentUser.ShowMain")));
    }
};

// Q_OBJECT sits in this .cpp file, so the generated moc file must be included after the class.
KINMORA_APP_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
