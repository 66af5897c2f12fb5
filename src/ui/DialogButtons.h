#pragma once

#include <QString>

class QHBoxLayout;
class QPushButton;
class QWidget;

namespace kinmora {

// The button row of the components' dialogs: the default button ("cmdOK", Enter presses it) and
// "Cancel" ("cmdCancel"), at the right.
struct OkCancelRow
{
    QHBoxLayout* layout;
    QPushButton* ok;
    QPushButton* cancel;
};

OkCancelRow okCancelRow(QWidget* dialog, const QString& okCaption);

} // namespace kinmora
