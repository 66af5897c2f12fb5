#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

class QProgressDialog;
class QWidget;

namespace kinmora {
class Connection;
} // namespace kinmora

namespace kinmora::reports {

// While it lives, a statement of the connection that runs longer than half a second shows a
// small window with what is being done, a moving bar and Cancel, instead of a frozen program.
// Cancel stops the statement, which then fails with err::Cancelled (nothing it wrote is kept).
// The window is application-modal: the clerk can only wait or cancel. On SQL Server (ODBC) the
// driver cannot be asked while it waits: there it does nothing and the time-out holds.
class StatementProgressDialog
{
public:
    StatementProgressDialog(QWidget* parent, Connection& connection, const QString& text);
    ~StatementProgressDialog();
    StatementProgressDialog(const StatementProgressDialog&) = delete;
    StatementProgressDialog& operator=(const StatementProgressDialog&) = delete;

    static constexpr int kShowAfterMs = 500;

private:
    bool stillWanted();

    QWidget* m_parent;
    Connection* m_connection; // null: a connection that cannot be watched
    QString m_text;
    QElapsedTimer m_started;
    qint64 m_lastLook = 0;
    QPointer<QProgressDialog> m_dialog;
    bool m_cancelled = false;
};

} // namespace kinmora::reports
