/*
 * Builds an OK/Cancel button row: both buttons are parented to the dialog, but the returned layout
 * has no parent, so the caller must install it in the dialog's own layout.
 */
#include "ui/DialogButtons.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace kinmora {

OkCancelRow okCancelRow(QWidget* dialog, const QString& okCaption)
{
    auto* ok = new QPushButton(okCaption, dialog);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    cancel->setAutoDefault(false);
    auto* layout = new QHBoxLayout;
    layout->addStretch(1);
    layout->addWidget(ok);
    layout->addWidget(cancel);
    return { layout, ok, cancel };
}

} // namespace kinmora
