// The training members' families, as the application window loads them, follow the window's own
// family rules: adult primary members, a spouse of the other gender and adult, children born after
// both parents were 16.

#include "db/HospitalFixture.h"

#include "data/hospital/TrainingData.h"

using namespace kinmora;
using namespace kinmora::test;

namespace {

class TrainingFamilies : public HospitalDb
{
protected:
    int count(const char* sql) { return db->query(QString::fromLatin1(sql)).field(0).toInt(); }
};

TEST_F(TrainingFamilies, FollowTheFamilyRules)
{
    const TrainingDataSummary summary = generateTrainingData(*db, 2000, 20261213);
    ASSERT_GE(summary.primaryMembers, 40);
    ASSERT_GT(summary.familyMembers, summary.primaryMembers); // some children too

    // Every primary member has exactly one spouse on his list.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tbMembers m WHERE m.MembershipType = 'P' AND (SELECT COUNT(*) FROM "
                    "tbMemberFamily f WHERE f.HospNum = m.HospNum AND f.Relationship = 'Spouse') <> 1"),
        0);
    // Primary members and spouses: born, adults when registered, married, of different genders.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tbMembers m JOIN tbMaster p ON p.HospNum = m.HospNum "
                    "WHERE m.MembershipType = 'P' AND (p.BirthDate IS NULL OR p.CivilStatus <> '2' "
                    "OR p.BirthDate > date(m.Registered, '-18 years'))"),
        0);
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM tbMemberFamily f JOIN tbMembers m ON m.HospNum = f.HospNum "
              "JOIN tbMaster p ON p.HospNum = f.HospNum WHERE f.Relationship = 'Spouse' "
              "AND (f.BirthDate IS NULL OR f.Gender = p.Gender OR f.BirthDate > date(m.Registered, '-18 years'))"),
        0);
    // The spouse on the list is the patient in the master file, married too.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tbMemberFamily f WHERE f.Relationship = 'Spouse' AND NOT EXISTS "
                    "(SELECT 1 FROM tbMaster s WHERE s.LastName = f.LastName AND s.FirstName = f.FirstName "
                    "AND s.BirthDate = f.BirthDate AND s.Gender = f.Gender AND s.CivilStatus = '2')"),
        0);
    // Children: born before the registration, after both parents were 16.
    EXPECT_GT(count("SELECT COUNT(*) FROM tbMemberFamily WHERE Relationship = 'Son/Daughter'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tbMemberFamily c JOIN tbMembers m ON m.HospNum = c.HospNum "
                    "JOIN tbMaster p ON p.HospNum = c.HospNum JOIN tbMemberFamily s ON s.HospNum = c.HospNum "
                    "AND s.Relationship = 'Spouse' WHERE c.Relationship = 'Son/Daughter' AND (c.BirthDate IS NULL "
                    "OR c.BirthDate < date(p.BirthDate, '+16 years') OR c.BirthDate < date(s.BirthDate, '+16 years') "
                    "OR c.BirthDate >= m.Registered)"),
        0);
    // Extension members are the spouses, linked to their primary member.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tbMemberExtension x JOIN tbMaster e ON e.HospNum = x.HospNum "
                    "JOIN tbMaster p ON p.HospNum = x.PrimaryHospNum WHERE e.Gender = p.Gender"),
        0);
}

} // namespace
