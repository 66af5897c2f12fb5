/*
 * Provides the one shared table of window openers, created on first use, and the information box
 * shown when an opener is left unfilled.
 */
#include "ui/WindowOpeners.h"

#include "ui/MessageBox.h"

namespace kinmora {

WindowOpeners& windowOpeners()
{
    static WindowOpeners openers;
    return openers;
}

void notAvailableYet(QWidget* parent)
{
    MessageBox::show(QStringLiteral("This window is not available yet."), MessageBox::Icon::Information,
        MessageBox::Buttons::Ok, QString::fromLatin1(MessageBox::AppTitle), parent);
}

} // namespace kinmora
