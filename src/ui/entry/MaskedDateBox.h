#pragma once

#include <QLineEdit>

namespace kinmora {

// The masked date box: mask "##/##/####", shown as mm/dd/yyyy, a blank as prompt character, at
// most 10 characters. Its text keeps the positions of the blanks, so an untouched box reads
// "  /  /    " exactly as every window expects (QLineEdit::text() would drop the blanks).
class MaskedDateBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit MaskedDateBox(QWidget* parent = nullptr);

    // The box's text with its blanks ("  /  /    " when untouched, "01/02/1980" when filled).
    QString maskedText() const { return displayText(); }
    // Takes "mm/dd/yyyy", "  /  /    " or an empty text (which clears the box).
    void setMaskedText(const QString& text);
    bool isBlank() const;
};

} // namespace kinmora
