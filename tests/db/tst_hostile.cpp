// Hostile texts through every procedure that takes a text: each call either runs or fails with
// one of the program's numbered errors, nothing crashes, nothing reaches the engine's raw error,
// and the database stays whole.
#include "HospitalFixture.h"

#include "data/ProcedureCatalog.h"
#include "data/StatementParser.h"

#include <QSet>
#include <cstdio>

using namespace kinmora;
using kinmora::test::errorNumberOf;

namespace {

QStringList hostileTexts()
{
    QStringList t = {
        QStringLiteral("'; DROP TABLE tbMaster; --"),
        QStringLiteral("' OR '1'='1"),
        QStringLiteral("O'NEIL"),
        QStringLiteral("''''''"),
        QStringLiteral("\\'); DELETE FROM tbMembers; --"),
        QStringLiteral("1; EXEC xp_cmdshell 'dir'"),
        QStringLiteral("%_%[a-z]*?"),
        QStringLiteral("%s%s%s%n%x"),
        QStringLiteral("@HospNum"),
        QStringLiteral("?1"),
        QStringLiteral("NULL"),
        QStringLiteral("-9223372036854775809"),
        QStringLiteral("99999999999999999999999"),
        QStringLiteral("02/30/2020"),
        QStringLiteral("13/45/99999"),
        QStringLiteral("   "),
        QString(),
        QStringLiteral("\x1b[2J\x1b]0;owned\x07"),
        QStringLiteral("A\nB\rC\tD"),
        QString(QChar(0)) + QStringLiteral("NUL"),
        QString(QChar(0x202E)) + QStringLiteral("GNP.EXE") + QChar(0x2066),
        QStringLiteral("PE\u00d1A \u4e2d\u6587 \U0001F600"),
        QString(QChar(0xD800)), // a lone surrogate
        QString(300, QChar('W')),
        QString(24000, QChar('X')),
        QString(30000, QChar('\'')),
    };
    return t;
}

class Hostile : public kinmora::test::HospitalDb
{
};

} // namespace

TEST_F(Hostile, EveryTextTakingCallHoldsAgainstHostileTexts)
{
    addPatient("0001", "CRUZ", "ANA", "");
    db->exec(
        "INSERT INTO tbMembers (HospNum, MembershipType, Active, Registered, RegisteredBy) VALUES ('0001', 'P', 1, "
        "'2026-01-05 09:00:00', 'E-001')");
    const ProcedureCatalog& catalog = ProcedureCatalog::builtIn();
    // The numbers a hostile value may earn: the program's own checks and the server's
    // conversion, constraint and argument errors. Never the engine's raw error (50002).
    const QSet<int> expected = { err::ConversionFailed, err::DateConversion, err::DuplicateKey, err::MissingParameter,
        err::RequiredNames, err::InvalidBirthDate, err::NotAMember, err::InvalidStatus, err::NotInMasterFile,
        err::InvalidMembershipType, err::InvalidMedicalHistory, err::InvalidReason, err::MissingPrimary,
        err::InvalidMemberKind, err::InvalidActiveFlag, err::InvalidCategory };
    int calls = 0;
    for (const QString& name : catalog.names()) {
        const Procedure* p = catalog.find(name);
        for (const QString& hostile : hostileTexts()) {
            for (int at = 0; at < p->parameters.size(); ++at) {
                Statement s
                    = Statement::call((p->database == "inventory" ? "Inventory.dbo." : "PATIENT_DATA..") + p->name);
                for (int i = 0; i < p->parameters.size(); ++i)
                    s.text(i == at ? hostile : QStringLiteral("0001"));
                const int error = errorNumberOf([&] { db->open(s); });
                ++calls;
                EXPECT_TRUE(error == 0 || expected.contains(error))
                    << p->name.toStdString() << " parameter " << at << " error " << error << " for "
                    << hostile.left(40).toStdString();
                // The text the statement renders reads back as the same call.
                EXPECT_EQ(StatementParser::parse(s.toText()).values(), s.values()) << p->name.toStdString();
            }
        }
    }
    EXPECT_GT(calls, 1000);
    std::printf("%lld hostile texts, %d calls through %lld procedures: all held\n", qlonglong(hostileTexts().size()),
        calls, qlonglong(catalog.names().size()));
    if (db->embedded())
        EXPECT_EQ(db->embedded()->integrityCheck(), "");
    // The tables the texts tried to drop or empty are all there.
    EXPECT_GE(db->query("SELECT COUNT(*) FROM tbMaster WHERE HospNum = '0001'").field(0).toInt(), 1);
    EXPECT_EQ(db->query("SELECT COUNT(*) FROM tbMembers WHERE HospNum = '0001'").field(0).toInt(), 1);

    // What a registration stores is the text as typed, control characters taken out.
    for (const QString& hostile : hostileTexts()) {
        const QString last
            = Statement::withoutControlCharacters(hostile).trimmed().isEmpty() ? QStringLiteral("X") : hostile;
        Recordset r;
        const int error = errorNumberOf([&] {
            r = db->open(Statement::call("PATIENT_DATA..sp_Card_RegisterNewHospNum").text("").text(last).text("ANA"));
        });
        ASSERT_EQ(error, 0) << hostile.left(40).toStdString();
        const Recordset stored = db->query("SELECT LastName FROM tbMaster WHERE HospNum = ?1", { r.text("HospNum") });
        EXPECT_EQ(stored.text("LastName"), Statement::withoutControlCharacters(last).trimmed())
            << hostile.left(40).toStdString();
    }
}
