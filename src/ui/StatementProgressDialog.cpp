/*
 * Shows a cancellable busy window while a long database statement runs, driven by repeated calls
 * to stillWanted() during the statement. Only one instance registers with a connection at a time;
 * a nested instance, or one the connection refuses, stays passive. The second constructor never
 * registers, so its caller hands watcher() to whatever steps the statement. The window appears
 * only after a statement has run for kShowAfterMs, and after Cancel every later call returns
 * false.
 */
#include "ui/StatementProgressDialog.h"

#include "data/Connection.h"

#include <QCoreApplication>
#include <QProgressDialog>

namespace kinmora {

namespace {
constexpr int kLookEveryMs = 50; // how often the window is redrawn and Cancel looked at
// The window that watches now; an inner one leaves the watching to it.
StatementProgressDialog* g_watching = nullptr;
} // namespace

StatementProgressDialog::StatementProgressDialog(QWidget* parent, Connection& connection, const QString& text)
    : m_parent(parent)
    , m_connection(&connection)
    , m_text(text)
{
    m_clock.start();
    if (g_watching || !m_connection->watchStatements([this] { return stillWanted(); }))
        m_connection = nullptr;
    else
        g_watching = this;
}

StatementProgressDialog::StatementProgressDialog(QWidget* parent, const QString& text)
    : m_parent(parent)
    , m_connection(nullptr)
    , m_text(text)
{
    m_clock.start();
}

std::function<bool()> StatementProgressDialog::watcher()
{
    return [this] { return stillWanted(); };
}

StatementProgressDialog::~StatementProgressDialog()
{
    if (m_connection) {
        // Only the instance that registered unhooks the connection and frees the slot for the next
        // one.
        m_connection->watchStatements({});
        g_watching = nullptr;
    }
    delete m_dialog.data();
}

bool StatementProgressDialog::stillWanted()
{
    const qint64 now = m_clock.elapsed();
    // A call that comes after a pause of at least kNewStatementAfterMs starts a new statement, so
    // its show delay counts from now.
    if (m_lastAsked < 0 || now - m_lastAsked >= kNewStatementAfterMs)
        m_since = now;
    m_lastAsked = now;
    if (m_cancelled)
        return false;
    // Until the show delay has passed, and between redraws, which happen at most every
    // kLookEveryMs, the call returns at once.
    if (now - m_since < kShowAfterMs || now - m_lastLook < kLookEveryMs)
        return true;
    m_lastLook = now;
    if (!m_dialog) {
        m_dialog = new QProgressDialog(m_text, QStringLiteral("Cancel"), 0, 0, m_parent);
        m_dialog->setObjectName(QStringLiteral("StatementProgress"));
        m_dialog->setWindowTitle(QStringLiteral("Kinmora"));
        m_dialog->setWindowModality(Qt::ApplicationModal);
        // A minimum duration of 0 shows the window at once; the delay is already handled above.
        m_dialog->setMinimumDuration(0);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        QObject::connect(m_dialog, &QProgressDialog::canceled, [this] { m_cancelled = true; });
        m_dialog->show();
    }
    // A busy bar moves with each value; the statement itself is stepped from here.
    m_dialog->setValue(m_dialog->value() + 1);
    QCoreApplication::processEvents();
    // Time spent in processEvents does not count as a pause between calls, so it cannot start a
    // new statement.
    m_lastAsked = m_clock.elapsed();
    return !m_cancelled;
}

} // namespace kinmora
