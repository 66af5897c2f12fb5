#pragma once

#include "reports/engine/Report.h"

#include <QDialog>
#include <QList>

class QLineEdit;

namespace kinmora {

// "Enter Parameter Values": asks for the parameter fields a report was given no value for.
class ParameterPromptDialog : public QDialog
{
    Q_OBJECT

public:
    ParameterPromptDialog(const QList<report::ParameterField*>& fields, QWidget* parent = nullptr);

    // The prompt the viewer hands the engine: shows this dialog modally; Ok fills the fields.
    static report::ParameterPrompt prompt(QWidget* parent);

    QLineEdit* editor(int index) const { return m_editors.value(index); }

private:
    void accept() override;

    QList<report::ParameterField*> m_fields;
    QList<QLineEdit*> m_editors;
};

} // namespace kinmora
