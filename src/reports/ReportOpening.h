#pragma once

#include "reports/engine/Report.h"

#include <QString>
#include <QStringList>

class QWidget;

// Opening the membership reports: the procedures of the shared module that the Report menu uses.
namespace kinmora::modRuvendo {

// Opens a report file (CurrentReport becomes it), gives its title the hospital's name, points every
// table at Patient_Data with the signed-on user's logon and hands the values to its parameter fields
// in order. Engine errors (DbError) reach the caller.
void OpenReportWithLogon(const QString& path, const QStringList& values);

// Hands out the shared connection to a report table logged on as the signed-on user to Patient_Data;
// any other logon gets no connection (the report then fails to log on).
report::ConnectionResolver SignedOnConnection();

// Creates a new report window (frmReportViewervbModal when modal) for CurrentReport and shows it.
void ShowReport(bool showGroupTree, const QString& caption, bool directPrint, bool modal);

} // namespace kinmora::modRuvendo

namespace kinmora::reports {

// The program's folder followed by a relative name written either way ("\Reports\X.rpt").
QString programPath(const QString& relative);

// One entry of the main window's Report menu by its menu name (the window opener "report").
void openReportEntry(QWidget* parent, const QString& menuName);

} // namespace kinmora::reports
