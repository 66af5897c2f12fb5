#pragma once

// The small hospital of the search tests with members: JUAN DELA CRUZ a primary member with MARIA
// DELA CRUZ and ANA JRUIZ as his extension members, OMAR MASRI an inactive primary member, and
// PEDRO DELA CRUZ on JUAN's family list, in the master file but no member yet.
#include "search/SearchFixture.h"

#include "data/DbError.h"
#include "ui/MessageBox.h"

#include <QStringList>

namespace kinmora::test {

struct MemberHospital : Hospital
{
    MemberHospital()
    {
        addMember("100001", "P", 1);
        addMember("100002", "E", 1, "100001");
        addMember("100003", "P", 0);
        addMember("100004", "E", 1, "100001");
        addPatient("100005", "DELA CRUZ", "PEDRO", "SANTOS", "2010-02-14", QVariant(), QVariant());
        db->exec(
            QStringLiteral("INSERT INTO tbMemberFamily (HospNum, LastName, FirstName, MiddleName, BirthDate, "
                           "Relationship) VALUES ('100001', 'DELA CRUZ', 'PEDRO', 'SANTOS', '2010-02-14', 'Son')"));
        recording->texts.clear();
    }

    void addMember(const char* hospNum, const char* type, int active, const char* primary = nullptr)
    {
        db->exec(QStringLiteral("INSERT INTO tbMembers (HospNum, MembershipType, Active, HealthCare, Registered, "
                                "RegisteredBy) VALUES (?1, ?2, ?3, '2', '2026-03-02 10:15:00', 'E0417')"),
            { QString::fromLatin1(hospNum), QString::fromLatin1(type), active });
        if (primary)
            db->exec(QStringLiteral("INSERT INTO tbMemberExtension (HospNum, PrimaryHospNum, Active, Linked) "
                                    "VALUES (?1, ?2, 1, '2026-03-02 10:15:00')"),
                { QString::fromLatin1(hospNum), QString::fromLatin1(primary) });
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

inline QStringList shownTexts()
{
    QStringList texts;
    for (const MessageBox::Shown& s : MessageBox::history())
        texts << s.text;
    return texts;
}

} // namespace kinmora::test
