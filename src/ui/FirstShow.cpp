/*
 * Defers a window's load callback to its first Show event through an event filter parented to the
 * window, so a window that is never shown deletes the filter along with itself.
 */
#include "ui/FirstShow.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace kinmora {

namespace {

class FirstShowFilter : public QObject
{
public:
    FirstShowFilter(QWidget* window, std::function<void()> load)
        : QObject(window)
        , m_load(std::move(load))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == parent()) {
            watched->removeEventFilter(this);
            // The callable is moved out before deleteLater, and returning false lets the Show
            // event reach the window after load has run.
            auto load = std::move(m_load);
            deleteLater();
            load();
        }
        return false;
    }

private:
    std::function<void()> m_load;
};

} // namespace

void loadOnFirstShow(QWidget* window, std::function<void()> load)
{
    new FirstShowFilter(window, std::move(load));
}

} // namespace kinmora
