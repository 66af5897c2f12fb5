#pragma once

#include "ui/MessageBox.h"

#include <QStringList>

namespace kinmora::test {

// The texts of the message boxes shown since the history was last cleared, in order.
inline QStringList shownTexts()
{
    QStringList texts;
    for (const MessageBox::Shown& s : MessageBox::history())
        texts << s.text;
    return texts;
}

} // namespace kinmora::test
