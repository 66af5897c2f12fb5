#include "ui/entry/MaskedDateBox.h"

#include "data/rules/DataEntryRules.h"

namespace kinmora {

MaskedDateBox::MaskedDateBox(QWidget* parent)
    : QLineEdit(parent)
{
    // '9' takes a digit or a blank, as the old '#' did, so a half-typed date can be left.
    setInputMask(QStringLiteral("99/99/9999"));
    setMaxLength(10);
}

void MaskedDateBox::setMaskedText(const QString& text)
{
    if (text.trimmed().isEmpty())
        clear();
    else
        setText(text);
}

bool MaskedDateBox::isBlank() const
{
    return rules::isEmptyDate(maskedText());
}

} // namespace kinmora
