#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

class QProgressDialog;
class QWidget;

namespace kinmora {

// While it lives, an older file's upgrade on opening (EmbeddedConnection::setUpgradeProgress)
// shows, after half a second, the progress window with the step being done, the time so far and a
// moving bar. It has no Cancel: a step stopped part way would only begin again at the next
// sign-on, and the file works only once it is done.
class UpgradeProgressWindow
{
public:
    explicit UpgradeProgressWindow(QWidget* parent);
    ~UpgradeProgressWindow();
    UpgradeProgressWindow(const UpgradeProgressWindow&) = delete;
    UpgradeProgressWindow& operator=(const UpgradeProgressWindow&) = delete;

private:
    void told(const QString& step);

    QWidget* m_parent;
    QElapsedTimer m_started;
    qint64 m_lastLook = 0;
    QPointer<QProgressDialog> m_dialog;
};

} // namespace kinmora
