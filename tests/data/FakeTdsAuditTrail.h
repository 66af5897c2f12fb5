#pragma once

#include "FakeTdsServer.h"
#include "data/AuditTrail.h"

#include <vector>

// What the stand-in server's sp_Kinmora_AuditRead answers: the trail's rows with the columns of
// db/sqlserver/sp_Kinmora_AuditRead.sql, as they are (a test may have changed one).
inline FakeTdsServer::Bytes auditTrailRows(const std::vector<kinmora::AuditRecord>& trail)
{
    using C = FakeTdsServer::Column;
    std::vector<FakeTdsServer::Row> rows;
    for (const kinmora::AuditRecord& r : trail)
        rows.push_back({ std::to_string(r.id), r.at.toStdString(), r.userId.toStdString(), r.employeeCode.toStdString(),
            r.workstation.toStdString(), r.event.toStdString(), r.object.toStdString(), r.hospNum.toStdString(),
            r.outcome.toStdString(), std::to_string(r.errorNumber), r.prevHash.toStdString(), r.hash.toStdString(),
            r.details.toStdString() });
    return FakeTdsServer::rows(
        { C { "AuditID", FakeTdsServer::Type::Int }, C { "At" }, C { "UserID" }, C { "EmployeeCode" },
            C { "Workstation" }, C { "Event" }, C { "Object" }, C { "HospNum" }, C { "Outcome" },
            C { "ErrorNumber", FakeTdsServer::Type::Int }, C { "PrevHash" }, C { "Hash" }, C { "Details" } },
        rows);
}
