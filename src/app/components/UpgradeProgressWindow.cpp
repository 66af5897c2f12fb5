/*
 * Shows a progress window while an older embedded database file is upgraded on opening. The
 * constructor registers told as EmbeddedConnection's upgrade-progress callback and the destructor
 * clears it, so reports reach this object only while it lives. Each reported step updates the
 * label and moves the bar, and an empty step closes the window. The window appears after half a
 * second and is refreshed at most every 50 ms, and each refresh runs pending events so it repaints
 * during the upgrade.
 */
#include "app/components/UpgradeProgressWindow.h"

#include "data/EmbeddedConnection.h"

#include <QApplication>
#include <QProgressDialog>

namespace kinmora {

namespace {
constexpr int kShowAfterMs = 500;
constexpr int kLookEveryMs = 50;
} // namespace

UpgradeProgressWindow::UpgradeProgressWindow(QWidget* parent)
    : m_parent(parent)
{
    m_started.start();
    // Only a widget application can show a window; anywhere else no callback is set and upgrades
    // report nothing.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        EmbeddedConnection::setUpgradeProgress([this](const QString& step) { told(step); });
}

UpgradeProgressWindow::~UpgradeProgressWindow()
{
    EmbeddedConnection::setUpgradeProgress({});
    delete m_dialog.data();
}

void UpgradeProgressWindow::told(const QString& step)
{
    if (step.isEmpty()) {
        delete m_dialog.data();
        return;
    }
    const qint64 now = m_started.elapsed();
    if (now < kShowAfterMs || now - m_lastLook < kLookEveryMs)
        return;
    m_lastLook = now;
    if (!m_dialog) {
        m_dialog = new QProgressDialog(QString(), QString(), 0, 0, m_parent);
        m_dialog->setObjectName(QStringLiteral("UpgradeProgress"));
        m_dialog->setWindowTitle(QStringLiteral("Kinmora"));
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->setCancelButton(nullptr);
        m_dialog->setMinimumDuration(0);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->show();
    }
    m_dialog->setLabelText(QStringLiteral("The hospital database is being brought up to date for this version of the "
                                          "program (once only; on a large file it takes some minutes).\n%1... (%2 s)")
                               .arg(step)
                               .arg(now / 1000));
    m_dialog->setValue(m_dialog->value() + 1);
    QCoreApplication::processEvents();
}

} // namespace kinmora
