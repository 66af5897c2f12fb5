// Registering a patient without the window: the required fields, the exact statements, the
// duplicate check and the registration as one transaction (also across two connections), the
// number reported, and the near-duplicate search with its sound keys.
#include "db/HospitalFixture.h"

#include "data/hospital/PostgresSetup.h"
#include "data/hospital/TrainingData.h"
#include "data/rules/NameSound.h"
#include "registration/PatientRegistration.h"

#include <atomic>
#include <thread>

using namespace kinmora;
using namespace kinmora::test;
using namespace kinmora::registration;

namespace {

// Builds a patient from the four given values; every other field is fixed, so the expected
// statement texts below change only with the names and the birth date.
NewPatient patient(const QString& last, const QString& first, const QString& middle, const QString& birth)
{
    NewPatient p;
    p.lastName = last;
    p.firstName = first;
    p.middleName = middle;
    p.birthDate = birth;
    p.age = QStringLiteral("");
    p.gender = QStringLiteral("F");
    p.civilStatusCode = QStringLiteral("2");
    p.birthPlace = QStringLiteral("MALOLOS");
    p.telephone = QStringLiteral("0917-555-0101");
    p.houseStreet = QStringLiteral("7 MABINI ST.");
    p.barangay = QStringLiteral("BRGY. MALINTA");
    p.zipCode = QStringLiteral("1600");
    p.occupation = QStringLiteral("TEACHER");
    p.nationalityCode = QStringLiteral("FIL");
    p.religionCode = QStringLiteral("RC");
    p.contactName = QStringLiteral("DELA CRUZ, JUAN");
    p.contactAddress = QStringLiteral("7 MABINI ST.");
    p.contactTelephone = QStringLiteral("0917-555-0102");
    p.contactRelation = QStringLiteral("HUSBAND");
    return p;
}

// The hospital database behind a connection that behaves like other servers: a registration
// that fails after the database has run it (a lost connection, a server error), or a server whose
// registration procedure returns no row and that has no near-duplicate search.
class OtherServer : public Connection
{
public:
    // RegistrationFails throws after the wrapped database has already run the registration, so
    // only a rollback can remove the new row. QuietServer drops the registration's result rows and
    // has no near-duplicate search.
    enum Behaviour { RegistrationFails, QuietServer };
    OtherServer(Connection& db, Behaviour behaviour)
        : m_db(db)
        , m_behaviour(behaviour)
    {
    }
    // Routes through open so the same faults hit statements run without a result.
    void execute(const Statement& s) override { open(s); }
    Recordset open(const Statement& s) override
    {
        // Checked before forwarding, so the search never reaches the database.
        if (m_behaviour == QuietServer && s.name() == QLatin1String("sp_Card_SearchNearDuplicates"))
            throw DbError(err::NoSuchProcedure, QStringLiteral("Could not find stored procedure '%1'.").arg(s.name()));
        // The statement runs on the real database first; the fault comes afterwards, while the new
        // row exists inside the open transaction.
        Recordset r = m_db.open(s);
        if (s.name() == QLatin1String("sp_Card_RegisterNewHospNum")) {
            if (m_behaviour == RegistrationFails)
                throw DbError(1205, QStringLiteral("Transaction was deadlocked"));
            // An empty recordset with no columns, which forces the registration to look the number
            // up by the names.
            return Recordset(QStringList(), {});
        }
        return r;
    }
    using Connection::execute;
    using Connection::open;
    // Transactions pass through, so a rollback reaches the real database and db->inTransaction()
    // reflects it.
    void beginTrans() override { m_db.beginTrans(); }
    void commitTrans() override { m_db.commitTrans(); }
    void rollbackTrans() override { m_db.rollbackTrans(); }
    QString connectionString() const override { return m_db.connectionString(); }

private:
    // Held by reference: the wrapped connection must outlive this object.
    Connection& m_db;
    Behaviour m_behaviour;
};

using PatientRegistration = HospitalDb;

} // namespace

// Messages come in a fixed order (name, zip, nationality, religion, civil status), joined by CRLF.
// A value of only blanks counts as missing, and a complete entry gives an empty string.
TEST(RegistrationEntries, MissingEntriesInTheWindowsOrder)
{
    struct Case
    {
        const char *last, *first, *zip, *nationality, *religion, *civil;
        const char* message;
    };
    const Case cases[] = {
        { "", "", "", "", "", "",
            "Patient Name is invalid.\r\nZip Code is required.\r\nNationality is required.\r\nReligion is required.\r\n"
            "Civil Status is required." },
        { "CRUZ", "ANA", "1600", "FIL", "RC", "", "Civil Status is required." },
        { "CRUZ", "  ", "1600", "FIL", "RC", "Single", "Patient Name is invalid." },
        { " ", "ANA", " ", "FIL", "RC", "Single", "Patient Name is invalid.\r\nZip Code is required." },
        { "CRUZ", "ANA", "1600", "", "", "Child", "Nationality is required.\r\nReligion is required." },
        { "CRUZ", "ANA", "1600", "FIL", "RC", "Married", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(missingEntries(c.last, c.first, c.zip, c.nationality, c.religion, c.civil).toStdString(), c.message);
    }
    // The six statuses map by position to "0".."5". An empty status and a lower-case "single" both
    // give an empty code, so the match is case-sensitive.
    const char* statuses[] = { "Child", "Single", "Married", "Widow", "Separated", "Divorced", "", "single" };
    const char* codes[] = { "0", "1", "2", "3", "4", "5", "", "" };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(civilStatusCode(statuses[i]).toStdString(), codes[i]);
}

// The statements as the server receives them: names untrimmed, no birth date as "  /  /    ".
TEST(RegistrationStatements, ExactTexts)
{
    // The trailing blank in the last name, the single-blank middle name and the blank date mask
    // all reach the statements unchanged; nothing is trimmed before the server sees it.
    NewPatient p = patient("VILLANUEVA ", "MA. LUISA", " ", "  /  /    ");
    EXPECT_EQ(duplicateCheck(p).toText().toStdString(),
        "PATIENT_DATA..sp_Card_CheckExistHospNum 'VILLANUEVA ', 'MA. LUISA', ' ', '  /  /    '");
    EXPECT_EQ(registerStatement(p).toText().toStdString(),
        "PATIENT_DATA..sp_Card_RegisterNewHospNum '', 'VILLANUEVA ', 'MA. LUISA', ' ', '7 MABINI ST.', "
        "'BRGY. MALINTA', '1600', 'F', '  /  /    ', '2', 'TEACHER', '', '0917-555-0101', 'MALOLOS', 'FIL', 'RC', "
        "'DELA CRUZ, JUAN', '7 MABINI ST.', '0917-555-0102', 'HUSBAND'");
    // Twenty arguments, in the order the text above shows.
    EXPECT_EQ(registerStatement(p).arguments().size(), 20);
    EXPECT_EQ(nearDuplicatesStatement(p).toText().toStdString(),
        "PATIENT_DATA..sp_Card_SearchNearDuplicates 'VILLANUEVA ', 'MA. LUISA', ' ', '  /  /    '");
    // The name is last + ", " + first + " " + middle. Traced: "VILLANUEVA " + ", " + "MA. LUISA" +
    // " " + " " + " (" gives the three blanks before the parenthesis.
    EXPECT_EQ(alreadyRegisteredMessage(p, "1000007").toStdString(),
        "VILLANUEVA , MA. LUISA   (  /  /    ) with Hospital Number 1000007 is already registered.");
    EXPECT_EQ(
        registeredMessage(p, "1000008").toStdString(), "VILLANUEVA , MA. LUISA   (1000008) registered successfully.");
    // With an empty number the parenthesised part is left out entirely. The three blanks before
    // "registered" still come from the blank middle name.
    EXPECT_EQ(registeredMessage(p, "").toStdString(), "VILLANUEVA , MA. LUISA   registered successfully.");
}

// The existing patient shares all three names but not the birth date, so the duplicate check lets
// the registration through. The expected 1000001 is the next value after the sequence's starting
// 1000000 (see the failing test below).
TEST_F(PatientRegistration, RegistersOnceAndReportsTheNumberTheProcedureReturns)
{
    // Another patient with the same three names: the select by names would report his number.
    addPatient("0999999", "SANTOS", "ANA", "REYES", "1970-01-01");
    const NewPatient p = patient("SANTOS", "ANA", "REYES", "03/15/1990");
    const Outcome first = registerPatient(*db, p);
    EXPECT_TRUE(first.registered);
    EXPECT_EQ(first.hospNum.toStdString(), "1000001");
    // The transaction is closed after a successful registration and after a refused one.
    EXPECT_FALSE(db->inTransaction());

    // The second call is caught by the duplicate check: not registered, yet it reports the number
    // already given.
    const Outcome again = registerPatient(*db, p);
    EXPECT_FALSE(again.registered);
    EXPECT_EQ(again.hospNum.toStdString(), "1000001");
    EXPECT_FALSE(db->inTransaction());
    // Two rows: the older patient plus one new one, so the repeated call inserted nothing.
    EXPECT_EQ(db->query("SELECT COUNT(*) FROM tbMaster WHERE LastName = 'SANTOS'").rows().first().first().toInt(), 2);

    // Found at once by the master patient search.
    const Recordset found = db->open(
        Statement::call("PATIENT_DATA..sp_Card_MasterSearch").text("SANTOS").text("ANA").text("").text("").text("0"));
    // Sorted because only membership is checked, not the search's order.
    QStringList numbers = column(found, "HospNum");
    numbers.sort();
    EXPECT_EQ(numbers, QStringList({ "0999999", "1000001" }));
}

// A server procedure that returns no row: the select by names finds the number, trailing blanks and
// a blank middle name included; none found gives an empty number.
TEST_F(PatientRegistration, WithoutAReturnedRowTheNumberComesFromTheNames)
{
    OtherServer server(*db, OtherServer::QuietServer);
    const Outcome o = registerPatient(server, patient("VILLANUEVA ", "LUZ", " ", "  /  /    "));
    EXPECT_TRUE(o.registered);
    EXPECT_EQ(o.hospNum.toStdString(), "1000001");
    // The row reads back without the trailing blank and with an empty middle name, yet the lookup
    // by the typed names still found its number.
    EXPECT_EQ(column(db->query("SELECT LastName || '|' || MiddleName AS n FROM tbMaster"), "n"),
        QStringList({ "VILLANUEVA|" }));
    // A missing search procedure yields a closed recordset rather than an error.
    EXPECT_EQ(findNearDuplicates(server, patient("VILLANUEVA", "LUZ", "", "")).isOpen(), false);
}

TEST_F(PatientRegistration, AFailingRegistrationLeavesNoPatientBehind)
{
    OtherServer failing(*db, OtherServer::RegistrationFails);
    // The deadlock error number escapes registerPatient unchanged.
    EXPECT_EQ(errorNumberOf([&] { registerPatient(failing, patient("REYES", "JOSE", "", "01/02/1960")); }), 1205);
    EXPECT_FALSE(db->inTransaction());
    // Neither the row nor the number survives: the sequence is still at 1000000, so taking a
    // number is part of the same transaction.
    EXPECT_EQ(db->query("SELECT COUNT(*) FROM tbMaster").rows().first().first().toInt(), 0);
    EXPECT_EQ(
        db->query("SELECT LastValue FROM tbSequences WHERE Name = 'HospNum'").rows().first().first().toInt(), 1000000);
}

// Two clerks registering the same person at the same moment, each on his own connection: one
// patient, and one "already registered".
TEST_F(PatientRegistration, TwoClerksAtOnceMakeOnePatient)
{
    // Drops the fixture's connection, so during the rounds only the two clerk connections use the
    // database.
    db.reset();
    for (int round = 0; round < 5; ++round) {
        // A new first name each round, so a round never meets the patient of an earlier one.
        const NewPatient p = patient("GARCIA", QStringLiteral("ROUND%1").arg(round), "", "07/04/1985");
        Outcome outcomes[2];
        std::atomic<int> ready { 0 };
        std::atomic<int> failures { 0 };
        std::thread clerks[2];
        for (int c = 0; c < 2; ++c) {
            clerks[c] = std::thread([&, c] {
                try {
                    auto mine = secondConnection();
                    // Busy-waits until both connections are open, so the two registrations start
                    // together.
                    ++ready;
                    while (ready.load() < 2) { }
                    outcomes[c] = registerPatient(*mine, p);
                } catch (const DbError&) {
                    ++failures;
                }
            });
        }
        for (std::thread& t : clerks)
            t.join();
        ASSERT_EQ(failures.load(), 0);
        // Exactly one of the two registered.
        EXPECT_NE(outcomes[0].registered, outcomes[1].registered);
        // The losing clerk reports the winner's number.
        EXPECT_EQ(outcomes[0].hospNum, outcomes[1].hospNum);
    }
    // A fresh connection, because the fixture's own was dropped above.
    db = secondConnection();
    // Five rounds give five patients, one each.
    EXPECT_EQ(db->query("SELECT COUNT(*) FROM tbMaster").rows().first().first().toInt(), 5);
}

TEST(NameSound, SpellingsOfOneNameShareAKey)
{
    const char* const same[][2] = {
        { "DELA CRUZ", "DELACRUZ" },
        { "DELA CRUZ", "DE LA CRUZ" },
        { "DELA CRUZ", "DELA CRUS" },
        { "JOHN", "JON" },
        { "GONZALES", "GONZALEZ" },
        { "CRISTINA", "KRISTINA" },
        { "VILLANUEVA", "BILLANUEBA" },
        { "VILLANUEVA", "VILANUEVA" },
        { "JOSEPHINE", "JOSEFINE" },
        { "O'BRIEN", "OBRIEN" },
        { "CECILIA", "SESILIA" },
        { "ENRIQUE", "ENRIKE" },
        { "PEÑA", "PENA" },
        { "HELENA", "ELENA" },
        { "dela cruz", "DELA CRUZ" },
        { "MARIA", "MARYA" },
        { "STO. DOMINGO", "STO DOMINGO" },
    };
    for (const auto& pair : same)
        EXPECT_EQ(rules::nameSoundKey(QString::fromUtf8(pair[0])), rules::nameSoundKey(QString::fromUtf8(pair[1])))
            << pair[0] << " / " << pair[1];
    const char* const different[][2] = {
        { "GARCIA", "CRUZ" },
        { "SANTOS", "REYES" },
        { "JUAN", "JOSE" },
        { "MARIA", "MARIO LUIS" },
        { "DELA CRUZ", "DE LEON" },
        { "BAUTISTA", "PADILLA" },
        { "CRUZ", "CORTEZ" },
    };
    for (const auto& pair : different)
        EXPECT_NE(rules::nameSoundKey(QString::fromUtf8(pair[0])), rules::nameSoundKey(QString::fromUtf8(pair[1])))
            << pair[0] << " / " << pair[1];
    // One key pinned exactly, so any change to the sound rules shows here.
    EXPECT_EQ(rules::nameSoundKey("DELA CRUZ").toStdString(), "TALAKRAS");
    // A name made only of blanks and punctuation gives an empty key.
    EXPECT_EQ(rules::nameSoundKey(" '.-").toStdString(), "");
}

TEST(NameSound, BirthDatesTypedTwice)
{
    const QDate b(1985, 7, 4);
    // Close means equal, day and month swapped, or a single digit different. Two unknown dates
    // count as close; one known and one unknown do not.
    EXPECT_TRUE(rules::birthDatesClose(b, b));
    EXPECT_TRUE(rules::birthDatesClose(b, QDate(1985, 4, 7))); // day and month swapped
    EXPECT_TRUE(rules::birthDatesClose(b, QDate(1986, 7, 4))); // one digit of the year
    EXPECT_TRUE(rules::birthDatesClose(b, QDate(1985, 7, 14))); // one digit of the day
    // 04 against 31 differs in both digits of the day.
    EXPECT_FALSE(rules::birthDatesClose(b, QDate(1985, 7, 31)));
    // Swapping two digits of the year changes two digits, so it is not close.
    EXPECT_FALSE(rules::birthDatesClose(b, QDate(1958, 7, 4)));
    EXPECT_FALSE(rules::birthDatesClose(b, QDate()));
    EXPECT_TRUE(rules::birthDatesClose(QDate(), QDate()));
}

// The search the window asks before it registers: spelling variants and typing slips that must be
// found, and different people who must not.
TEST_F(PatientRegistration, NearDuplicateSearch)
{
    // The 0100004 and 0100005 rows differ from 0100001 only in the first or the last name, so a
    // match on sound alone must not pull them in.
    addPatient("0100001", "DELA CRUZ", "JUAN", "SANTOS", "1980-05-17");
    addPatient("0100002", "GONZALEZ", "MA. CRISTINA", "LIM", "1992-11-03");
    addPatient("0100003", "O'BRIEN", "JOHN", "", "");
    addPatient("0100004", "DELA CRUZ", "JUANA", "SANTOS", "1980-05-17");
    addPatient("0100005", "GARCIA", "JUAN", "SANTOS", "1980-05-17");
    addPatient("0100006", "REYES", "PEDRO", "", "1975-02-28");
    struct Case
    {
        const char *last, *first, *middle, *birth;
        QStringList found;
    };
    // Same three names match at any date. Otherwise the names must sound alike and the dates must
    // be close. A date that is not month/day/year, such as 17/05/1980, counts as no date; a blank
    // typed date matches only a blank stored one.
    const Case cases[] = {
        { "DELACRUZ", "JUAN", "", "05/17/1980", { "0100001" } },
        { "DE LA CRUZ ", "JUAN", "S", "17/05/1980", {} }, // no date: nothing close
        { "DELA CRUS", "JUAN", "", "05/17/1980", { "0100001" } },
        { "DELA CRUZ", "JUAN", "", "17/05/1980", {} },
        { "DELA CRUZ", "JUAN", "", "  /  /    ", {} },
        { "DELA CRUZ", "JUAN", "", "05/18/1980", { "0100001" } }, // one digit off
        { "DELA CRUZ", "JUAN", "", "05/17/1981", { "0100001" } },
        { "DELA CRUZ", "JUAN", "", "05/27/1980", { "0100001" } },
        { "DELA CRUZ", "JUAN", "", "05/17/1990", { "0100001" } },
        { "DELA CRUZ", "JUAN", "", "05/28/1980", {} }, // two digits off
        { "DELA CRUZ", "JUAN", "SANTOS", "01/01/2001", { "0100001" } }, // same names, any date
        { "GONZALES", "MA. KRISTINA", "", "03/11/1992", { "0100002" } }, // day and month swapped
        { "GONZALES", "MA. KRISTINA", "", "11/03/1992", { "0100002" } },
        { "OBRIEN", "JON", "", "  /  /    ", { "0100003" } }, // unknown birth date on both sides
        { "OBRIEN", "JON", "", "01/01/1970", {} },
        { "REYES", "PEDRO", "", "28/02/1975", { "0100006" } }, // no date typed, same names
        { "REYES", "PEDRO", "", "02/28/1975", { "0100006" } },
        { "SANTOS", "JUAN", "", "05/17/1980", {} }, // other people
        { "DELA CRUZ", "PEDRO", "", "05/17/1980", {} },
        { "", "", "", "  /  /    ", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.last) + " / " + c.first + " / " + c.birth);
        const Recordset r = findNearDuplicates(*db, patient(c.last, c.first, c.middle, c.birth));
        EXPECT_EQ(column(r, "HospNum"), c.found);
    }
    // What the warning shows of a match.
    const Recordset r = findNearDuplicates(*db, patient("DELACRUZ", "JUAN", "", "05/17/1980"));
    // The warning's row carries the birth date as month/day/year, the address as one column and
    // the middle name.
    ASSERT_EQ(r.recordCount(), 1);
    EXPECT_EQ(r.text("BirthDate").toStdString(), "05/17/1980");
    EXPECT_EQ(r.text("Address").toStdString(), "12 RIZAL ST., BRGY. SAN ROQUE, PASIG CITY");
    EXPECT_EQ(r.text("MiddleName").toStdString(), "SANTOS");
}

// The training file holds a few patients registered twice on purpose; the check finds each pair.
TEST_F(PatientRegistration, TrainingDataHoldNearDuplicatesTheCheckFinds)
{
    // With a server, the training data goes in through the Postgres path; otherwise it is
    // generated. Both get the same arguments, so the twins land on the same numbers.
    if (db->server())
        addPostgresTrainingData(*db->server(), 600, 7, dir.path());
    else
        generateTrainingData(*db, 600, 7);
    // Each twin's first registration is the number just before it. The search uses the twin's last
    // and first names and birth date, with a blank middle name.
    for (const char* twin : { "1000008", "1000258", "1000508" }) {
        SCOPED_TRACE(twin);
        const Recordset t = db->open(Statement::call("PATIENT_DATA..sp_Card_SearchInformation").text(twin));
        const Recordset found
            = findNearDuplicates(*db, patient(t.text("LastName"), t.text("FirstName"), "", t.text("BirthDate")));
        const QStringList numbers = column(found, "HospNum");
        // The earlier number must be among the matches; other matches are allowed.
        EXPECT_TRUE(numbers.contains(QString::number(QString(twin).toInt() - 1))) << numbers.join(' ').toStdString();
    }
}
