#include "common/CaseNames.h"
#include "data/rules/DataEntryRules.h"

#include <gtest/gtest.h>

using namespace kinmora;
using namespace kinmora::modRuvendo;

namespace {

struct RangeCase
{
    const char* date;
    const char* lower;
    const char* upper;
    bool valueIfEmpty;
    bool expected;
};

// What ctest and a failure show of a case.
void PrintTo(const RangeCase& c, std::ostream* os)
{
    *os << c.date << " in [" << c.lower << ", " << c.upper << "]";
}

class DateInRange : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P(DateInRange, FollowsTheBoundsInclusively)
{
    const RangeCase& c = GetParam();
    EXPECT_EQ(IsDateInRange(QString::fromLatin1(c.date), QString::fromLatin1(c.lower), QString::fromLatin1(c.upper),
                  c.valueIfEmpty),
        c.expected)
        << c.date << " in [" << c.lower << ", " << c.upper << "]";
}

INSTANTIATE_TEST_SUITE_P(Cases, DateInRange,
    ::testing::Values(
        // No date given: the caller decides.
        RangeCase { "  /  /    ", "", "", true, true }, RangeCase { "  /  /    ", "", "", false, false },
        RangeCase { "   ", "01/01/2000", "", false, false }, RangeCase { "", "", "", true, true },
        // Not a date at all.
        RangeCase { "02/30/1980", "", "", true, false }, RangeCase { "13/01/1980", "", "", true, false },
        RangeCase { "1/2/80", "", "", true, false },
        // Both bounds absent accept any valid date.
        RangeCase { "07/04/1776", "", "", false, true },
        // Lower bound, inclusive.
        RangeCase { "12/31/1999", "01/01/2000", "", false, false },
        RangeCase { "01/01/2000", "01/01/2000", "", false, true },
        // Upper bound, inclusive.
        RangeCase { "12/13/2026", "", "12/13/2026", false, true },
        RangeCase { "12/14/2026", "", "12/13/2026", false, false },
        // A bound that is untouched or no date is absent.
        RangeCase { "05/05/1990", "  /  /    ", "02/30/1980", false, true },
        // Compared as dates, not as typed text: 02/01/2000 is after 12/31/1999.
        RangeCase { "02/01/2000", "12/31/1999", "01/01/2001", false, true },
        // A half-typed masked box with blanks around the parts still reads as a date.
        RangeCase { "1 /2 /1980", "", "", false, true }),
    [](const auto& info) {
        return kinmora::test::caseName(
            std::string(info.param.date) + " in " + info.param.lower + " to " + info.param.upper, info.index);
    });

struct AgeCase
{
    const char* birth;
    const char* asOf;
    int expected;
};

void PrintTo(const AgeCase& c, std::ostream* os)
{
    *os << c.birth << " as of " << c.asOf;
}

class Age : public ::testing::TestWithParam<AgeCase>
{
};

TEST_P(Age, IsWholeCalendarYears)
{
    const AgeCase& c = GetParam();
    EXPECT_EQ(ComputeAge(QString::fromLatin1(c.birth), QString::fromLatin1(c.asOf)), c.expected)
        << c.birth << " as of " << c.asOf;
}

INSTANTIATE_TEST_SUITE_P(Cases, Age,
    ::testing::Values(AgeCase { "01/01/2000", "12/30/2008", 8 }, // 3286 days, two days before the 9th birthday
        AgeCase { "12/13/2026", "12/13/2026", 0 },
        // Whole calendar years: three days before the 26th birthday is still 25; on it, 26.
        AgeCase { "12/16/2000", "12/13/2026", 25 }, AgeCase { "12/13/2000", "12/13/2026", 26 },
        // Born on 29 February: a year older on 1 March of a common year.
        AgeCase { "02/29/2000", "02/28/2001", 0 }, AgeCase { "02/29/2000", "03/01/2001", 1 },
        // A birth date after the as-of date gives a negative age.
        AgeCase { "12/14/2026", "12/13/2026", -1 }, AgeCase { "  /  /    ", "12/13/2026", 0 },
        AgeCase { "02/30/1980", "12/13/2026", 0 }, AgeCase { "01/01/1980", "", 0 }),
    [](const auto& info) {
        return kinmora::test::caseName(std::string(info.param.birth) + " as of " + info.param.asOf, info.index);
    });

TEST(TrimmedLength, CountsWithoutOuterBlanks)
{
    EXPECT_EQ(TrimmedLength(QStringLiteral("  ab c  ")), 4);
    EXPECT_EQ(TrimmedLength(QStringLiteral("   ")), 0);
    EXPECT_EQ(TrimmedLength(QString()), 0);
}

TEST(SuffixMarks, NeedTheirBlanks)
{
    struct
    {
        const char* name;
        bool marked;
    } cases[] = {
        { "DELA CRUZ JR", true }, { "SANTOS III", true }, // " II" inside "III"
        { "IVANOV", true }, // " IV" at the start of a word
        { "REYES SR", true }, { "JRUIZ", false }, // " JR " needs a blank on both sides
        { "MASRI", false }, { "SANTOS", false },
        { "dela cruz jr", false }, // case-sensitive, as typed fields are upper case anyway
    };
    for (const auto& c : cases)
        EXPECT_EQ(rules::hasSuffixMark(QString::fromLatin1(c.name)), c.marked) << c.name;
}

TEST(TypedText, IsUpperCaseWithoutApostrophes)
{
    EXPECT_EQ(rules::convertText(QStringLiteral("o'neil")), QStringLiteral("ONEIL"));
    EXPECT_EQ(rules::convertText(QStringLiteral("Sta. Cruz 12-b")), QStringLiteral("STA. CRUZ 12-B"));

    QChar out;
    EXPECT_EQ(rules::convertKey(QLatin1Char('a'), &out), rules::KeyEffect::Replace);
    EXPECT_EQ(out, QLatin1Char('A'));
    EXPECT_EQ(rules::convertKey(QLatin1Char('A'), &out), rules::KeyEffect::Keep);
    EXPECT_EQ(rules::convertKey(QLatin1Char('\''), &out), rules::KeyEffect::Swallow);
    EXPECT_EQ(rules::convertKey(QChar(13), &out), rules::KeyEffect::NextControl);
    EXPECT_EQ(rules::convertKey(QChar(8), &out), rules::KeyEffect::Keep);
}

} // namespace
