#pragma once

// The hospital of the search tests with members: JUAN DELA CRUZ a primary member with MARIA
// DELA CRUZ and ANA JRUIZ as his extension members, OMAR MASRI an inactive primary member, and
// PEDRO DELA CRUZ on JUAN's family list, in the master file but no member yet.
#include "common/MessageTexts.h"
#include "data/DbError.h"
#include "search/SearchFixture.h"

namespace kinmora::test {

struct MemberHospital : Hospital
{
    MemberHospital()
    {
        addMember(QStringLiteral("100001"), QStringLiteral("P"));
        addMember(QStringLiteral("100002"), QStringLiteral("E"));
        linkExtension(QStringLiteral("100002"), QStringLiteral("100001"));
        addMember(QStringLiteral("100003"), QStringLiteral("P"), 0);
        addMember(QStringLiteral("100004"), QStringLiteral("E"));
        linkExtension(QStringLiteral("100004"), QStringLiteral("100001"));
        addPatient(QStringLiteral("100005"), QStringLiteral("DELA CRUZ"), QStringLiteral("PEDRO"),
            QStringLiteral("SANTOS"), QStringLiteral("2010-02-14"));
        db->exec(
            QStringLiteral("INSERT INTO tbMemberFamily (HospNum, LastName, FirstName, MiddleName, BirthDate, "
                           "Relationship) VALUES ('100001', 'DELA CRUZ', 'PEDRO', 'SANTOS', '2010-02-14', 'Son')"));
        recording->texts.clear();
    }

    QString membershipType(const QString& hospNum)
    {
        Recordset r = db->query(QStringLiteral("SELECT MembershipType FROM tbMembers WHERE HospNum = ?1"), { hospNum });
        return r.eof() ? QString() : r.text(QStringLiteral("MembershipType"));
    }
    int active(const QString& hospNum)
    {
        Recordset r = db->query(QStringLiteral("SELECT Active FROM tbMembers WHERE HospNum = ?1"), { hospNum });
        return r.eof() ? -1 : r.field(QStringLiteral("Active")).toInt();
    }
};

} // namespace kinmora::test
