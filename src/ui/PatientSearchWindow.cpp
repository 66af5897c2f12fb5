/*
 * Provides the common frame of the patient search dialogs: the constructor makes the panel, and
 * derived windows add their buttons with addOption, each tied by index to an action. A click goes
 * through cmdOption_Click, which runs the action as one busy step; Escape arrives as reject() and
 * is routed to the Close button's action. The enabled state of Search and of the list button
 * follows field changes, resetSearch and listRows. cmdOption(0) must exist before resetSearch or
 * listRows is called.
 */
#include "ui/PatientSearchWindow.h"

#include "data/Recordset.h"
#include "data/Statement.h"
#include "data/modRuvendo.h"
#include "ui/BusyWait.h"
#include "ui/Controls.h"
#include "ui/Twips.h"
#include "ui/entry/KeyRules.h"

#include <QFont>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>

namespace kinmora {

PatientSearchWindow::PatientSearchWindow(QWidget* parent, const char* name, const QString& title, int widthTwips,
    int heightTwips, const PatientSearchPanel::Layout& layout)
    : QDialog(parent)
{
    setObjectName(QLatin1String(name));
    setWindowTitle(title);
    setFixedSize(twipsToPixels(widthTwips), twipsToPixels(heightTwips));
    setFont(QFont(QStringLiteral("Arial"), 8));
    m_panel = new PatientSearchPanel(this, layout);
    connect(m_panel, &PatientSearchPanel::fieldsChanged, this, &PatientSearchWindow::fieldsChanged);
}

QPushButton* PatientSearchWindow::addOption(
    QWidget* container, int index, const char* caption, QRect twips, OptionRole role, std::function<void()> action)
{
    auto* button
        = makeControl<QPushButton>(container, "cmdOption", index, twips.x(), twips.y(), twips.width(), twips.height());
    button->setText(QLatin1String(caption));
    if (!m_optionsAutoDefault)
        button->setAutoDefault(false);
    // Indices may be added out of order; the slots in between hold null buttons and empty actions,
    // which cmdOption_Click ignores.
    if (m_cmdOption.size() <= size_t(index)) {
        m_cmdOption.resize(index + 1);
        m_actions.resize(index + 1);
    }
    m_cmdOption[index] = button;
    m_actions[index] = std::move(action);
    if (role == OptionRole::Close) {
        m_closeOption = index;
        // This calls the base QDialog::reject, not the override, which would come back here
        // through cmdOption_Click and loop.
        m_actions[index] = [this] { QDialog::reject(); };
    } else if (role == OptionRole::ActOnList) {
        m_listOption = index;
    }
    connect(button, &QPushButton::clicked, this, [this, index] { cmdOption_Click(index); });
    // The buttons take the focus without the name checks.
    m_panel->exemptFromNameChecks(button);
    return button;
}

WindowKeyRule* PatientSearchWindow::addKeyRule()
{
    return new WindowKeyRule(this);
}

void PatientSearchWindow::setSearchText(const QString& text)
{
    txtName(0)->setText(text);
}

void PatientSearchWindow::cmdOption_Click(int index)
{
    // Unknown indices and buttons without an action do nothing. With no Close button m_closeOption
    // stays -1, so Escape is ignored.
    if (index < 0 || size_t(index) >= m_actions.size() || !m_actions[index])
        return;
    busy::run(this, [&] { m_actions[index](); });
}

void PatientSearchWindow::reject()
{
    cmdOption_Click(m_closeOption);
}

void PatientSearchWindow::resetSearch()
{
    m_panel->formatGrid();
    m_panel->showNameTab();
    m_cmdOption[0]->setEnabled(false);
    if (m_listOption >= 0)
        m_cmdOption[m_listOption]->setEnabled(false);
}

void PatientSearchWindow::listRows(const QString& procedure)
{
    // Search is switched off because the list about to be shown matches the fields.
    m_cmdOption[0]->setEnabled(false);
    Recordset rows = modRuvendo::sqlconnection().open(m_panel->searchCall(procedure));
    m_panel->bind(rows);
    rows.close();
    // A new list: the clerk chooses the member again.
    m_panel->clearChoice();
    if (m_listOption >= 0)
        m_cmdOption[m_listOption]->setEnabled(true);
}

void PatientSearchWindow::fieldsChanged()
{
    // Before the buttons stand, the panel's own set-up changes the fields.
    if (m_cmdOption.empty() || !m_cmdOption[0])
        return;
    m_cmdOption[0]->setEnabled(true);
    // A button that acts on the list needs a list that matches the fields.
    if (m_listOption >= 0)
        m_cmdOption[m_listOption]->setEnabled(false);
}

void PatientSearchWindow::focusFirstField()
{
    (tabSearch()->currentIndex() == 1 ? static_cast<QWidget*>(txtHospNum()) : txtName(0))
        ->setFocus(Qt::OtherFocusReason);
}

void PatientSearchWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only a show started by the program moves the focus; when the window system shows the window
    // again, the focus stays where the clerk left it.
    if (m_focusOnShow && !event->spontaneous())
        focusFirstField();
}

} // namespace kinmora
