#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <functional>

class QProgressDialog;
class QWidget;

namespace kinmora {
class Connection;

// While it lives, a statement of the connection that runs, or waits for another workstation's
// write, longer than half a second shows a small window with what is being done, a moving bar and
// Cancel, instead of a frozen program. Cancel stops the statement, which then fails with
// err::Cancelled (nothing it wrote is kept). The window is application-modal: the clerk can only
// wait or cancel. On SQL Server (ODBC) the driver cannot be asked while it waits: there it does
// nothing and the time-out holds.
//
// Inside another one's life (an action that opens a report) the outer window serves: the inner
// one watches nothing.
class StatementProgressDialog
{
public:
    StatementProgressDialog(QWidget* parent, Connection& connection, const QString& text);
    // Watches nothing by itself: whoever runs the statements asks watcher() (a connection that is
    // not yet the shared one, as during sign-on).
    StatementProgressDialog(QWidget* parent, const QString& text);
    ~StatementProgressDialog();
    std::function<bool()> watcher();
    StatementProgressDialog(const StatementProgressDialog&) = delete;
    StatementProgressDialog& operator=(const StatementProgressDialog&) = delete;

    static constexpr int kShowAfterMs = 500;
    // A pause this long between two asks means the statement ended and another began (the clerk
    // may have answered a question in between): the half second starts again.
    static constexpr int kNewStatementAfterMs = 300;

private:
    bool stillWanted();

    QWidget* m_parent;
    Connection* m_connection; // null: a connection that cannot be watched, or watched by an outer window
    QString m_text;
    QElapsedTimer m_clock;
    qint64 m_since = -1; // when the present statement was first seen running
    qint64 m_lastAsked = -1;
    qint64 m_lastLook = 0;
    QPointer<QProgressDialog> m_dialog;
    bool m_cancelled = false;
};

} // namespace kinmora
