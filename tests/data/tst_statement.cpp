/*
 * Tests that Statement renders exactly the texts the program sends and that StatementParser reads
 * any such text back to the same call or plain statement. A Statement is built by chaining
 * argument calls onto a factory, toText renders it, and parse turns text back into a Statement
 * whose values and text are compared. errorNumberOf gives the number of the error a call raised,
 * or 0 when it raised none.
 */
#include "common/ErrorNumber.h"
#include "data/DbError.h"
#include "data/Statement.h"
#include "data/StatementParser.h"

#include <gtest/gtest.h>
#include <random>

using namespace kinmora;

using kinmora::test::errorNumberOf;

TEST(Statement, RendersTheTextsTheProgramSends)
{
    struct Case
    {
        Statement statement;
        const char* text;
    };
    // The second argument of text is the separator written before the value, ", " by default:
    // text("JUAN", ",") gives ",'JUAN'" while the final text("1") gives ", '1'". Apostrophes in a
    // value are doubled, so O'BRIEN is sent as 'O''BRIEN'.
    const Case cases[] = {
        { Statement::call("PATIENT_DATA..sp_Card_MasterSearch")
                .text("DELA CRUZ")
                .text("JUAN", ",")
                .text("", ",")
                .text("", ",")
                .text("1"),
            "PATIENT_DATA..sp_Card_MasterSearch 'DELA CRUZ','JUAN','','', '1'" },
        { Statement::call("PATIENT_DATA..sp_Card_CheckQualifiedExtension").text("123").number("3").text("456"),
            "PATIENT_DATA..sp_Card_CheckQualifiedExtension '123', 3, '456'" },
        { Statement::call("PATIENT_DATA..sp_Card_InsertAllQualified"), "PATIENT_DATA..sp_Card_InsertAllQualified" },
        { Statement::call("Patient_Data..sp_Adm_ValidateLastName").text("O'BRIEN"),
            "Patient_Data..sp_Adm_ValidateLastName 'O''BRIEN'" },
        { Statement::cardNumber("00123"),
            "Select ISNULL(CardNumber, '') AS CardNumber from PATIENT_DATA..tbMaster where HospNum = '00123'" },
        { Statement::giveCardNumber("00123"),
            "UPDATE PATIENT_DATA..tbMaster SET CardNumber = HospNum WHERE HospNum = '00123'" },
        { Statement::idNumber("00123"), "select patient_data.dbo.fn_GetIDNum ('00123') as idnum" },
        { Statement::hospitalInfo(), "Select *, GetDate() as CurDate From Patient_Data..tbHospitalInfo" },
        { Statement::hospNumByNames("SANTOS", "ANA", "O'NEIL"),
            "Select HospNum from PATIENT_DATA..tbMaster Where LastName = 'SANTOS' And FirstName = 'ANA' And "
            "MiddleName = 'O''NEIL'" },
    };
    // Each case is checked twice: the rendered text must match exactly, and parsing that text must
    // give an equal Statement.
    for (const Case& c : cases) {
        EXPECT_EQ(c.statement.toText().toStdString(), c.text);
        // Whatever the program writes, it reads back to the same call.
        EXPECT_EQ(StatementParser::parse(c.statement.toText()), c.statement) << c.text;
    }
}

TEST(Statement, RefusesWhatIsNotAWholeNumberWhereTheValueStandsBare)
{
    // Each value is refused: appended SQL, a fraction, a letter, a leading space, an empty value,
    // and twenty digits, which is past the range of a 64-bit integer.
    for (const char* bad : { "1; DROP TABLE tbMaster", "1.5", "x", " 1", "", "99999999999999999999" })
        EXPECT_EQ(errorNumberOf([&] { Statement::call("PATIENT_DATA..sp_X").number(bad); }), err::ConversionFailed)
            << bad;
    EXPECT_EQ(Statement::call("PATIENT_DATA..sp_X").number("-12").toText(), "PATIENT_DATA..sp_X -12");
    // With true as its third argument, an empty number is accepted and renders only its separator,
    // leaving "'H', ".
    EXPECT_EQ(
        Statement::call("PATIENT_DATA..sp_X").text("H").number("", ", ", true).toText(), "PATIENT_DATA..sp_X 'H', ");
    // The procedure name is checked when the call is made, so a name carrying a second statement
    // is refused before any argument is added.
    EXPECT_EQ(errorNumberOf([] { Statement::call("sp_X; DROP"); }), err::SyntaxError);
}

TEST(StatementParser, ReadsEveryFormOfCall)
{
    // A three-part name splits into database, owner and name with its letter case kept. A doubled
    // apostrophe reads as one, a gap between commas is an Empty argument, a comma inside quotes
    // stays in the value, and a trailing semicolon and spaces are allowed.
    const Statement s = StatementParser::parse("  patient_data.DBO.Sp_Card_X   'a''b' ,12,  , 'c, d' ;  ");
    EXPECT_EQ(s.database(), "patient_data");
    EXPECT_EQ(s.owner(), "DBO");
    EXPECT_EQ(s.name(), "Sp_Card_X");
    ASSERT_EQ(s.arguments().size(), 4);
    EXPECT_EQ(s.arguments()[0].value, "a'b");
    EXPECT_EQ(s.arguments()[1].kind, Argument::Kind::Number);
    EXPECT_EQ(s.arguments()[2].kind, Argument::Kind::Empty);
    EXPECT_EQ(s.arguments()[3].value, "c, d");

    const Statement inv = StatementParser::parse("Inventory.dbo.Drug_AddStockCard 'CS','H'");
    EXPECT_EQ(inv.database(), "Inventory");
    EXPECT_EQ(inv.values(), QStringList({ "CS", "H" }));

    // The plain statements in other letter cases and spacing.
    const Statement q = StatementParser::parse(
        "select  isnull(CARDNUMBER,'') as cardnumber FROM patient_data..TBMASTER WHERE hospnum='7'");
    // A plain statement is recognised by its words, not by their case or spacing, and its quoted
    // value is taken out.
    EXPECT_EQ(q.query(), Statement::Query::CardNumber);
    EXPECT_EQ(q.values(), QStringList({ "7" }));
}

TEST(StatementParser, AnApostropheLadenArgumentStaysOneValue)
{
    // A name pasted with quotes cannot end the literal and add statements.
    const QString name = "X'; DELETE FROM tbMaster; --";
    const Statement built = Statement::call("Patient_Data..sp_Adm_ValidateLastName").text(name);
    const Statement read = StatementParser::parse(built.toText());
    ASSERT_EQ(read.arguments().size(), 1);
    EXPECT_EQ(read.arguments()[0].value, name);
}

TEST(StatementParser, RefusesMalformedTextsWithNumberedErrors)
{
    struct Case
    {
        const char* text;
        int number;
    };
    // An unclosed quote has its own number rather than SyntaxError; an out-of-range number is a
    // ConversionFailed, not a syntax error.
    const Case cases[] = {
        { "", err::SyntaxError },
        { "PATIENT_DATA..sp_X 'a' 'b'", err::SyntaxError },
        { "PATIENT_DATA..sp_X 'a", 105 },
        { "PATIENT_DATA..sp_X a", err::SyntaxError },
        { "select * from tbMaster", err::SyntaxError },
        { "DELETE FROM tbMaster", err::SyntaxError },
        { "PATIENT_DATA..sp_X 'a'; DROP TABLE tbMaster", err::SyntaxError },
        { "a.b.c.d 'x'", err::SyntaxError },
        { "PATIENT_DATA..sp_X -", err::SyntaxError },
        { "PATIENT_DATA..sp_X 'a', 99999999999999999999", err::ConversionFailed },
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorNumberOf([&] { StatementParser::parse(c.text); }), c.number) << c.text;
}

TEST(StatementParser, EveryRenderedTextParsesBackWhateverItsLength)
{
    // Values of every length up to well past a hundred thousand characters, with and without
    // apostrophes, in a call and in each plain statement: the text the renderer gives is read
    // back as the same statement.
    std::mt19937 random(7);
    // The fixed seed makes every run draw the same values. The alphabet mixes apostrophes, commas,
    // semicolons and letters beyond ASCII.
    const QString alphabet = QStringLiteral("ABCÑ '0,;-()\u00e9\u4e2d");
    for (const int length : { 0, 1, 100, 23999, 24000, 30000, 120000 }) {
        // At 1.0 every character is an apostrophe, so a value of 120000 characters renders as
        // 240000 between its quotes.
        for (const double apostrophes : { 0.0, 0.01, 0.5, 1.0 }) {
            QString value;
            value.reserve(length);
            std::uniform_real_distribution<double> chance(0, 1);
            std::uniform_int_distribution<int> pick(0, int(alphabet.size()) - 1);
            for (int i = 0; i < length; ++i)
                value += chance(random) < apostrophes ? QChar('\'') : alphabet[pick(random)];
            for (const Statement& s :
                { Statement::call("PATIENT_DATA..sp_Card_MasterSearch").text(value).number(3).text(value),
                    Statement::cardNumber(value), Statement::giveCardNumber(value), Statement::idNumber(value),
                    Statement::hospNumByNames(value, "A", value) }) {
                Statement back;
                // Values and re-rendered text are compared rather than whole Statements; a parse
                // that raises any error fails the case at once.
                const int error = errorNumberOf([&] { back = StatementParser::parse(s.toText()); });
                ASSERT_EQ(error, 0) << "length " << length << ", apostrophes " << apostrophes;
                EXPECT_EQ(back.values(), s.values()) << "length " << length;
                EXPECT_EQ(back.toText(), s.toText()) << "length " << length;
            }
        }
    }
}

TEST(Statement, ControlCharactersNeverReachTheDatabase)
{
    struct Case
    {
        QString typed;
        QString stored;
    };
    // Control and direction-changing characters are dropped, while newline, tab and carriage
    // return become spaces: "ANA\nMARIA\tCRUZ\r" is stored as "ANA MARIA CRUZ ". An escape
    // character goes but the printable rest of its sequence stays, and Ñ is kept.
    const Case cases[] = {
        { "DELA CRUZ", "DELA CRUZ" },
        { "\x1b[31mRED\x1b[0m", "[31mRED[0m" },
        { "ANA\nMARIA\tCRUZ\r", "ANA MARIA CRUZ " },
        { QString("EVIL") + QChar(0x202E) + "GNP.EXE", "EVILGNP.EXE" },
        { QString(QChar(0x2066)) + "A" + QChar(0x2069) + QChar(0x200F) + QChar(0x061C), "A" },
        { QString("NUL") + QChar(0) + "BYTE" + QChar(0x7F) + QChar(0x85), "NULBYTE" },
        { QString("PE") + QChar(0x00D1) + "A", QString("PE") + QChar(0x00D1) + "A" },
    };
    // The cleaning holds on each path: the builder, the parser reading raw typed text, and a plain
    // statement's value.
    for (const Case& c : cases) {
        const Statement s = Statement::call("sp_X").text(c.typed);
        EXPECT_EQ(s.arguments()[0].value, c.stored) << c.typed.toStdString();
        EXPECT_EQ(StatementParser::parse("sp_X '" + c.typed + "'").arguments()[0].value, c.stored);
        EXPECT_EQ(Statement::cardNumber(c.typed).values(), QStringList { c.stored });
    }
}
