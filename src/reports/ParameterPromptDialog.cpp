/*
 * The dialog builds one line edit for each parameter field the engine passes, in a form layout. On
 * Ok it refuses any blank edit, then writes the trimmed texts into the fields. The edits and the
 * fields share one index order. prompt wraps the dialog in the callback the engine calls with the
 * fields that lack a value.
 */
#include "reports/ParameterPromptDialog.h"

#include "ui/MessageBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kinmora {

ParameterPromptDialog::ParameterPromptDialog(const QList<report::ParameterField*>& fields, QWidget* parent)
    : QDialog(parent)
    , m_fields(fields)
{
    setObjectName(QStringLiteral("frmParameterPrompt"));
    setWindowTitle(tr("Enter Parameter Values"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    for (int i = 0; i < fields.size(); ++i) {
        const report::ParameterField* f = fields[i];
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("txtValue(%1)").arg(i));
        QString name = f->name();
        // The "@" is dropped from the label only: "@FromDate" with no prompt text shows
        // "FromDate:", and a prompt text, when set, is used instead.
        if (name.startsWith(QLatin1Char('@')))
            name.remove(0, 1);
        form->addRow(f->prompt().isEmpty() ? name + QLatin1Char(':') : f->prompt(), edit);
        m_editors.append(edit);
    }
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    // Ok goes to the override so the blank check runs; Cancel rejects directly.
    connect(buttons, &QDialogButtonBox::accepted, this, &ParameterPromptDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void ParameterPromptDialog::accept()
{
    for (int i = 0; i < m_editors.size(); ++i) {
        // The first edit that is empty or only spaces gets the message and the focus, and no field
        // is written until every edit passes.
        if (m_editors[i]->text().trimmed().isEmpty()) {
            MessageBox::show(tr("Please enter a value for %1.").arg(m_fields[i]->name()), MessageBox::Icon::Exclamation,
                MessageBox::Buttons::Ok, QString::fromLatin1(MessageBox::AppTitle), this);
            m_editors[i]->setFocus();
            return;
        }
    }
    for (int i = 0; i < m_editors.size(); ++i) {
        // Earlier values and ranges are cleared first, so each field ends with the one value
        // typed.
        m_fields[i]->ClearCurrentValueAndRange();
        m_fields[i]->AddCurrentValue(m_editors[i]->text().trimmed());
    }
    QDialog::accept();
}

report::ParameterPrompt ParameterPromptDialog::prompt(QWidget* parent)
{
    return [parent](report::Report&, const QList<report::ParameterField*>& missing) {
        ParameterPromptDialog dialog(missing, parent);
        // True only when Ok passed its check; the report argument is not used, and parent is
        // captured by value for as long as the engine keeps the prompt.
        return dialog.exec() == QDialog::Accepted;
    };
}

} // namespace kinmora
