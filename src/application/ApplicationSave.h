#pragma once

#include "application/ApplicationRecord.h"
#include "data/Statement.h"

#include <QDateTime>
#include <QList>
#include <functional>

namespace kinmora {
class Connection;
}

namespace kinmora::application {

// The save's time stamp: "MM/dd/yyyy hh:mm AM" on the 12-hour clock (10/06/2009 01:34 PM).
QString saveTimeStamp(const QDateTime& at);

// The statements that store an application, in the order they are sent:
//  1 sp_Card_InsertUpdateMaster, 2 sp_Card_DeleteMedicalHistory, 3 sp_Card_InsertMedicalHistory per
//  ticked illness, 4 sp_Card_DeleteReasons, 5 sp_Card_InsertReasons per ticked reason,
//  6 sp_Card_DeleteExtensionList, 7 sp_Card_InsertExtensionList per family member,
//  8 sp_Card_InsertUpdateCompany when the work address has a street, barangay or zip code,
//  9 sp_Card_InsertUpdateExtension for an extension member, 10 sp_Card_InsertCardDetails.
QList<Statement> saveStatements(const ApplicationRecord& record, const QString& timeStamp, const QString& employeeCode);

// Sends the statements in one transaction: either all of them take effect or, when one fails,
// none does and the stored application stays as it was. The error goes on to the caller.
// `first`, when given, runs inside the same transaction before them (a check that throws to stop
// the save).
void runSave(Connection& connection, const QList<Statement>& statements, const std::function<void()>& first = {});

} // namespace kinmora::application
