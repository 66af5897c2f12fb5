#pragma once

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

namespace kinmora {

// The one window of its kind that every opening shows again: created on first use, owned by its
// parent, and moved to a new parent when another window opens it. A window destroyed elsewhere is
// made anew the next time.
template <class Window> Window* singleInstance(QWidget* parent)
{
    static QPointer<Window> window;
    if (!window)
        window = new Window(parent);
    else if (window->parentWidget() != parent)
        window->setParent(parent, window->windowFlags());
    return window;
}

} // namespace kinmora
