/*
 * Shows a cancellable busy window while a statement of the connection runs long. The constructor
 * starts a timer and hands stillWanted to the connection as its statement watch. After
 * kShowAfterMs, the watch creates the window on first need, and at most once per kLookEveryMs it
 * steps the bar and handles events. It returns false once Cancel was pressed. The destructor
 * removes the watch and deletes the window.
 */
#include "reports/StatementProgressDialog.h"

#include "data/Connection.h"

#include <QCoreApplication>
#include <QProgressDialog>

namespace kinmora::reports {

namespace {
constexpr int kLookEveryMs = 50; // how often the window is redrawn and Cancel looked at
} // namespace

StatementProgressDialog::StatementProgressDialog(QWidget* parent, Connection& connection, const QString& text)
    : m_parent(parent)
    , m_connection(&connection)
    , m_text(text)
{
    m_started.start();
    // A connection that refuses the watch is forgotten, so the destructor does not try to remove
    // it.
    if (!m_connection->watchStatements([this] { return stillWanted(); }))
        m_connection = nullptr;
}

StatementProgressDialog::~StatementProgressDialog()
{
    if (m_connection)
        m_connection->watchStatements({});
    // The QPointer is null if the window was already destroyed with its parent, and deleting null
    // does nothing.
    delete m_dialog.data();
}

bool StatementProgressDialog::stillWanted()
{
    const qint64 now = m_started.elapsed();
    // Before the window is due, or between looks, only the flag is read, which keeps each call
    // cheap.
    if (now < kShowAfterMs || now - m_lastLook < kLookEveryMs)
        return !m_cancelled;
    m_lastLook = now;
    if (!m_dialog) {
        m_dialog = new QProgressDialog(m_text, QStringLiteral("Cancel"), 0, 0, m_parent);
        m_dialog->setObjectName(QStringLiteral("StatementProgress"));
        m_dialog->setWindowTitle(QStringLiteral("Kinmora"));
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->setMinimumDuration(0);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        QObject::connect(m_dialog, &QProgressDialog::canceled, [this] { m_cancelled = true; });
        m_dialog->show();
    }
    // A busy bar moves with each value; the statement itself is stepped from here.
    m_dialog->setValue(m_dialog->value() + 1);
    // Lets the window paint and delivers a click on Cancel to the canceled handler.
    QCoreApplication::processEvents();
    return !m_cancelled;
}

} // namespace kinmora::reports
